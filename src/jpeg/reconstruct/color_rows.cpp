// YCbCr and RGB rows to packed pixels: one loop over the source's model and the pixel format.
#include "jpeg/reconstruct/color_rows.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
// Converts rows of samples to pixels a whole vector at a time. Highway includes this file again
// for each instruction set it targets, and packPixels picks the build that suits the running CPU.
// Inside a build, packAny and packModel turn the run-time model and format into template
// arguments, so that the loop in packVectors has no such choices left to make. packRow keeps that
// loop within the caller's buffers by sending the last pixels through local copies. The exported
// converters at the end walk the planes row by row.
#define HWY_TARGET_INCLUDE "jpeg/reconstruct/color_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "simd/block_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace simd::HWY_NAMESPACE;

constexpr hn::ScalableTag<uint8_t> kBytes;
constexpr hn::ScalableTag<uint16_t> kPairs;
constexpr hn::ScalableTag<int16_t> kWords;
// A compile-time constant, since it also sizes the stack buffers in packRow.
constexpr size_t kPixelsPerVector = hn::MaxLanes(kBytes);
using Bytes = hn::Vec<decltype(kBytes)>;
using Words = hn::Vec<decltype(kWords)>;

// Holds either finished bytes or the signed 16-bit amounts that chroma adds to luma.
template <class V>
struct Rgb {
  V red, green, blue;
};

// Pixels are widened as even and odd ones, which is how halved chroma serves them.
struct EvenOdd {
  Words even, odd;
};

// Reads two neighbouring samples as one little-endian 16-bit number. Samples 10 and 20 give
// 0x140A, whose low byte is the even pixel, 10, and whose high byte is the odd one, 20.
HWY_INLINE EvenOdd loadEvenOdd(const uint8_t* samples) {
  const auto pairs = hn::BitCast(kPairs, hn::LoadU(kBytes, samples));
  return {hn::BitCast(kWords, hn::And(pairs, hn::Set(kPairs, 0xFF))),
          hn::BitCast(kWords, hn::ShiftRight<8>(pairs))};
}

// After packing, each 16-byte block holds eight even pixels followed by eight odd ones; the table
// takes them in turn to restore the order 0, 1, 2 and so on.
HWY_INLINE Bytes clampInOrder(Words even, Words odd) {
  alignas(16) static constexpr uint8_t kAlternating[] = {0, 8,  1, 9,  2, 10, 3, 11,
                                                         4, 12, 5, 13, 6, 14, 7, 15};
  return hn::TableLookupBytes(packBytes(kWords, even, odd), hn::LoadDup128(kBytes, kAlternating));
}

// What chroma adds to luma, rounded.
HWY_INLINE Rgb<Words> chromaTerms(Words cb, Words cr) {
  cb -= hn::Set(kWords, ycc::kNeutral);
  cr -= hn::Set(kWords, ycc::kNeutral);
  // Half of 1 << 15, so that the narrowing by 15 bits below rounds to nearest instead of down.
  const auto half = hn::Set(hn::RepartitionToWide<decltype(kWords)>(), 1 << 14);
  // Both products are summed at 32 bits before narrowing, so green is rounded once. With both
  // chroma values 100 above neutral, the sum is -3467800 and the result -106.
  auto green = weightedSum(kWords, cb, ycc::kCbToGreen, cr, ycc::kCrToGreen);
  green = add(green, {half, half});
  // The factor 1.402 does not fit a signed 16-bit number with 15 fraction bits, so it has 14, and
  // chroma is doubled to make up for it. For a cr of 228, 200 * 22971 / 32768 gives 140.
  return {hn::MulFixedPoint15(cr + cr, hn::Set(kWords, ycc::kCrToRed)),
          narrowSaturated<15>(kWords, green),
          hn::MulFixedPoint15(cb + cb, hn::Set(kWords, ycc::kCbToBlue))};
}

template <PixelModel kModel>
HWY_INLINE Rgb<Bytes> loadRgb(const PixelRow& row, size_t x) {
  if constexpr (kModel == PixelModel::Rgb) {
    return {hn::LoadU(kBytes, row.first + x), hn::LoadU(kBytes, row.second + x),
            hn::LoadU(kBytes, row.third + x)};
  } else {
    Rgb<Words> even{}, odd{};
    if constexpr (kModel == PixelModel::YccHalved) {
      // Half a vector of chroma serves a whole vector of pixels. Pixels 2k and 2k + 1 share sample
      // k, so the even and odd terms are the same; x must be even.
      const hn::Half<decltype(kBytes)> half;
      even = odd = chromaTerms(hn::PromoteTo(kWords, hn::LoadU(half, row.second + x / 2)),
                               hn::PromoteTo(kWords, hn::LoadU(half, row.third + x / 2)));
    } else {
      const EvenOdd cb = loadEvenOdd(row.second + x);
      const EvenOdd cr = loadEvenOdd(row.third + x);
      even = chromaTerms(cb.even, cr.even);
      odd = chromaTerms(cb.odd, cr.odd);
    }
    const EvenOdd luma = loadEvenOdd(row.first + x);
    return {clampInOrder(luma.even + even.red, luma.odd + odd.red),
            clampInOrder(luma.even + even.green, luma.odd + odd.green),
            clampInOrder(luma.even + even.blue, luma.odd + odd.blue)};
  }
}

template <PixelFormat kFormat>
HWY_INLINE void storePixels(const Rgb<Bytes>& rgb, uint8_t* out) {
  const Bytes opaque = hn::Set(kBytes, 0xFF);
  if constexpr (kFormat == PixelFormat::Rgba) {
    hn::StoreInterleaved4(rgb.red, rgb.green, rgb.blue, opaque, kBytes, out);
  } else if constexpr (kFormat == PixelFormat::Bgra) {
    hn::StoreInterleaved4(rgb.blue, rgb.green, rgb.red, opaque, kBytes, out);
  } else if constexpr (kFormat == PixelFormat::Argb) {
    hn::StoreInterleaved4(opaque, rgb.red, rgb.green, rgb.blue, kBytes, out);
  } else {
    // The low byte takes the lower three of green's six bits and the top five of blue; the 8-bit
    // shift drops green's upper bits, which go into the high byte. Red 255, green 200 and blue 80
    // give 0x4A and 0xFE, the pixel 0xFE4A.
    const Bytes low = hn::ShiftLeft<5>(hn::ShiftRight<2>(rgb.green)) | hn::ShiftRight<3>(rgb.blue);
    const Bytes high = (rgb.red & hn::Set(kBytes, 0xF8)) | hn::ShiftRight<5>(rgb.green);
    hn::StoreInterleaved2(low, high, kBytes, out);
  }
}

// Works in whole vectors only. Unless count is a multiple of the vector length, it reads and
// writes past count, so the caller must provide the room.
template <PixelModel kModel, PixelFormat kFormat>
HWY_NOINLINE void packVectors(const PixelRow row, size_t count, uint8_t* out) {
  for (size_t x = 0; x < count; x += kPixelsPerVector) {
    storePixels<kFormat>(loadRgb<kModel>(row, x), out + x * bytesOf(kFormat));
  }
}

template <PixelModel kModel, PixelFormat kFormat>
void packRow(const PixelRow& row, size_t count, uint8_t* out) {
  // With 16-pixel vectors, a row of 37 pixels has 32 converted in place and 5 through the copies.
  const size_t rest = count % kPixelsPerVector;
  packVectors<kModel, kFormat>(row, count - rest, out);
  if (rest == 0) return;

  // The last pixels go through copies that are a whole vector long.
  const PixelRow tail = row.after(count - rest);
  // An odd rest still needs the chroma sample of its last, unpaired pixel: 5 pixels use 3 samples.
  // The tail starts at an even pixel, so its pairs match those of the full row.
  const size_t restOfOthers = kModel == PixelModel::YccHalved ? (rest + 1) / 2 : rest;
  // Zeroed so that the vector loads read defined values beyond the copied samples; the pixels made
  // from them are never copied out.
  uint8_t samples[3][kPixelsPerVector] = {};
  uint8_t pixels[kPixelsPerVector * bytesOf(kFormat)];
  std::memcpy(samples[0], tail.first, rest);
  std::memcpy(samples[1], tail.second, restOfOthers);
  std::memcpy(samples[2], tail.third, restOfOthers);
  packVectors<kModel, kFormat>({kModel, samples[0], samples[1], samples[2]}, rest, pixels);
  std::memcpy(out + (count - rest) * bytesOf(kFormat), pixels, rest * bytesOf(kFormat));
}

template <PixelModel kModel>
void packModel(const PixelRow& row, size_t count, PixelFormat format, uint8_t* out) {
  switch (format) {
    case PixelFormat::Rgba:
      return packRow<kModel, PixelFormat::Rgba>(row, count, out);
    case PixelFormat::Bgra:
      return packRow<kModel, PixelFormat::Bgra>(row, count, out);
    case PixelFormat::Argb:
      return packRow<kModel, PixelFormat::Argb>(row, count, out);
    case PixelFormat::Rgb565:
      return packRow<kModel, PixelFormat::Rgb565>(row, count, out);
  }
}

}  // namespace

// This is the function built once per instruction set; each case fixes the model for the whole
// row.
void packAny(const PixelRow& row, size_t count, PixelFormat format, uint8_t* out) {
  switch (row.model) {
    case PixelModel::Rgb:
      return packModel<PixelModel::Rgb>(row, count, format, out);
    case PixelModel::Ycc:
      return packModel<PixelModel::Ycc>(row, count, format, out);
    case PixelModel::YccHalved:
      return packModel<PixelModel::YccHalved>(row, count, format, out);
  }
}

}  // namespace nalvo::jpeg::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::jpeg {

// Builds the table of packAny versions from which the dispatch below chooses.
HWY_EXPORT(packAny);

void packPixels(const PixelRow& row, size_t count, PixelFormat format, uint8_t* out) {
  HWY_DYNAMIC_DISPATCH(packAny)(row, count, format, out);
}

namespace {

template <PixelModel kModel, PixelFormat kFormat>
void convertRows(uint32_t width, ComponentRows planes, uint32_t firstRow, SampleRows out,
                 int32_t rowCount) {
  for (int32_t i = 0; i < rowCount; ++i) {
    // Widened before adding, so a large first row cannot wrap at 32 bits. Only the planes are
    // offset by it; output starts at out[0].
    const size_t row = size_t{firstRow} + i;
    packPixels({kModel, planes[0][row], planes[1][row], planes[2][row]}, width, kFormat, out[i]);
  }
}

}  // namespace

// Goes through the run-time dispatch like the other converters here, so the instruction set used
// is not tied to the name.
void druvj_ycc_rgba_convert_neon(uint32_t width, ComponentRows planes, uint32_t firstRow,
                                 SampleRows out, int32_t rowCount) {
  convertRows<PixelModel::Ycc, PixelFormat::Rgba>(width, planes, firstRow, out, rowCount);
}

void druvj_ycc_bgra_convert_neon(uint32_t width, ComponentRows planes, uint32_t firstRow,
                                 SampleRows out, int32_t rowCount) {
  convertRows<PixelModel::Ycc, PixelFormat::Bgra>(width, planes, firstRow, out, rowCount);
}

void druvj_ycc_argb_convert_neon(uint32_t width, ComponentRows planes, uint32_t firstRow,
                                 SampleRows out, int32_t rowCount) {
  convertRows<PixelModel::Ycc, PixelFormat::Argb>(width, planes, firstRow, out, rowCount);
}

// Chroma is halved across the row only: the chroma planes are indexed with the same row number as
// luma, so they need an entry for each luma row.
void druvj_ycc_rgba_h2_convert_neon(uint32_t width, ComponentRows planes, uint32_t firstRow,
                                    SampleRows out, int32_t rowCount) {
  convertRows<PixelModel::YccHalved, PixelFormat::Rgba>(width, planes, firstRow, out, rowCount);
}

void druvj_ycc_bgra_h2_convert_neon(uint32_t width, ComponentRows planes, uint32_t firstRow,
                                    SampleRows out, int32_t rowCount) {
  convertRows<PixelModel::YccHalved, PixelFormat::Bgra>(width, planes, firstRow, out, rowCount);
}

void ycc_rgb_convert_internal(uint32_t width, const uint8_t* table, ComponentRows planes,
                              uint32_t firstRow, SampleRows out, int32_t rowCount) {
  for (int32_t i = 0; i < rowCount; ++i) {
    const uint8_t* samples = planes[0][size_t{firstRow} + i];
    for (size_t x = 0; x < width; ++x) {
      // The sample is used as the index unchecked, so the table needs 256 entries.
      const uint8_t gray = table[samples[x]];
      const uint8_t pixel[] = {gray, gray, gray, 0xFF};
      std::memcpy(out[i] + x * sizeof(pixel), pixel, sizeof(pixel));
    }
  }
}

}  // namespace nalvo::jpeg
#endif
