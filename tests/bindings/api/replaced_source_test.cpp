// Decodes by path while another picture is renamed over the path at each of the library's opens of
// it, as another program's save would: every road gives the pixels of the file that it opened, the
// same as from memory, or fails, and it opens the path once.
#include <filesystem>
#include <functional>

#include "bindings/api/samples.h"
#include "nalvo/compress.h"
#include "nalvo/gallery.h"
#include "nalvo/image_util.h"
#include "nalvo/njpg.h"
#include "nalvo/region.h"
#include "support/png_fixtures.h"
#include "support/replaced_file.h"

namespace nalvo::test {
namespace {

// Large enough for a JPEG to be decoded in bands on several threads.
constexpr Size kJpegSize{1031, 1459};
// From this length a file is read through its path rather than copied into memory.
constexpr size_t kStreamedFileBytes = 20 << 20;
// Past the expected pixels, where a larger picture would go on writing.
constexpr size_t kGuardBytes = 4096;

constexpr int kEveryType[] = {NALVO_IMAGE_JPEG, NALVO_IMAGE_PNG, NALVO_IMAGE_BMP, NALVO_IMAGE_GIF,
                              NALVO_IMAGE_WBMP};

Size sizeOf(int type) { return type == NALVO_IMAGE_JPEG ? kJpegSize : Size{kWidth, kHeight}; }

// A picture of the format, another for every seed.
Bytes picture(int type, Size size, uint32_t seed) {
  const auto [width, height] = size;
  switch (type) {
    case NALVO_IMAGE_JPEG:
      return seed == 1 ? makeJpeg(width, height) : makeNoiseJpeg(width, height);
    case NALVO_IMAGE_PNG:
      return encodePng(makeScene(width, height, 3, seed), width, height, 3);
    case NALVO_IMAGE_BMP:
      return encodeBmp(makeScene(width, height, 4, seed), width, height);
    case NALVO_IMAGE_GIF:
      return makeGif(width, height,
                     {{.width = static_cast<int>(width),
                       .height = static_cast<int>(height),
                       .indices = randomBytes(size_t{width} * height, seed)}});
    default:
      return makeWbmp(width, height, randomBytes(size_t{width} * height, seed));
  }
}

struct Replacement {
  const char* label;
  Bytes bytes;
};

std::vector<Replacement> replacementsFor(int type) {
  const Size size = sizeOf(type);
  return {{"another picture of its size", picture(type, size, 2)},
          {"a larger picture", picture(type, {size.width * 2, size.height + 300}, 3)},
          {"a smaller picture", picture(type, {size.width / 2, size.height / 3}, 4)}};
}

// What a road gave: its bytes, or nothing when it failed.
using Output = std::optional<Bytes>;

// Runs `decode` on room for `size` bytes and guard bytes after them, which must stay as they were.
template <typename Decode>
Output intoBuffer(size_t size, Decode decode) {
  Bytes pixels(size + kGuardBytes, 0x5A);
  const bool decoded = decode(pixels.data());
  EXPECT_TRUE(std::all_of(pixels.begin() + size, pixels.end(), [](uint8_t b) { return b == 0x5A; }))
      << "written past the pixels";
  if (!decoded) return std::nullopt;
  pixels.resize(size);
  return pixels;
}

size_t rgbaBytes(Size size, int32_t sample = 1) {
  return outputSize(NALVO_COLOR_RGBA8888, size.width / sample, size.height / sample);
}

DecodeRequest requestFor(int32_t sampleSize) {
  DecodeRequest request{};
  request.sampleSize = sampleSize;
  request.colorType = NALVO_COLOR_RGBA8888;
  return request;
}

// Two exported decodes that differ only by their source, a path or bytes in memory.
template <auto kFromPath, auto kFromMemory>
Output plainDecode(const char* path, ByteSpan bytes, Size size) {
  return intoBuffer(rgbaBytes(size), [&](uint8_t* pixels) {
    return path ? kFromPath(path, pixels, 0, NALVO_COLOR_RGBA8888, 1)
                : kFromMemory(bytes.data(), pixels, bytes.size(), NALVO_COLOR_RGBA8888, 1);
  });
}

Output nalvoDecodeTurned(const char* path, ByteSpan bytes, Size size) {
  return intoBuffer(rgbaBytes(size, 2), [&](uint8_t* pixels) {
    uint32_t options[3] = {NALVO_OPTION_EXIF_ROTATE, 0, 0};
    return path ? NalvoDecodeFileOpt(path, pixels, 0, NALVO_COLOR_RGBA8888, 2, options)
                : NalvoDecodeBufferOpt(bytes.data(), pixels, bytes.size(), NALVO_COLOR_RGBA8888, 2,
                                       options);
  });
}

Output galleryDecode(const char* path, ByteSpan bytes, Size size, bool parallel) {
  return intoBuffer(rgbaBytes(size), [&](uint8_t* pixels) {
    DecodeRequest request = requestFor(1);
    const void* source = path ? static_cast<const void*>(path) : bytes.data();
    const auto length = static_cast<int32_t>(path ? 0 : bytes.size());
    return NxDecodeImage(source, pixels, length, NALVO_COLOR_RGBA8888, &request, parallel);
  });
}

// Each block that the library returns is checked to have exactly the size of the probed image.
Output newBuffer(const char* path, ByteSpan bytes, Size size) {
  DecodeRequest request = requestFor(1);
  uint8_t* block =
      path ? decodeFile(path, &request) : decodeByteArray(bytes.data(), bytes.size(), &request);
  const MallocPtr<uint8_t> owner(block);
  if (!block) return std::nullopt;
  EXPECT_EQ(request.width, static_cast<int32_t>(size.width));
  EXPECT_EQ(request.height, static_cast<int32_t>(size.height));
  return Bytes(block, block + rgbaBytes(size));
}

Output njpgDecodeTurned(const char* path, ByteSpan bytes, Size size) {
  return intoBuffer(rgbaBytes(size, 4), [&](uint8_t* pixels) {
    NjpgDecodeOptions options{NJPG_APPLY_ORIENTATION, 0, 0};
    return path ? NjpgDecodeFileOpt(path, pixels, 0, NALVO_COLOR_RGBA8888, 4, &options)
                : NjpgDecodeBufferOpt(bytes.data(), pixels, bytes.size(), NALVO_COLOR_RGBA8888, 4,
                                      &options);
  });
}

Output utilityDecode(const char* path, ByteSpan bytes, Size size) {
  return intoBuffer(rgbaBytes(size), [&](uint8_t* pixels) {
    const void* source = path ? static_cast<const void*>(path) : bytes.data();
    const auto length = static_cast<int32_t>(path ? 0 : bytes.size());
    return decodeJPEG(source, length, pixels, size.width, size.height, NALVO_COLOR_RGBA8888);
  });
}

Output cropped(const char* path, ByteSpan bytes, Size size) {
  const auto right = static_cast<int32_t>(size.width * 3 / 4);
  const auto bottom = static_cast<int32_t>(size.height * 3 / 4);
  if (!path) {
    int64_t length = 0;
    uint8_t* jpeg =
        NxCropEncoderByteArray(bytes.data(), bytes.size(), &length, 16, right, 32, bottom);
    return jpeg ? std::optional(adopt(jpeg, length)) : std::nullopt;
  }
  const TempFolder folder;
  const std::string output = folder.path("crop.jpg");
  if (!NxCropEncoder(path, output.c_str(), 16, right, 32, bottom)) return std::nullopt;
  return readFile(output);
}

// A rectangle from the middle of the picture, at half size.
Output halfRegion(RegionDecoderHandle* decoder, Size size) {
  const uint32_t left = size.width / 4, top = size.height / 4;
  const Size rect{size.width / 2, size.height / 2};
  DecodeRequest request = requestFor(2);
  return intoBuffer(rgbaBytes(rect, 2), [&](uint8_t* out) {
    return decodeRegion2(decoder, out, rect.width / 2, rect.height / 2,
                         NALVO_PACK_PAIR(left, left + rect.width),
                         NALVO_PACK_PAIR(top, top + rect.height), &request);
  });
}

Output region(const char* path, ByteSpan bytes, Size size) {
  InstanceInfo info{};
  RegionDecoderHandle* decoder =
      path ? newInstanceFile(path, &info)
           : newInstanceByteArray(bytes.data(), static_cast<int32_t>(bytes.size()), &info);
  if (!decoder) return std::nullopt;
  Output pixels = halfRegion(decoder, size);
  EXPECT_EQ(recycle(decoder), 1);
  return pixels;
}

struct Road {
  const char* label;
  std::function<Output(const char* path, ByteSpan bytes, Size size)> decode;
  bool jpegOnly = false;
  // Whether the road copies a small file into memory but reads a large one through the file, and
  // so is tried on both.
  bool copiesSmallFiles = true;
};

const Road kRoads[] = {
    {"NalvoDecodeFile", plainDecode<NalvoDecodeFile, NalvoDecodeBuffer>},
    {"NalvoDecodeFileOpt", nalvoDecodeTurned},
    {"NxDecodeImage in parallel", [](const char* path, ByteSpan bytes,
                                     Size size) { return galleryDecode(path, bytes, size, true); }},
    {"NxDecodeImage on one thread",
     [](const char* path, ByteSpan bytes, Size size) {
       return galleryDecode(path, bytes, size, false);
     }},
    {"decodeFile", newBuffer},
    {"NjpgDecodeFile", plainDecode<NjpgDecodeFile, NjpgDecodeBuffer>, true},
    {"NjpgDecodeFileOpt", njpgDecodeTurned, true},
    {"decodeJPEG", utilityDecode, true, false},
    {"NxCropEncoder", cropped, true, false},
    {"newInstanceFile", region, false, false},
};

// By format and road.
class PathRoad : public testing::TestWithParam<std::tuple<int, int>> {};

std::vector<std::tuple<int, int>> everyPathRoad() {
  std::vector<std::tuple<int, int>> pairs;
  for (const int type : kEveryType) {
    for (int road = 0; road < std::ssize(kRoads); ++road) {
      if (type == NALVO_IMAGE_JPEG || !kRoads[road].jpegOnly) pairs.emplace_back(type, road);
    }
  }
  return pairs;
}

std::string nameOf(const testing::TestParamInfo<std::tuple<int, int>>& info) {
  static constexpr const char* kFormats[] = {"", "Jpeg", "Bmp", "Png", "Gif", "Wbmp"};
  const auto [type, road] = info.param;
  std::string name = std::string(kFormats[type]) + "_" + kRoads[road].label;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(, PathRoad, testing::ValuesIn(everyPathRoad()), nameOf);

TEST_P(PathRoad, ReadsTheFileThatItOpened) {
  const auto [type, roadIndex] = GetParam();
  const Road& road = kRoads[roadIndex];
  const Size size = sizeOf(type);
  const Bytes original = picture(type, size, 1);
  const Output expected = road.decode(nullptr, original, size);
  ASSERT_TRUE(expected);
  Bytes padded = original;
  padded.resize(kStreamedFileBytes);

  for (const bool large : {false, true}) {
    if (large && !road.copiesSmallFiles) continue;
    const TempFile unchanged(large ? padded : original);
    const Output plain = road.decode(unchanged.c_str(), {}, size);
    ASSERT_TRUE(plain && bytesMatch(*plain, *expected)) << road.label << (large ? ", large" : "");
    for (const Replacement& replacement : replacementsFor(type)) {
      SCOPED_TRACE(testing::Message() << road.label << (large ? ", a large file" : "")
                                      << ", replaced by " << replacement.label);
      const TempFile file(large ? padded : original);
      const ReplacedAfterFirstOpen replaced(file.path(), replacement.bytes);
      const Output output = road.decode(file.c_str(), {}, size);
      EXPECT_TRUE(!output || bytesMatch(*output, *expected));
      EXPECT_EQ(replaced.opens(), 1);
    }
  }
}

// A save between two regions of one decoder leaves it showing the picture that it opened.
TEST(ReplacedSource, ARegionDecoderGoesOnReadingTheFileThatItOpened) {
  for (const int type : kEveryType) {
    const Size size = sizeOf(type);
    const Bytes original = picture(type, size, 1);
    const Output expected = region(nullptr, original, size);
    ASSERT_TRUE(expected);
    for (const Replacement& replacement : replacementsFor(type)) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", replaced by " << replacement.label);
      const TempFile file(original);
      InstanceInfo info{};
      RegionDecoderHandle* decoder = newInstanceFile(file.c_str(), &info);
      ASSERT_NE(decoder, nullptr);
      for (int decode = 0; decode < 2; ++decode) {
        if (decode == 1) replaceByRename(file.path(), replacement.bytes);
        const Output pixels = halfRegion(decoder, size);
        EXPECT_TRUE(!pixels || bytesMatch(*pixels, *expected)) << "decode " << decode;
      }
      EXPECT_EQ(recycle(decoder), 1);
    }
  }
}

}  // namespace
}  // namespace nalvo::test
