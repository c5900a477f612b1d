// Decoding a rectangle that may overhang its image: one clip-and-copy over three decoders.
#include "bindings/api/region_clip.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/export.h"
#include "jpeg/decode/region_decode.h"
#include "nalvo/region.h"
#include "nalvo/transform.h"

namespace nalvo::api {
namespace {

// Fills an output the size of the requested rectangle with the part of it that lies inside the
// image. decodeClipped does this for every source: it cuts the rectangle to the image, has a
// callback decode that part, and converts and pastes it where the rectangle overhangs or the
// layout differs. The callers differ in their units: JPEG rectangles are in sampled pixels, PNG
// ones in full-size pixels with the sample size as divisor, and the ready RGBA image is copied row
// by row. The exported functions reduce the outcome to 0 or 1.
constexpr uint8_t kNeutralChroma = 128;

std::optional<ColorType> jpegLayout(uint32_t config) {
  if (config == NALVO_REGION_RGBA8888) return ColorType::Rgba8888;
  if (config == NALVO_REGION_RGB565) return ColorType::Rgb565;
  // The YUV 4:2:0 configs have the same numbers as their color types, so they are cast directly.
  // Any other config gives no layout, and the decode fails.
  return isYuv420(ColorType{config}) ? std::optional(ColorType{config}) : std::nullopt;
}

// For sources that only have RGBA, where the NV12 config has always meant four bytes a pixel.
std::optional<ColorType> rgbaLayout(uint32_t config) {
  if (config == NALVO_REGION_RGBA8888 || config == NALVO_REGION_NV12) return ColorType::Rgba8888;
  return config == NALVO_REGION_RGB565 ? std::optional(ColorType::Rgb565) : std::nullopt;
}

Rect clip(Rect rect, Size bounds) {
  const int64_t x = std::max<int64_t>(rect.x, 0), y = std::max<int64_t>(rect.y, 0);
  // With bounds 50 wide, x -10 and width 100 become x 0 and width 50. A rectangle wholly outside
  // gets a width or height of 0 or less, as x 60 and width 10 give -10, so callers must test
  // empty() before using it.
  return {x, y, std::min<int64_t>(rect.x + rect.width, bounds.width) - x,
          std::min<int64_t>(rect.y + rect.height, bounds.height) - y};
}

// Copies a packed plane to `place` in a larger one, cut to that plane's edges.
void pastePlane(const uint8_t* part, Rect place, uint8_t* plane, Size size, size_t unit) {
  // place never starts below 0 here, so the cut takes off only the right and bottom, and each row
  // still begins at the start of a row in part.
  const Rect visible = clip(place, size);
  if (visible.empty()) return;
  for (int64_t row = 0; row < visible.height; ++row) {
    // Rows in part are place.width apart even when fewer samples are copied. unit is the number of
    // bytes per sample, or per pair of interleaved chroma samples.
    std::memcpy(plane + ((place.y + row) * size.width + place.x) * unit,
                part + row * place.width * unit, visible.width * unit);
  }
}

void pasteYuv420(const uint8_t* part, Rect place, uint8_t* image, Size size, ColorType type) {
  // Halves round up so that odd sides keep their last chroma sample. In an image 8 wide, x 3 and
  // width 5 become 2 and 3, which ends at 5 in a chroma plane 4 wide; pastePlane cuts off the
  // extra column.
  const Rect chromaPlace{ceilDiv(place.x, 2), ceilDiv(place.y, 2), ceilDiv(place.width, 2),
                         ceilDiv(place.height, 2)};
  const Size chromaSize{ceilDiv(size.width, 2), ceilDiv(size.height, 2)};
  const size_t lumaBytes = size_t{size.width} * size.height;
  const size_t chromaSamples = size_t{chromaSize.width} * chromaSize.height;
  uint8_t* chroma = image + lumaBytes;
  std::memset(image, 0, lumaBytes);
  // Zero luma with neutral chroma makes all that the paste does not cover black. Zero chroma would
  // tint it.
  std::memset(chroma, kNeutralChroma, 2 * chromaSamples);

  pastePlane(part, place, image, size, 1);
  // part is packed for place, so its chroma follows its own luma, not that of the larger image.
  part += place.width * place.height;
  // The other 4:2:0 layouts keep their two chroma samples interleaved in one plane, hence two
  // bytes a unit. I420 has two planes, one after the other in both part and image.
  if (type != ColorType::I420) return pastePlane(part, chromaPlace, chroma, chromaSize, 2);
  pastePlane(part, chromaPlace, chroma, chromaSize, 1);
  pastePlane(part + chromaPlace.width * chromaPlace.height, chromaPlace, chroma + chromaSamples,
             chromaSize, 1);
}

struct ClipRequest {
  // In the same units as rect, which are sampled pixels for JPEG and full-size pixels for PNG.
  Size bounds;
  Rect rect;
  int32_t divisor;  // from the rectangle's units to output pixels
  // Empty for a config that the source does not support, which makes decodeClipped fail.
  std::optional<ColorType> output;
  std::optional<ColorType> decoded;  // the same, or RGBA8888 for an RGB565 output
};

// `decode(target, inside)` writes the rectangle `inside`, packed.
template <typename Decode>
ClipResult decodeClipped(const ClipRequest& request, void* pixels, Decode decode) {
  const auto& [bounds, rect, divisor, output, decoded] = request;
  const Rect inside = clip(rect, bounds);
  if (!pixels || !output || divisor < 1 || rect.empty() || inside.empty()) {
    return ClipResult::Failed;
  }
  // The output covers the whole requested rectangle, including what lies outside the image.
  const Size size{static_cast<uint32_t>(rect.width / divisor),
                  static_cast<uint32_t>(rect.height / divisor)};
  if (size.empty() || !regionByteCount(*output, size.width, size.height).valid()) {
    return ClipResult::Failed;
  }

  auto* image = static_cast<uint8_t*>(pixels);
  // Nothing overhangs and nothing needs converting, so the decoder writes straight into the
  // caller's pixels. If it fails, they may be partly written.
  if (inside == rect && decoded == output) {
    return decode(image, inside) ? ClipResult::Decoded : ClipResult::Failed;
  }

  // With x -10, width 100 and divisor 4 in an image 200 wide, inside is x 0 and width 90. The part
  // then goes to column 2 with 22 columns, in an output 25 wide.
  const Rect place{(inside.x - rect.x) / divisor, (inside.y - rect.y) / divisor,
                   inside.width / divisor, inside.height / divisor};
  if (place.empty()) return ClipResult::Decoded;  // Less than one sample lies inside.
  Buffer<uint8_t> part;
  // decoded has a value whenever output does, and output was tested above. The zeroing gives
  // pixels that the decoder leaves out a defined value.
  if (!part.allocateZeroed(regionByteCount(*decoded, place.width, place.height))) {
    return ClipResult::NoMemory;
  }
  // Pasting comes last, so on this path a failure leaves the caller's pixels untouched.
  if (!decode(part.data(), inside)) return ClipResult::Failed;
  // The layouts differ only for an RGB565 output from an RGBA source, so this is the one
  // conversion needed.
  if (decoded != output) {
    Buffer<uint8_t> converted;
    if (!converted.allocate(regionByteCount(*output, place.width, place.height))) {
      return ClipResult::NoMemory;
    }
    rgba8888_to_rgb565(place.width, place.height, part.data(), converted.data());
    part = std::move(converted);
  }

  if (isYuv420(*output)) {
    pasteYuv420(part.data(), place, image, size, *output);
  } else {
    // Packed outputs are not cleared first: pixels outside the image keep what the caller had
    // there, unlike in the 4:2:0 layouts.
    pastePlane(part.data(), place, image, size, packedPixelSize(*output));
  }
  return ClipResult::Decoded;
}

int report(ClipResult result, const char* function, int noMemorySite) {
  // Only a lack of memory is logged; other failures show in the result alone.
  if (result == ClipResult::NoMemory) kRegionLog.site(function, noMemorySite);
  return result == ClipResult::Decoded;
}

}  // namespace

CheckedSize regionByteCount(ColorType type, int64_t width, int64_t height) {
  // Both sides and the byte count must fit a signed 32-bit number. 30000 by 30000 takes 1.8
  // billion bytes in RGB565 and passes, but 3.6 billion in RGBA8888 and is refused.
  const bool fits = CheckedSize(width).atMost(INT32_MAX) && CheckedSize(height).atMost(INT32_MAX) &&
                    imageByteCount(type, width, height).atMost(INT32_MAX);
  return fits ? imageByteCount(type, width, height) : CheckedSize(-1);
}

ClipResult decodeClippedJpeg(DecInfo& job, void* pixels, Rect rect, uint32_t config,
                             int32_t sampleSize) {
  const auto layout = jpegLayout(config);
  // Sample sizes below 1 are refused here, because sampledRoundingDown would quietly count them as
  // 1.
  if (!layout || sampleSize < 1) return ClipResult::Failed;
  // The job is left as it is, so that the decodes of one handle can run side by side.
  const Size scaled = sampledRoundingDown(imageSizeOf(job), sampleSize);
  // The rectangle is already in sampled pixels, so the divisor is 1: at sample size 2 an image of
  // 4000 by 3000 has bounds of 2000 by 1500.
  return decodeClipped(
      {scaled, rect, 1, layout, layout}, pixels, [&](uint8_t* target, Rect inside) {
        return jpeg::decodeRegionIn(job, static_cast<uint32_t>(*layout), target, scaled.width,
                                    scaled.height, NALVO_PACK_PAIR(inside.x, inside.y),
                                    NALVO_PACK_PAIR(inside.width, inside.height), sampleSize);
      });
}

ClipResult decodeClippedPng(TileIndexHandle& index, void* pixels, Rect rect, uint32_t config,
                            int32_t sampleSize) {
  // Bounds and rectangle are in full-size pixels, and the sample size divides them on the way to
  // the output. As the divisor, a value below 1 is refused by decodeClipped.
  const ClipRequest request{
      {index.width, index.height}, rect, sampleSize, rgbaLayout(config), ColorType::Rgba8888};
  return decodeClipped(request, pixels, [&](uint8_t* target, Rect inside) {
    return onDecodeNPNGSubset(&index, target, NALVO_PACK_PAIR(inside.x, inside.y),
                              NALVO_PACK_PAIR(inside.width, inside.height), sampleSize);
  });
}

NALVO_EXPORT int NxDoDecodeRegionEx(DecInfo* job, void* pixels, int32_t x, int32_t y, int32_t width,
                                    int32_t height, uint32_t config, int32_t sampleSize) {
  constexpr const char* kFunction = "NxDoDecodeRegionEx";
  if (!job) return kRegionLog.fail(0, kFunction, 283);
  return report(decodeClippedJpeg(*job, pixels, {x, y, width, height}, config, sampleSize),
                kFunction, 404);
}

NALVO_EXPORT int NxDoDecodeRegionPNGEx(TileIndexHandle* index, void* pixels, int32_t x, int32_t y,
                                       int32_t width, int32_t height, uint32_t config,
                                       int32_t sampleSize) {
  constexpr const char* kFunction = "NxDoDecodeRegionPNGEx";
  if (!index) return kRegionLog.fail(0, kFunction, 613);
  return report(decodeClippedPng(*index, pixels, {x, y, width, height}, config, sampleSize),
                kFunction, 729);
}

NALVO_EXPORT int NxDoDecodeRegionStdEx(const uint8_t* image, void* pixels, int32_t imageWidth,
                                       int32_t imageHeight, int32_t x, int32_t y, int32_t width,
                                       int32_t height, uint32_t config, int32_t sampleSize) {
  // These argument failures are silent, unlike a null job or index in the two functions above.
  if (!image || imageWidth < 1 || imageHeight < 1 || sampleSize < 1) return 0;
  const Size bounds{static_cast<uint32_t>(imageWidth), static_cast<uint32_t>(imageHeight)};
  const auto copyRows = [&](uint8_t* target, Rect inside) {
    constexpr size_t kPixelSize = packedPixelSize(ColorType::Rgba8888);
    const size_t rowSize = inside.width * kPixelSize;
    for (int64_t row = 0; row < inside.height; ++row) {
      // The offset is computed in 64 bits, since inside has 64-bit members. Source rows are
      // imageWidth pixels apart, target rows only as wide as the part.
      std::memcpy(target + row * rowSize,
                  image + ((inside.y + row) * imageWidth + inside.x) * kPixelSize, rowSize);
    }
    return true;
  };
  // The image is already decoded as packed RGBA, so the divisor is 1 and one pixel of the
  // rectangle is one of output; sampleSize is only checked.
  const ClipRequest request{
      bounds, {x, y, width, height}, 1, rgbaLayout(config), ColorType::Rgba8888};
  return report(decodeClipped(request, pixels, copyRows), "NxDoDecodeRegionStdEx", 910);
}

}  // namespace nalvo::api
