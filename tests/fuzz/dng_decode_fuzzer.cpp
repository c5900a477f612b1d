// Whole, sampled, region and preview decodes of DNG files, with their opcodes.
#include <algorithm>
#include <cmath>

#include "dng/base/errors.h"
#include "dng/container/container.h"
#include "fuzz/support/dng_seeds.h"
#include "nalvo/dng.h"

namespace nalvo::fuzz {
namespace {

// Large images are valid but slow, and a few bytes of Deflate or JPEG can hold one.
bool isSmall(const Bytes& file) {
  constexpr uint64_t kMaxSamples = 1 << 18;
  dng::NalvoDngStream stream(file.data(), file.size());
  dng::Container container;
  try {
    // A file that fails to parse, by returning false or by throwing, counts as small. It goes on
    // to the decoder's own parse, so damaged files are still tried there.
    if (!container.parse(stream)) return true;
  } catch (const dng::NalvoDngException&) {
    return true;
  }
  return std::all_of(container.ifds.begin(), container.ifds.end(), [](const dng::NalvoDngIFD& ifd) {
    // The leading 1.0 makes the whole product a double. In 32 bits, 65536 x 65536 would wrap to 0
    // and pass as small. Zero samples per pixel count as one, or they would hide any size.
    return 1.0 * ifd.imageWidth * ifd.imageLength * std::max(ifd.samplesPerPixel, 1U) <=
           kMaxSamples;
  });
}

void decodeWhole(Input& input, const decInfo& info) {
  DecodeRequest request{};
  request.sampleSize = input.number(0, 5);
  request.noiseReduction = input.oneOf({0, 0, 0, 1});
  const int32_t colorType = input.flag() ? NALVO_COLOR_RGB565 : NALVO_COLOR_RGBA8888;
  // A sample size of 0 counts as 1, and halves round up: a crop side of 7 at sample size 2 gives
  // 3.5, so 4. The buffer has exactly this size, so one row more would run past its end.
  const auto sampled = [&](int32_t side) -> size_t {
    return std::lround(1.0 * side / std::max(request.sampleSize, 1));
  };
  Bytes pixels(sampled(info.mCropWidth) * sampled(info.mCropHeight) *
               (colorType == NALVO_COLOR_RGB565 ? 2 : 4));
  NDngDecodeBuffer2Buf(input.file().data(), input.file().size(), pixels.data(), 0, colorType,
                       &request);
}

// With the levels and the buffer of the caller's choice, and with or without a handle.
void decodeRegion(Input& input, decInfo info) {
  const Bytes& file = input.file();
  const bool useHandle = !input.flag();
  // This parse is the one that gives info its handle, so a failure ends the run before anything is
  // decoded. Without a handle, the info from runOne is used as it came.
  if (useHandle && parseDNGImageBuffer_for_RD(file.data(), file.size(), &info) != NALVO_DNG_OK) {
    return;
  }
  info.width = input.number(1, 40);
  info.height = input.number(1, 40);
  // These fields are set after the parse above, which writes to the same struct. The region can
  // start up to 8 pixels before the image.
  info.rd_t = input.number(0, 40) - input.number(0, 8);
  info.rd_l = input.number(0, 40) - input.number(0, 8);
  // The region may be up to 2 smaller than the buffer on each axis. With width 10, rd_l -3 and 1
  // taken off, rd_r is 6, so a region 9 wide goes into rows of 10.
  info.rd_b = info.rd_t + static_cast<int32_t>(info.height) - input.number(0, 2);
  info.rd_r = info.rd_l + static_cast<int32_t>(info.width) - input.number(0, 2);
  info.count_nr = input.oneOf({0, 0, 0, 2});
  info.UseInfo = input.oneOf({0, 0, 0, 1});
  info.UserBlackLevelRepeatRows = input.number(0, 9);
  info.UserBlackLevelRepeatCols = input.number(0, 9);
  // Zero, a plain level, a hugely negative one and NAN all have to be survived by the arithmetic
  // on levels.
  info.userBlackLevel[0] = input.oneOf<double>({0, 100, -1e30, NAN});
  std::fill_n(info.userWhiteLevel, NALVO_DNG_WHITE_LEVELS,
              input.oneOf<double>({9000, 1e-30, INFINITY}));

  Bytes pixels(size_t{info.width} * info.height * 4);
  const auto decode = useHandle ? decodeDNGImageBuffer_for_RD : decodeDNGImageBuffer;
  decode(file.data(), file.size(), pixels.data(), &info);
  // This runs on both roads, whatever the decode returned and whether or not a handle was asked
  // for.
  finalizeHandle(&info);
}

// From a file, which is read through a window, into a buffer that need not fit the crop, and
// perhaps reduced by the demosaic.
void decodeFile(Input& input, decInfo info) {
  info.width = input.number(1, 40);
  info.height = input.number(1, 40);
  // Without this flag the preview fields keep the values that the parse in runOne left in them.
  if (input.flag()) {
    info.previewLongSide = input.number(1, 20);
    info.previewWidth = input.number(0, 40);
    info.previewHeight = input.number(0, 40);
  }
  Bytes pixels(size_t{info.width} * info.height * 4);
  // The temporary file lives until the end of this full expression, so its path stays valid for
  // the whole call.
  decodeDNGImage(test::TempFile(input.file()).c_str(), pixels.data(), &info);
}

void decodePreview(Input& input) {
  const uint32_t width = input.number(1, 40);
  const uint32_t height = input.number(1, 40);
  Bytes pixels(size_t{width} * height * 4);
  decodeDNGPreviewImageBuffer(input.file().data(), input.file().size(), pixels.data(), width,
                              height);
}

}  // namespace

void makeSeeds(Seeds& seeds) { addDngSeeds(seeds); }

void runOne(Input& input) {
  const Bytes& file = input.file();
  decInfo info{};
  // The size check has to come first, since it keeps large images from the decodes below. The
  // parse then fills the info that the region, file and whole decodes start from.
  if (!isSmall(file) || parseDNGImageBuffer(file.data(), file.size(), &info) != NALVO_DNG_OK) {
    return;
  }
  if (input.flag()) {
    InstanceInfo instance{};
    DngNewInstanceBuffer(file.data(), static_cast<int32_t>(file.size()), &instance);
    // The instance starts zeroed and is destroyed whatever its creation returned. It is gone
    // before decodeRegion starts, which works from info instead.
    DngRdDestroy(instance.handle, static_cast<DngRdSource*>(instance.secondHandle));
    decodeRegion(input, info);
  } else if (input.flag()) {
    decodeFile(input, info);
  } else {
    decodeWhole(input, info);
  }
  // The preview follows whichever decode was chosen, using input that is left over.
  decodePreview(input);
}

}  // namespace nalvo::fuzz
