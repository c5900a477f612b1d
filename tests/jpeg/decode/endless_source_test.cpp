// Decodes of sources that hold no picture and never end, or end only after a very long way, and of
// a picture that nothing ends: every walk that reads on, for the picture's start, for its EXIF or
// for the next marker in its data, stops at a cancel or an end, on every road that reaches it, and
// soon after it.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
#include "support/jpeg_fixtures.h"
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

// A decode job over a source without a picture, with nothing behind its start, or with a picture
// and nothing behind it. It lives as long as the child process.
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
// Without the option, a decode of a picture with nothing behind it returns at once.
DecInfo* turnedByPath(const char* file) {
  return NALVODRUV_CreateDecInfo(NALVO_IO_PATH, file, 0, NALVO_COLOR_RGBA8888,
                                 NALVO_OPTION_EXIF_ROTATE);
}

// Large enough for the parallel decode to split the picture.
constexpr uint32_t kPictureWidth = 512;
constexpr uint32_t kPictureHeight = 656;

uint8_t pixels[kPictureWidth * kPictureHeight * 4];

int whole(DecInfo* job) { return NALVODRUV_DecodeJPEG(job, pixels, kSide, kSide); }
int reduced(DecInfo* job) { return NALVODRUV_DecodeJPEG(job, pixels, kSide / 8, kSide / 8); }
int parallel(DecInfo* job) { return NALVODRUV_PDecodeJPEG(job, pixels, kSide, kSide, 1); }
int twoHalves(DecInfo* job) { return NALVODRUV_PDecodeJPEG_No_RST(job, pixels, kSide, kSide, 1); }
int bands(DecInfo* job) { return NALVODRUV_PrepareJPEGIter(job, kSide, kSide) == NALVO_BAND_DONE; }
int bandsWithThumbnail(DecInfo* job) { return NALVODRUV_InitJPEGIter(job, pixels, kSide, kSide); }
int scanlines(DecInfo* job) { return NALVODRUV_SkiaInitializeJPEG(job, 1); }
int regionMap(DecInfo* job) { return NALVODRUV_ScanHuffmanInfo(job); }
int wholePicture(DecInfo* job) {
  return NALVODRUV_DecodeJPEG(job, pixels, kPictureWidth, kPictureHeight);
}
int parallelPicture(DecInfo* job) {
  return NALVODRUV_PDecodeJPEG(job, pixels, kPictureWidth, kPictureHeight, 1);
}
int pictureBands(DecInfo* job) {
  return NALVODRUV_PrepareJPEGIter(job, kPictureWidth, kPictureHeight) == NALVO_BAND_DONE;
}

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

// The bytes of a picture, less its end marker.
Bytes withoutEnd(Bytes jpeg) {
  jpeg.resize(findMarker(jpeg, Marker::Eoi));
  return jpeg;
}

// `head`, then holes up to 1 TiB.
void writeEndless(const TempFile& file, ByteSpan head) {
  writeFile(file.path(), head);
  ASSERT_EQ(truncate(file.c_str(), kVideoSize), 0);
}

TEST(EndlessSource, SearchStopsAtACancelOrAnEndOnEveryRoad) {
  // A video under a photo's name: no JPEG marker in its header, and holes for the rest. And a
  // picture's start with nothing behind it, which the marker walk searches on from. And a whole
  // picture without EXIF or an end marker, behind which the search for the EXIF goes on.
  const TempFile video, start, picture;
  const std::string riff("RIFF\0\0\0\0AVI LIST", 16);
  writeEndless(video, {reinterpret_cast<const uint8_t*>(riff.data()), riff.size()});
  writeEndless(start, Bytes{0xFF, 0xD8});
  writeEndless(picture, withoutEnd(makeJpeg(kPictureWidth, kPictureHeight)));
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
      {"EXIF of a picture by path, whole", turnedByPath, wholePicture, &picture},
      {"EXIF of a picture by path, parallel", turnedByPath, parallelPicture, &picture},
      {"EXIF of a picture by path, bands", turnedByPath, pictureBands, &picture},
  };
  for (const auto& c : cases) {
    for (const Stop how : {Stop::Cancel, Stop::End, Stop::EndBefore}) {
      const char* file = c.file ? c.file->c_str() : nullptr;
      EXPECT_EQ(exitCodeOf([&] { return decodeAndStop(c.open, file, c.decode, how); }), Stopped)
          << c.road << ", stop " << static_cast<int>(how);
    }
  }
}

// A stream of `head` and then `filler` for as long as a decode reads, which cancels the decode
// itself once it has delivered `cancelAt` bytes, and counts what it is asked for after that. It
// ends a long way on, so that a walk that misses the cancel fails the test rather than hanging it.
class CancellingStream {
 public:
  CancellingStream(ByteSpan head, uint8_t filler, uint32_t options)
      : head_(head.begin(), head.end()),
        filler_(filler),
        cancelAt_(head.size() + kSearchingBytes),
        job_(NALVODRUV_CreateDecInfoWithStream(this, 0, read, skip, rewind, NALVO_COLOR_RGBA8888,
                                               options)) {}

  DecInfo* job() const { return job_.get(); }
  bool cancelled() const { return cancelled_; }
  uint64_t readAfterCancel() const { return readAfterCancel_; }

 private:
  static constexpr uint64_t kLength = uint64_t{64} << 20;

  static int32_t read(void* context, void* buffer, size_t count) {
    auto& stream = *static_cast<CancellingStream*>(context);
    const uint64_t start = stream.position_;
    const int32_t delivered = skip(context, nullptr, count);
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint64_t at = start; at < start + delivered; ++at) {
      *out++ = at < stream.head_.size() ? stream.head_[at] : stream.filler_;
    }
    return delivered;
  }
  static int32_t skip(void* context, void* /*unused*/, size_t count) {
    auto& stream = *static_cast<CancellingStream*>(context);
    const uint64_t delivered = std::min<uint64_t>(count, kLength - stream.position_);
    stream.position_ += delivered;
    if (stream.cancelled_) stream.readAfterCancel_ += delivered;
    if (!stream.cancelled_ && stream.position_ >= stream.cancelAt_) {
      stream.cancelled_ = true;
      cancelJob(*stream.job_);
    }
    return static_cast<int32_t>(delivered);
  }
  static int32_t rewind(void* context, void* /*unused*/, size_t /*zero*/) {
    static_cast<CancellingStream*>(context)->position_ = 0;
    return 0;
  }

  Bytes head_;
  uint8_t filler_;
  uint64_t cancelAt_;
  uint64_t position_ = 0;
  bool cancelled_ = false;
  uint64_t readAfterCancel_ = 0;
  DecInfoPtr job_;
};

// A walk asks about a cancel once a window, and a decode that has stopped reads no further: what
// it reads after the cancel is a few windows, whatever the source still holds.
TEST(EndlessSource, ReadsLittleAfterACancel) {
  constexpr uint64_t kMostAfterCancel = 16 * kWindowSize;
  const Bytes picture = withoutEnd(makeJpeg(kSide, kSide));
  // Damaged from its first restart marker on: the search for the next marker reads on and on.
  const Bytes restarts = makeJpeg(kSide, kSide, "-restart 1B");
  const Bytes damaged(restarts.begin(), restarts.begin() + static_cast<ptrdiff_t>(
                                                               findMarker(restarts, Marker::Rst0)));
  const Bytes none;
  const struct {
    const char* walk;
    const Bytes& head;
    uint8_t filler;
    uint32_t options;
    int (*decode)(DecInfo*);
  } cases[] = {
      {"search for the start, whole", none, 0, 0, whole},
      {"search for the start, bands", none, 0, 0, bands},
      {"fill bytes", none, kMarkerPrefix, 0, whole},
      {"fill bytes, bands", none, kMarkerPrefix, 0, bands},
      {"EXIF, whole", picture, 0, NALVO_OPTION_EXIF_ROTATE, whole},
      {"EXIF, parallel", picture, 0, NALVO_OPTION_EXIF_ROTATE, parallel},
      {"EXIF, bands", picture, 0, NALVO_OPTION_EXIF_ROTATE, bands},
      {"next marker in the data", damaged, 0, 0, whole},
  };
  for (const auto& c : cases) {
    const CancellingStream stream(c.head, c.filler, c.options);
    ASSERT_TRUE(stream.job());
    EXPECT_EQ(c.decode(stream.job()), 0) << c.walk;
    EXPECT_TRUE(stream.cancelled()) << c.walk;
    EXPECT_LE(stream.readAfterCancel(), kMostAfterCancel) << c.walk;
  }
}

}  // namespace
}  // namespace nalvo::test
