// Every way to save a JPEG file writes what the same save gives in memory, or leaves the path as it
// was: an old file keeps its bytes and mode, a missing one stays missing, and nothing else appears.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <optional>

#include "bindings/api/samples.h"
#include "nalvo/compress.h"
#include "nalvo/image_util.h"
#include "support/allocation_failure.h"
#include "support/encode_fixtures.h"

namespace nalvo::test {
namespace {

constexpr mode_t kOldMode = 0604;
const Bytes kOldBytes = {'a', 'n', ' ', 'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};

struct Save {
  const char* name;
  std::function<int(const char* path)> toFile;
  std::function<Bytes()> inMemory;
};

// The crops ask for (20, 17)-(100, 70), which the grid makes 96 x 64 at (16, 16).
Save cropOf(const char* name, const TempFile& file) {
  const TempFile* source = &file;
  return {
      name,
      [source](const char* path) { return NxCropEncoder(source->c_str(), path, 20, 100, 17, 70); },
      [source] {
        const Bytes jpeg = source->read();
        int64_t size = 0;
        uint8_t* block = NxCropEncoderByteArray(jpeg.data(), jpeg.size(), &size, 20, 100, 17, 70);
        return adopt(block, size);
      }};
}

// The pictures and sources that the saves read, which must outlive them.
struct Inputs {
  TempFile baseline{makeJpeg(kWidth, kHeight)};
  TempFile progressive{makeJpeg(kWidth, kHeight, "-progressive")};
  RawPicture small{NALVO_COLOR_RGBA8888, kWidth, kHeight, makeScene(kWidth, kHeight)};
  RawPicture tall{NALVO_COLOR_RGBA8888, 64, 600, makeScene(64, 600)};

  std::vector<Save> saves() {
    const auto block = [](auto encode) { return [encode] { return intoBlock(encode); }; };
    const uint8_t* pixels = small.pixels;
    return {
        cropOf("crop without loss", baseline),
        cropOf("crop encoded anew", progressive),
        {"encode",
         [this](const char* path) { return NALVODRUV_EncodeJpegToFile(&small, path, 90); },
         block([this](uint8_t** out, int64_t* size) {
           return NALVODRUV_EncodeJpegToBuffer(&small, out, size, 90);
         })},
        {"encode in bands",
         [this](const char* path) { return NALVODRUV_PEncodeJpegToFile(&tall, path, 90); },
         block([this](uint8_t** out, int64_t* size) {
           return NALVODRUV_PEncodeJpegToBuffer(&tall, out, size, 90);
         })},
        {"turn and encode",
         [pixels](const char* path) {
           return encodeJPEGToFile2(pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, path, 90, 90);
         },
         block([pixels](uint8_t** out, int64_t* size) {
           return encodeJPEGToBuffer2(pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, out, size, 90,
                                      90);
         })},
        {"compress",
         [pixels](const char* path) {
           return compressToFile(path, pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, 90);
         },
         block([pixels](uint8_t** out, int64_t* size) {
           return compressToByte(out, size, pixels, kWidth, kHeight, NALVO_COLOR_RGBA8888, 90);
         })},
    };
  }
};

// A folder that holds an old picture, or nothing, where a save is to write "picture.jpg".
struct Target {
  TempFolder folder;
  std::string path = folder.path("picture.jpg");

  explicit Target(bool exists) {
    if (!exists) return;
    writeFile(path, kOldBytes);
    chmod(path.c_str(), kOldMode);
  }

  const char* c_str() const { return path.c_str(); }

  // What a save that failed must leave.
  testing::AssertionResult isAsItWas(bool existed) const {
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (!existed) {
      return exists || !folder.names().empty() ? testing::AssertionFailure() << "a file appeared"
                                               : testing::AssertionSuccess();
    }
    if (!exists || (status.st_mode & 07777) != kOldMode || folder.names().size() != 1) {
      return testing::AssertionFailure() << "the old file is gone, or another appeared";
    }
    return bytesMatch(readFile(path), kOldBytes);
  }
};

// Makes every file write past `bytes` fail while it runs, as a full disk does.
template <typename Run>
auto onAFullDisk(rlim_t bytes, Run run) {
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit tight{bytes, usual.rlim_max};
  const auto signal = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  const auto result = run();
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, signal);
  return result;
}

TEST(Saves, WriteWhatTheSaveInMemoryGivesAndNothingElse) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    const Bytes expected = save.inMemory();
    ASSERT_FALSE(expected.empty()) << save.name;
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      const Target target(exists);
      ASSERT_EQ(save.toFile(target.c_str()), 1);
      EXPECT_TRUE(bytesMatch(readFile(target.path), expected));
      EXPECT_THAT(target.folder.names(), testing::ElementsAre("picture.jpg"));
      struct stat status {};
      stat(target.c_str(), &status);
      const mode_t mask = umask(0);
      umask(mask);
      EXPECT_EQ(status.st_mode & 07777, exists ? kOldMode : 0666 & ~mask);
    }
    EXPECT_EQ(save.toFile("/dev/null"), 1) << save.name;
  }
}

TEST(Saves, AFullDiskLeavesThePathAsItWas) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      const Target target(exists);
      EXPECT_EQ(onAFullDisk(1000, [&] { return save.toFile(target.c_str()); }), 0);
      EXPECT_TRUE(target.isAsItWas(exists));
    }
  }
}

TEST(Saves, AFailedAllocationLeavesThePathAsItWas) {
  Inputs inputs;
  for (const Save& save : inputs.saves()) {
    const Bytes expected = save.inMemory();
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << save.name << (exists ? ", over a file" : ", new"));
      std::optional<Target> target;
      const auto run = [&] {
        {
          const TestAllocations forTheTest;
          target.emplace(exists);
        }
        return save.toFile(target->c_str());
      };
      failEachAllocation(run, [&](int saved, bool failed) {
        if (saved) {
          // A crop whose coefficients could not be copied is encoded anew.
          const Bytes written = readFile(target->path);
          EXPECT_TRUE(written == expected || (failed && !referenceRgba(written).pixels.empty()));
        } else {
          EXPECT_TRUE(failed);
          EXPECT_TRUE(target->isAsItWas(exists));
        }
      });
    }
  }
}

// The crop encoder meets the cut first, and then the decode that would encode the crop anew.
TEST(Saves, ACropOfASourceCutShortLeavesThePathAsItWas) {
  const Bytes whole = makeJpeg(kWidth, kHeight);
  const TempFile cut(ByteSpan(whole).first(whole.size() / 2));
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "over a file" : "new");
    const Target target(exists);
    EXPECT_EQ(NxCropEncoder(cut.c_str(), target.c_str(), 0, kWidth, 48, kHeight), 0);
    EXPECT_TRUE(target.isAsItWas(exists));
  }
}

}  // namespace
}  // namespace nalvo::test
