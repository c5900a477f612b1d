// Decodes of sources that hold no picture and never end, or end only after a very long way: the
// search for the picture's start stops at a cancel or an end, on every road that reaches it.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "core/dec_info.h"
#include "core/marker_walker.h"
#include "nalvo/dec_handle.h"
#include "nalvo/jpeg_decode.h"
#include "support/files.h"
#include "support/processes.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kSide = 64;
// Far more than any header: a decode that has read this much is searching.
constexpr uint64_t kSearchingBytes = 64 * kWindowSize;
// Once stopped, a decode has this long to return before the child is killed: a watchdog, so that
// a decode that nothing stops fails the test instead of hanging it.
constexpr unsigned kSecondsToReturn = 30;
// A file so large that reading all of it takes longer than the watchdog waits.
constexpr off_t kVideoSize = off_t{1} << 40;

// What the decode thread has read from files and devices, as the kernel counts it.
uint64_t bytesReadBy(pid_t thread) {
  std::ifstream io("/proc/self/task/" + std::to_string(thread) + "/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

int32_t readZeros(void* context, void* buffer, size_t count) {
  return static_cast<int32_t>(fread(buffer, 1, count, static_cast<FILE*>(context)));
}
// The fill bytes that may stand before a marker, and never a marker.
int32_t readFillBytes(void* context, void* buffer, size_t count) {
  const int32_t delivered = readZeros(context, buffer, count);
  if (delivered > 0) std::memset(buffer, kMarkerPrefix, delivered);
  return delivered;
}
int32_t skipNothing(void* /*context*/, void* /*unused*/, size_t /*count*/) { return 0; }

// A decode job over a source without a picture, or with nothing behind its start. It lives as long
// as the child process.
using OpenSource = DecInfo* (*)(const char* file);

DecInfo* zeroHandle(const char* /*file*/) {
  return NALVODRUV_SetDecInfoFromHandle(NALVODRUV_OpenDecHandle("/dev/zero", 0, NALVO_IO_PATH),
                                        NALVO_COLOR_RGBA8888);
}
DecInfo* zeroFile(const char* /*file*/) {
  return NALVODRUV_CreateDecInfo(NALVO_IO_FILE, fopen("/dev/zero", "rb"), 0, NALVO_COLOR_RGBA8888,
                                 0);
}
DecInfo* zeroStream(const char* /*file*/) {
  return NALVODRUV_CreateDecInfoWithStream(fopen("/dev/zero", "rb"), 0, readZeros, skipNothing,
                                           nullptr, NALVO_COLOR_RGBA8888, 0);
}
DecInfo* fillStream(const char* /*file*/) {
  return NALVODRUV_CreateDecInfoWithStream(fopen("/dev/zero", "rb"), 0, readFillBytes, skipNothing,
                                           nullptr, NALVO_COLOR_RGBA8888, 0);
}
DecInfo* zerosToMap(const char* /*file*/) {
  return NALVODRUV_CreateDecInfo(NALVO_IO_PATH, "/dev/zero", 0, NALVO_COLOR_RGBA8888,
                                 NALVO_OPTION_KEEP_STATE);
}
DecInfo* byPath(const char* file) {
  return NALVODRUV_CreateDecInfo(NALVO_IO_PATH, file, 0, NALVO_COLOR_RGBA8888, 0);
}
DecInfo* thumbnailByPath(const char* file) {
  return NALVODRUV_CreateDecInfo(NALVO_IO_PATH, file, 0, NALVO_COLOR_RGBA8888,
                                 NALVO_OPTION_THUMBNAIL);
}

uint8_t pixels[kSide * kSide * 4];

int whole(DecInfo* job) { return NALVODRUV_DecodeJPEG(job, pixels, kSide, kSide); }
int reduced(DecInfo* job) { return NALVODRUV_DecodeJPEG(job, pixels, kSide / 8, kSide / 8); }
int parallel(DecInfo* job) { return NALVODRUV_PDecodeJPEG(job, pixels, kSide, kSide, 1); }
int twoHalves(DecInfo* job) { return NALVODRUV_PDecodeJPEG_No_RST(job, pixels, kSide, kSide, 1); }
int bands(DecInfo* job) { return NALVODRUV_PrepareJPEGIter(job, kSide, kSide) == NALVO_BAND_DONE; }
int bandsWithThumbnail(DecInfo* job) { return NALVODRUV_InitJPEGIter(job, pixels, kSide, kSide); }
int scanlines(DecInfo* job) { return NALVODRUV_SkiaInitializeJPEG(job, 1); }
int regionMap(DecInfo* job) { return NALVODRUV_ScanHuffmanInfo(job); }

enum class Stop { Cancel, End, EndBefore };

void stop(DecInfo& job, Stop how) {
  if (how == Stop::Cancel) {
    __atomic_store_n(&job.cancelState, NALVO_CANCELLED, __ATOMIC_RELAXED);
  } else {
    stopJobForGood(job);
  }
}

enum Outcome { Stopped = 0, NoJob = 2, NeverSearched = 3, Decoded = 4 };

// In a child, which the watchdog kills if the decode does not return once stopped.
int decodeAndStop(OpenSource open, const char* file, int (*decode)(DecInfo*), Stop how) {
  DecInfo* job = open(file);
  if (!job) return NoJob;
  if (how == Stop::EndBefore) {
    stop(*job, how);
    alarm(kSecondsToReturn);
    return decode(job) ? Decoded : Stopped;
  }
  std::atomic<pid_t> decoder{0};
  std::atomic<bool> returned{false};
  std::atomic<int> result{0};
  std::thread decoding([&] {
    decoder = static_cast<pid_t>(syscall(SYS_gettid));
    decoder.notify_one();
    result = decode(job);
    returned = true;
  });
  decoder.wait(0);
  const uint64_t before = bytesReadBy(decoder);
  bool searching = false;
  while (!returned && !(searching = bytesReadBy(decoder) - before >= kSearchingBytes)) {
    std::this_thread::yield();
  }
  if (searching) {
    stop(*job, how);
    alarm(kSecondsToReturn);
  }
  decoding.join();
  if (!searching) return NeverSearched;
  return result ? Decoded : Stopped;
}

TEST(EndlessSource, SearchStopsAtACancelOrAnEndOnEveryRoad) {
  // A video under a photo's name: no JPEG marker in its header, and holes for the rest. And a
  // picture's start with nothing behind it, which the marker walk searches on from.
  TempFile video, start;
  for (const auto& [name, head] : {std::pair{&video, std::string("RIFF\0\0\0\0AVI LIST", 16)},
                                   std::pair{&start, std::string("\xFF\xD8")}}) {
    FilePtr file(fopen(name->c_str(), "wb"));
    ASSERT_TRUE(file);
    ASSERT_EQ(fwrite(head.data(), 1, head.size(), file.get()), head.size());
    ASSERT_EQ(ftruncate(fileno(file.get()), kVideoSize), 0);
  }
  const struct {
    const char* road;
    OpenSource open;
    int (*decode)(DecInfo*);
    const TempFile* file = nullptr;
  } cases[] = {
      {"handle over /dev/zero, whole", zeroHandle, whole},
      {"handle over /dev/zero, reduced", zeroHandle, reduced},
      {"handle over /dev/zero, bands", zeroHandle, bands},
      {"handle over /dev/zero, scanlines", zeroHandle, scanlines},
      {"handle over /dev/zero, two halves", zeroHandle, twoHalves},
      {"FILE over /dev/zero", zeroFile, whole},
      {"FILE over /dev/zero, two halves", zeroFile, twoHalves},
      {"stream of zeros", zeroStream, whole},
      {"stream of fill bytes", fillStream, whole},
      {"region map over /dev/zero", zerosToMap, regionMap},
      {"video by path, whole", byPath, whole, &video},
      {"video by path, parallel", byPath, parallel, &video},
      {"video by path, two halves", byPath, twoHalves, &video},
      {"video by path, thumbnail bands", thumbnailByPath, bandsWithThumbnail, &video},
      {"start by path, whole", byPath, whole, &start},
      {"start by path, parallel", byPath, parallel, &start},
      {"start by path, two halves", byPath, twoHalves, &start},
  };
  for (const auto& c : cases) {
    for (const Stop how : {Stop::Cancel, Stop::End, Stop::EndBefore}) {
      const char* file = c.file ? c.file->c_str() : nullptr;
      EXPECT_EQ(exitCodeOf([&] { return decodeAndStop(c.open, file, c.decode, how); }), Stopped)
          << c.road << ", stop " << static_cast<int>(how);
    }
  }
}

}  // namespace
}  // namespace nalvo::test
