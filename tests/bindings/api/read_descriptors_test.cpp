// What the roads that read a file by its path do with the descriptors that they open: every one is
// closed on exec while it is held, none is left behind by a call that fails, whatever fails, and a
// file whose reads fail ends the call with a failure rather than holding the caller's thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "bindings/api/samples.h"
#include "nalvo/dec_handle.h"
#include "nalvo/dec_info.h"
#include "nalvo/dng/functions.h"
#include "nalvo/gallery.h"
#include "nalvo/njpg.h"
#include "nalvo/npng.h"
#include "nalvo/region.h"
#include "support/allocation_failure.h"
#include "support/dng_builder.h"
#include "support/file_failure.h"
#include "support/processes.h"

namespace nalvo::test {
namespace {

// From this length a file is read through its path rather than copied into memory.
constexpr off_t kStreamedFileBytes = 20 << 20;

// The descriptors held now that were not held `before`.
std::vector<int> openedSince(const std::vector<int>& before) {
  std::vector<int> opened;
  for (const int descriptor : openDescriptors()) {
    if (!std::ranges::binary_search(before, descriptor)) opened.push_back(descriptor);
  }
  return opened;
}

// Makes `file` `length` long by a hole at its end, which costs no disk.
void lengthen(const TempFile& file, off_t length) {
  if (truncate(file.c_str(), length) != 0) throw std::runtime_error("truncate " + file.path());
}

Bytes samplePng() { return sampleFile(NALVO_IMAGE_PNG, 40, 24); }
Bytes sampleJpeg() { return sampleFile(NALVO_IMAGE_JPEG, 40, 24); }
Bytes sampleDng() { return writeDng(cameraDng(32, 16)); }

// A reader that holds what it opened from a path until it is ended.
struct HeldReader {
  const char* label;
  Bytes (*file)();
  // Opens the path, and gives what ends the reader, or nothing when it could not open.
  std::function<std::function<void()>(const char* path)> open;
};

std::function<void()> regionDecoder(const char* path) {
  InstanceInfo info{};
  RegionDecoderHandle* decoder = newInstanceFile(path, &info);
  if (!decoder) return {};
  return [decoder] { recycle(decoder); };
}

const HeldReader kHeldReaders[] = {
    {"a region decoder over a PNG", samplePng, regionDecoder},
    {"a region decoder over a DNG", sampleDng, regionDecoder},
    {"a DNG instance", sampleDng,
     [](const char* path) -> std::function<void()> {
       InstanceInfo info{};
       if (DngNewInstanceFile(path, &info) != NALVO_DNG_OK) return {};
       return [info] { DngRdDestroy(info.handle, static_cast<DngRdSource*>(info.secondHandle)); };
     }},
    {"a job over a path", sampleJpeg,
     [](const char* path) -> std::function<void()> {
       DecInfo* job = NALVODRUV_CreateDecInfo(NALVO_IO_PATH, path, 0, NALVO_COLOR_RGBA8888, 0);
       if (!job) return {};
       return [job] { NALVODRUV_DestroyDecInfo(job); };
     }},
    {"a numbered handle over a path", sampleJpeg,
     [](const char* path) -> std::function<void()> {
       const int32_t handle = NALVODRUV_OpenDecHandle(path, 0, NALVO_IO_PATH);
       if (handle == 0 || !NALVODRUV_SetDecInfoFromHandle(handle, NALVO_COLOR_RGBA8888)) return {};
       return [handle] { NALVODRUV_CloseDecHandle(handle); };
     }},
};

// No program that another thread of the app starts meanwhile inherits a way to read the picture,
// and ending the reader closes all that it opened.
TEST(ReadDescriptors, EveryDescriptorThatAReaderHoldsIsClosedOnExec) {
  for (const HeldReader& reader : kHeldReaders) {
    SCOPED_TRACE(reader.label);
    const TempFile file(reader.file());
    const std::vector<int> before = openDescriptors();
    const std::function<void()> end = reader.open(file.c_str());
    ASSERT_TRUE(end);
    const std::vector<int> held = openedSince(before);
    EXPECT_FALSE(held.empty());
    for (const int descriptor : held) {
      EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0) << describeDescriptor(descriptor);
    }
    end();
    EXPECT_EQ(openDescriptors(), before);
  }
}

// A decode of a file large enough to be read through its path, which the PNG decoder refuses for
// the colour type asked of it, still closes the file.
TEST(ReadDescriptors, ARefusedDecodeOfALargePngLeavesNoDescriptor) {
  const TempFile file(samplePng());
  lengthen(file, kStreamedFileBytes);
  for (const uint32_t colorType : {NALVO_COLOR_RGB888, NALVO_COLOR_GRAY, NALVO_COLOR_YUYV}) {
    SCOPED_TRACE(testing::Message() << "colour type " << colorType);
    const std::vector<int> before = openDescriptors();
    Bytes pixels(40 * 24 * 4);
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(NalvoDecodeFile(file.c_str(), pixels.data(), 0, colorType, 1), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
  }
}

// A road by path that reads a file and answers whether it succeeded.
struct PathRoad {
  const char* label;
  bool (*decode)(const char* path);
  bool jpegOnly = false;
  bool pngOnly = false;

  bool reads(bool jpeg) const { return jpeg ? !pngOnly : !jpegOnly; }
};

// Room for the pictures of these tests, which the roads may fill while allocations fail.
uint8_t pixelRoom[40 * 24 * 4];

const PathRoad kPathRoads[] = {
    {"NalvoDecodeFile",
     [](const char* path) {
       return NalvoDecodeFile(path, pixelRoom, 0, NALVO_COLOR_RGBA8888, 1) == 1;
     }},
    {"NjpgDecodeFile",
     [](const char* path) {
       return NjpgDecodeFile(path, pixelRoom, 0, NALVO_COLOR_RGBA8888, 1) == 1;
     },
     true},
    {"decodeFile",
     [](const char* path) {
       DecodeRequest request{};
       request.sampleSize = 1;
       request.colorType = NALVO_COLOR_RGBA8888;
       const MallocPtr<uint8_t> pixels(decodeFile(path, &request));
       return pixels != nullptr;
     }},
    {"newInstanceFile",
     [](const char* path) {
       InstanceInfo info{};
       RegionDecoderHandle* decoder = newInstanceFile(path, &info);
       return decoder && recycle(decoder) == 1;
     }},
    {"decodeNPNG",
     [](const char* path) {
       return decodeNPNG(path, 0, nullptr, pixelRoom, 40, 24, 1, NALVO_COLOR_RGBA8888) == 1;
     },
     false, true},
    {"parseNPNG_icc",
     [](const char* path) {
       int32_t hasIcc = -1;
       parseNPNG_icc(path, 0, &hasIcc);
       return hasIcc == 0;
     },
     false, true},
};

// The descriptors held before a call, and those that it had opened without close-on-exec by one
// of its opens of a file to read, as the open just after it finds them.
std::vector<int> heldBefore;
std::vector<std::string> inheritable;

void noteInheritable(const char* /*path*/) {
  for (const int descriptor : openedSince(heldBefore)) {
    const int flags = fcntl(descriptor, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
      inheritable.push_back(describeDescriptor(descriptor));
  }
}

// Not even for the moment of a call does a road by path hold a descriptor that a program started
// meanwhile would inherit: neither the file that it opens once for the call, nor what its readers
// open, such as the PNG reader of a file read through its path.
TEST(ReadDescriptors, NoRoadHoldsADescriptorThatAChildInherits) {
  for (const bool jpeg : {false, true}) {
    for (const off_t length : {off_t{0}, kStreamedFileBytes}) {
      const TempFile file(jpeg ? sampleJpeg() : samplePng());
      if (length > 0) lengthen(file, length);
      const char* label = jpeg ? "a JPEG" : "a PNG";
      for (const PathRoad& road : kPathRoads) {
        if (!road.reads(jpeg)) continue;
        SCOPED_TRACE(testing::Message() << road.label << " of " << label << ", " << length);
        heldBefore = openDescriptors();
        inheritable.clear();
        afterEachReadingOpen = noteInheritable;
        EXPECT_TRUE(road.decode(file.c_str()));
        afterEachReadingOpen = nullptr;
        EXPECT_THAT(inheritable, testing::IsEmpty());
      }
    }
  }
}

// Whatever allocation fails, a road by path closes all that it opened: the file, each stream that
// shares it, and the jobs and handles made over them.
TEST(ReadDescriptors, AFailedAllocationLeavesNoDescriptor) {
  struct Case {
    const char* label;
    Bytes file;
    off_t length;
    bool jpeg;
  };
  const Bytes png = samplePng();
  const Case cases[] = {{"a PNG", png, 0, false},
                        {"a PNG read through its path", png, kStreamedFileBytes, false},
                        {"a JPEG", sampleJpeg(), 0, true}};
  for (const Case& each : cases) {
    const TempFile file(each.file);
    if (each.length > 0) lengthen(file, each.length);
    for (const PathRoad& road : kPathRoads) {
      if (!road.reads(each.jpeg)) continue;
      SCOPED_TRACE(testing::Message() << road.label << " of " << each.label);
      const std::vector<int> before = openDescriptors();
      const auto closedAll = [&](bool decoded, bool failed) {
        const TestAllocations forTheTest;
        EXPECT_TRUE(decoded || failed);
        for (const int descriptor : openedSince(before))
          ADD_FAILURE() << describeDescriptor(descriptor);
      };
      EXPECT_GT(failEachAllocation([&] { return road.decode(file.c_str()); }, closedAll), 0);
    }
  }
}

// Files whose every read fails, as some attributes of the kernel's own do, though they measure as
// a page.
struct FailingFile {
  const char* label;
  const char* path;
  int error;
};

constexpr FailingFile kFailingFiles[] = {
    {"EIO", "/sys/devices/software/power/autosuspend_delay_ms", EIO},
    {"EINVAL", "/sys/class/net/lo/speed", EINVAL},
};

bool failsReads(const FailingFile& file) {
  const int descriptor = ::open(file.path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char byte = 0;
  const bool fails = pread(descriptor, &byte, 1, 0) < 0 && errno == file.error;
  close(descriptor);
  return fails;
}

// Long past any honest failure of a read, which is one system call.
constexpr unsigned kSecondsToFail = 30;

// A read that fails for a reason other than an interruption fails the same when tried again, so
// the road gives up at once rather than trying for ever.
TEST(ReadDescriptors, AFileWhoseReadsFailEndsTheRoadWithAFailure) {
  int tried = 0;
  for (const FailingFile& file : kFailingFiles) {
    if (!failsReads(file)) continue;
    ++tried;
    for (const PathRoad& road : kPathRoads) {
      SCOPED_TRACE(testing::Message() << road.label << " of a file failing with " << file.label);
      // The child is killed when it runs out of time, which exitCodeOf tells as -1.
      EXPECT_EQ(exitCodeOf([&] {
                  alarm(kSecondsToFail);
                  return road.decode(file.path) ? 1 : 0;
                }),
                0);
    }
  }
  if (tried == 0) GTEST_SKIP() << "no attribute of this kernel fails its reads";
}

}  // namespace
}  // namespace nalvo::test
