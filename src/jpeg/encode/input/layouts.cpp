// The table of input layouts and the one rule that places their planes.
#include "jpeg/encode/input/layouts.h"

#include <algorithm>

#include "core/checked.h"
#include "jpeg/encode/input/readers.h"

namespace nalvo::encode {
namespace {

using enum Arrangement;

// clang-format off
constexpr auto kLayouts = std::to_array<InputLayout>({
  // type, arrangement, bytes a pixel, components, luma H and V, separate planes, reader
  {ColorType::Rgb565,      Packed,        2, 3, 2, 2, false, __ruv_jpeg_enc_get_raw_rgb565_data},
  {ColorType::Rgb888,      Packed,        3, 3, 2, 2, false, __ruv_jpeg_enc_get_raw_rgb888_data},
  {ColorType::Argb8888,    Packed,        4, 3, 2, 2, false, nullptr},
  {ColorType::Rgb565Alpha, Packed,        3, 3, 2, 2, false, nullptr},
  {ColorType::Rgba8888,    PackedStrided, 4, 3, 2, 2, false, __ruv_jpeg_enc_get_raw_rgba8888_data},
  {ColorType::Bgra8888,    PackedStrided, 4, 3, 2, 2, false, __ruv_jpeg_enc_get_raw_bgra8888_data},
  {ColorType::Gray,        PackedStrided, 1, 1, 1, 1, false, __ruv_jpeg_enc_get_raw_data},
  {ColorType::I420,        Planar,        0, 3, 2, 2, true,  __ruv_jpeg_enc_get_raw_data},
  {ColorType::YuvH2V1,     Planar,        0, 3, 2, 1, false, __ruv_jpeg_enc_get_raw_data},
  {ColorType::YuvH1V2,     Planar,        0, 3, 1, 2, false, __ruv_jpeg_enc_get_raw_data},
  {ColorType::Yuv444,      Planar,        0, 3, 1, 1, false, __ruv_jpeg_enc_get_raw_data},
  {ColorType::Yuyv,        Yuyv,          0, 3, 2, 1, false, __ruv_jpeg_enc_get_raw_yuyv_data},
  {ColorType::Nv21,        LumaThenCrCb,  0, 3, 2, 2, true,  __ruv_jpeg_enc_get_raw_yuv420_nv21_data},
  {ColorType::Nv12,        LumaThenCbCr,  0, 3, 2, 2, true,  __ruv_jpeg_enc_get_raw_yuv420_nv21_data},
});
// clang-format on

// The planes of a picture as they lie in memory, which may be fewer than its components.
struct Planes {
  // This is 1 to 3 for the arrangements that planesOf handles. placePlanes subtracts 1 from it, so
  // it must not be 0.
  size_t count;
  std::array<int64_t, kMaxComponents> strides;
};

// How many rows of a plane belong to the first `lumaRows` rows of the picture.
int64_t planeRows(const InputLayout& layout, size_t plane, int64_t lumaRows) {
  // Rounding up keeps the chroma of an odd last row: 5 luma rows with a lumaV of 2 have 3 chroma
  // rows.
  return plane == 0 ? lumaRows : ceilDiv(lumaRows, layout.lumaV);
}

Planes planesOf(const InputLayout& layout, const RawInfo& raw) {
  // The width is widened first, so that the products below are computed in 64 bits.
  const int64_t width = raw.width;
  const auto stride = [&](size_t plane, int64_t tight) {
    // A stride of 0 stands for rows without padding.
    return raw.strides[plane] != 0 ? raw.strides[plane] : tight;
  };
  const int64_t chroma = ceilDiv(width, layout.lumaH);
  switch (layout.arrangement) {
    case Packed:
      // Strides in `raw` are ignored here, so the rows must be tight.
      return {1, {width * layout.bytesPerPixel}};
    case PackedStrided:
      // The stride counts pixels here, not bytes: 128 for a four-byte type is 512 bytes.
      return {1, {stride(0, width) * layout.bytesPerPixel}};
    case Planar:
      return {3, {stride(0, width), stride(1, chroma), stride(2, chroma)}};
    case Yuyv:
      // Two pixels share four bytes, and an odd width still fills its last group: 5 pixels take 3
      // groups, or 12 bytes.
      return {1, {4 * chroma}};
    case LumaThenCbCr:
    case LumaThenCrCb:
      return {2, {stride(0, width), stride(1, 2 * chroma)}};
  }
  return {};
}

// A band of a packed type comes with `pixels` at its own first row; all others with the picture's.
std::array<const uint8_t*, kMaxComponents> firstRowOfPlanes(const RawInfo& raw,
                                                            const InputLayout& layout,
                                                            const Planes& planes) {
  if (layout.bytesPerPixel != 0) return {raw.pixels};
  // Later planes begin after all rows of the picture, so a band needs the full height. Its own
  // height would place the chroma planes inside the luma.
  const int64_t height = raw.isBand != 0 ? raw.fullHeight : raw.height;
  const int64_t firstRow = raw.isBand != 0 ? raw.firstRow : 0;
  std::array<const uint8_t*, kMaxComponents> rows{};
  int64_t planeOffset = 0;
  for (size_t plane = 0; plane < planes.count; ++plane) {
    // With `pixels` set, the planes lie back to back in one buffer. Otherwise each has its own
    // pointer, and planeOffset plays no part.
    const uint8_t* start = raw.pixels != nullptr ? raw.pixels + planeOffset : raw.planes[plane];
    // For tight I420 of 640 x 480 and a band from row 16, Cb begins at 307200 + 320 * 8 = 309760.
    rows[plane] = start + planes.strides[plane] * planeRows(layout, plane, firstRow);
    planeOffset += planes.strides[plane] * planeRows(layout, plane, height);
  }
  return rows;
}

}  // namespace

const InputLayout* findLayout(int32_t colorType) {
  const auto* found =
      std::ranges::find(kLayouts, static_cast<ColorType>(colorType), &InputLayout::type);
  return found != kLayouts.end() ? found : nullptr;
}

RawInfo describePicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType) {
  // The zeroed fields mean tight strides, no separate planes and no band.
  RawInfo raw{};
  raw.width = width;
  raw.height = height;
  raw.pixels = const_cast<uint8_t*>(pixels);
  raw.colorType = colorType;
  return raw;
}

bool hasPixels(const RawInfo& raw) {
  if (raw.pixels != nullptr) return true;
  if (raw.planes[0] == nullptr || raw.planes[1] == nullptr) return false;
  const InputLayout* layout = findLayout(raw.colorType);
  if (layout == nullptr) return true;  // nothing will be read: the color type is refused later
  // Two-plane layouts do without a third pointer, but Planar needs it.
  return layout->takesSeparatePlanes && (layout->arrangement != Planar || raw.planes[2] != nullptr);
}

EncSource placePlanes(const RawInfo& raw, const InputLayout& layout) {
  const Planes planes = planesOf(layout, raw);
  EncSource source{};
  for (size_t component = 0; component < kMaxComponents; ++component) {
    // A component without a plane of its own takes the stride of the last plane: with interleaved
    // chroma Cr shares that of Cb, and with Yuyv all three share one.
    source.strides[component] = planes.strides[std::min(component, planes.count - 1)];
  }
  // The strides hold even without pixels; the positions then stay null.
  if (!hasPixels(raw)) return source;

  source.positions = firstRowOfPlanes(raw, layout, planes);
  const uint8_t* const luma = source.positions[0];
  const uint8_t* const pairs = source.positions[1];
  // Each group of four bytes is Y, Cb, Y, Cr, which puts the first Cb at 1 and the first Cr at 3.
  if (layout.arrangement == Yuyv) source.positions = {luma, luma + 1, luma + 3};
  if (layout.arrangement == LumaThenCbCr) source.positions = {luma, pairs, pairs + 1};
  if (layout.arrangement == LumaThenCrCb) source.positions = {luma, pairs + 1, pairs};
  return source;
}

RawInfo describeBand(const RawInfo& picture, const InputLayout& layout, int32_t firstRow,
                     int32_t rows) {
  RawInfo band = picture;
  band.height = rows;
  band.isBand = 1;
  band.continuesBand = firstRow > 0;
  // The comparison uses the picture's height, as band.height now holds just the rows of this band.
  band.moreBands = firstRow + rows < picture.height;
  band.fullHeight = picture.height;
  band.firstRow = firstRow;
  band.optimalHuffman = 0;  // the tables are the whole picture's, and are made before the bands
  band.error = NALVO_ENCODE_OK;
  if (layout.bytesPerPixel != 0) {
    // Only packed pixels move on to the band's first row. The other layouts keep the picture's
    // start, and firstRowOfPlanes steps forward by firstRow; doing both would skip the rows twice.
    band.pixels += firstRow * planesOf(layout, picture).strides[0];
  }
  return band;
}

}  // namespace nalvo::encode
