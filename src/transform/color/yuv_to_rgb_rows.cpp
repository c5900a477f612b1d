// YUV to RGB in 16-bit lanes, exact although the sums need 20 bits.
//
// Each lane holds one chroma sample and serves an even and an odd pixel of up to two rows.
#include "transform/color/yuv_to_rgb_rows.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/color/yuv_to_rgb_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "simd/byte_pairs-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::transform::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace simd::HWY_NAMESPACE;

constexpr hn::ScalableTag<int16_t> kWords;
constexpr hn::Repartition<uint8_t, decltype(kWords)> kBytes;
constexpr hn::Rebind<uint8_t, decltype(kWords)> kSamples;
using Words = hn::Vec<decltype(kWords)>;
using Bytes = hn::Vec<decltype(kBytes)>;

constexpr int kStepPixels = hn::MaxLanes(kBytes);

// A Q10 product as whole levels plus a remainder in 1/128 levels, rounded down. The luma factor is
// a multiple of 8, so the three bits that a chroma term loses can never carry into a sum.
struct Term {
  Words whole;
  Words remainder;
};
constexpr int kRemainderBits = 7;

// A Q10 coefficient split the same way: 1024 * whole + 8 * remainder + dropped.
struct Factor {
  explicit Factor(int coefficient) : Factor(coefficient, (coefficient + 512) >> 10) {}

  Words whole;
  Words remainder;
  Words dropped;

 private:
  Factor(int coefficient, int levels)
      : whole(hn::Set(kWords, static_cast<int16_t>(levels))),
        remainder(hn::Set(kWords, static_cast<int16_t>((coefficient - 1024 * levels) >> 3))),
        dropped(hn::Set(kWords, static_cast<int16_t>(coefficient & 7))) {}
};

HWY_INLINE Term product(const Factor& factor, Words value) {
  return {factor.whole * value,
          factor.remainder * value + hn::ShiftRight<3>(factor.dropped * value)};
}

HWY_INLINE Term sumOfProducts(const Factor& f, Words u, const Factor& g, Words v) {
  return {f.whole * u + g.whole * v,
          f.remainder * u + g.remainder * v + hn::ShiftRight<3>(f.dropped * u + g.dropped * v)};
}

template <Rounding kRounding>
class StepConverter {
 public:
  explicit StepConverter(const YuvToRgb& format)
      : chromaOrder_(format.chroma),
        pixelOrder_(format.pixels),
        redFromV_(format.matrix.redFromV),
        greenFromU_(format.matrix.greenFromU),
        greenFromV_(format.matrix.greenFromV),
        blueFromU_(format.matrix.blueFromU) {}

  // Converts the kStepPixels pixels from `column` on.
  HWY_INLINE void convert(const YuvRowPair& rows, ptrdiff_t column) const {
    const ChromaTerms chroma = chromaTerms(rows, column);
    const ptrdiff_t outOffset = column * bytesPerPixel(pixelOrder_);
    convertRow(rows.luma[0] + column, chroma, rows.out[0] + outOffset);
    if (rows.luma[1] != nullptr) convertRow(rows.luma[1] + column, chroma, rows.out[1] + outOffset);
  }

 private:
  struct ChromaTerms {
    Term red;
    Term green;
    Term blue;
  };

  static HWY_INLINE Term rounded(const Term& term) {
    if constexpr (kRounding == Rounding::SumDown) return term;
    const Words half = hn::Set(kWords, 1 << (kRemainderBits - 1));
    return {term.whole + hn::ShiftRight<kRemainderBits>(term.remainder + half), hn::Zero(kWords)};
  }

  static HWY_INLINE Term lumaTerm(Words samples) {
    const Words luma = samples - hn::Set(kWords, kVideoBlack);
    return rounded({luma, luma * hn::Set(kWords, (kLumaFactor - 1024) / 8)});
  }

  static HWY_INLINE Words level(const Term& luma, const Term& chroma) {
    Words sum = luma.whole + chroma.whole;
    if constexpr (kRounding == Rounding::SumDown) {
      sum += hn::ShiftRight<kRemainderBits>(luma.remainder + chroma.remainder);
    }
    return sum;
  }

  static HWY_INLINE Bytes channel(const Term& evenLuma, const Term& oddLuma, const Term& chroma) {
    return joinSaturatedBytes(level(evenLuma, chroma), level(oddLuma, chroma));
  }

  HWY_INLINE ChromaTerms chromaTerms(const YuvRowPair& rows, ptrdiff_t column) const {
    Words u;
    Words v;
    if (chromaOrder_ == ChromaOrder::Planes) {
      u = hn::PromoteTo(kWords, hn::LoadU(kSamples, rows.chroma[0] + column / 2));
      v = hn::PromoteTo(kWords, hn::LoadU(kSamples, rows.chroma[1] + column / 2));
    } else {
      const Bytes pairs = hn::LoadU(kBytes, rows.chroma[0] + column);
      u = chromaOrder_ == ChromaOrder::UV ? evenBytes(pairs) : oddBytes(pairs);
      v = chromaOrder_ == ChromaOrder::UV ? oddBytes(pairs) : evenBytes(pairs);
    }
    u -= hn::Set(kWords, kNeutralChroma);
    v -= hn::Set(kWords, kNeutralChroma);
    return {rounded(product(redFromV_, v)), rounded(sumOfProducts(greenFromU_, u, greenFromV_, v)),
            rounded(product(blueFromU_, u))};
  }

  HWY_INLINE void convertRow(const uint8_t* luma, const ChromaTerms& chroma, uint8_t* out) const {
    const Bytes samples = hn::LoadU(kBytes, luma);
    const Term even = lumaTerm(evenBytes(samples));
    const Term odd = lumaTerm(oddBytes(samples));
    const Bytes red = channel(even, odd, chroma.red);
    const Bytes green = channel(even, odd, chroma.green);
    const Bytes blue = channel(even, odd, chroma.blue);
    const Bytes opaque = hn::Set(kBytes, 255);
    switch (pixelOrder_) {
      case PixelOrder::Rgba:
        return hn::StoreInterleaved4(red, green, blue, opaque, kBytes, out);
      case PixelOrder::Bgra:
        return hn::StoreInterleaved4(blue, green, red, opaque, kBytes, out);
      case PixelOrder::Rgb:
        return hn::StoreInterleaved3(red, green, blue, kBytes, out);
    }
  }

  ChromaOrder chromaOrder_;
  PixelOrder pixelOrder_;
  Factor redFromV_;
  Factor greenFromU_;
  Factor greenFromV_;
  Factor blueFromU_;
};

// The last pixels go through padded copies, so nothing past the rows is read or written.
template <Rounding kRounding>
void convertRest(const YuvToRgb& format, const YuvRowPair& rows, ptrdiff_t column, int pixels) {
  uint8_t luma[2][kStepPixels] = {};
  uint8_t chroma[2][kStepPixels] = {};
  uint8_t out[2][4 * kStepPixels];
  const int rowCount = rows.luma[1] != nullptr ? 2 : 1;
  const ptrdiff_t samples = chromaExtent(pixels);
  const ptrdiff_t pixelBytes = bytesPerPixel(format.pixels);
  for (int i = 0; i < rowCount; ++i) std::memcpy(luma[i], rows.luma[i] + column, pixels);
  if (format.chroma == ChromaOrder::Planes) {
    for (int i = 0; i < 2; ++i) std::memcpy(chroma[i], rows.chroma[i] + column / 2, samples);
  } else {
    std::memcpy(chroma[0], rows.chroma[0] + column, 2 * samples);
  }
  StepConverter<kRounding>(format).convert(
      {{luma[0], luma[1]}, {chroma[0], chroma[1]}, {out[0], out[1]}}, 0);
  for (int i = 0; i < rowCount; ++i) {
    std::memcpy(rows.out[i] + column * pixelBytes, out[i], pixels * pixelBytes);
  }
}

template <Rounding kRounding>
void convertPair(const YuvToRgb& format, const YuvRowPair rows, int width) {
  const StepConverter<kRounding> converter(format);
  int column = 0;
  for (; column <= width - kStepPixels; column += kStepPixels) converter.convert(rows, column);
  if (column < width) convertRest<kRounding>(format, rows, column, width - column);
}

void convertYuvRowsKernel(const YuvToRgb& format, Rounding rounding, const YuvRowPair& rows,
                          int width) {
  if (rounding == Rounding::SumDown) return convertPair<Rounding::SumDown>(format, rows, width);
  convertPair<Rounding::EachTerm>(format, rows, width);
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(convertYuvRowsKernel);

void convertYuvRows(const YuvToRgb& format, Rounding rounding, const YuvRowPair& rows, int width) {
  HWY_DYNAMIC_DISPATCH(convertYuvRowsKernel)(format, rounding, rows, width);
}

}  // namespace nalvo::transform
#endif
