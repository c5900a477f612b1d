// YUV to RGB in 16-bit lanes, exact although the sums need 20 bits.
//
// Each lane holds one chroma sample and serves an even and an odd pixel of up to two rows.
#include "transform/color/yuv_to_rgb_rows.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
// Must name this very file: foreach_target.h includes it again for each further SIMD target, and
// the code between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is compiled once for each.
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
// Fills the same vector with twice as many lanes, while kSamples keeps the lane count of kWords in
// a vector of half the size. With 128-bit vectors that is 16 bytes against 8 words and 8 samples.
constexpr hn::Repartition<uint8_t, decltype(kWords)> kBytes;
constexpr hn::Rebind<uint8_t, decltype(kWords)> kSamples;
using Words = hn::Vec<decltype(kWords)>;
using Bytes = hn::Vec<decltype(kBytes)>;

// There are two bytes to each word lane, so a step is an even number of pixels and column / 2 is
// exact wherever a step begins.
constexpr int kStepPixels = hn::MaxLanes(kBytes);

HWY_INLINE Words splat(int value) { return hn::Set(kWords, static_cast<int16_t>(value)); }

// A Q10 product as whole levels plus a remainder in 1/128 levels, rounded down. The luma factor is
// a multiple of 8, so the three bits that a chroma term loses can never carry into a sum.
struct Term {
  Words whole;
  Words remainder;
};
// A Q10 product has 10 fraction bits. Dropping the lowest three leaves these 7.
constexpr int kRemainderBits = 7;

// A Q10 coefficient split the same way: 1024 * whole + 8 * remainder + dropped.
struct Factor {
  // Rounding to the nearest level keeps the remainder in -64..63, so with values in -128..127 even
  // two remainder products fit in 16 bits. For 1634 the parts are 2, -52 and 2: 2048 - 416 + 2.
  // Negative coefficients work too, as the shift rounds down and dropped stays in 0..7.
  explicit Factor(int coefficient) : Factor(coefficient, (coefficient + 512) >> 10) {}

  Words whole;
  Words remainder;
  Words dropped;

 private:
  Factor(int coefficient, int levels)
      : whole(splat(levels)),
        remainder(splat((coefficient - 1024 * levels) >> 3)),
        dropped(splat(coefficient & 7)) {}
};

// With coefficient 1634 and value 100 this gives 200 whole levels and a remainder of -5200 + 25 =
// -5175. Together that is 20425/128, or 159.57 levels, the same as 163400/1024.
HWY_INLINE Term product(const Factor& factor, Words value) {
  return {factor.whole * value,
          factor.remainder * value + hn::ShiftRight<3>(factor.dropped * value)};
}

// The dropped parts are added before the shift. Shifted one by one, two parts of 4 would each
// become 0 and lose the carry that their sum of 8 gives.
HWY_INLINE Term sumOfProducts(const Factor& f, Words u, const Factor& g, Words v) {
  return {f.whole * u + g.whole * v,
          f.remainder * u + g.remainder * v + hn::ShiftRight<3>(f.dropped * u + g.dropped * v)};
}

// Each rounding has its own way to the red, green and blue terms of centred chroma, to the term of
// luma, and to the level of the two together.
template <Rounding kRounding>
class Arithmetic;

// Keeps the fractions of luma and chroma until they have been added, then rounds down once in
// level.
template <>
class Arithmetic<Rounding::SumDown> {
 public:
  explicit Arithmetic(const YuvMatrix& matrix)
      : redFromV_(matrix.redFromV),
        greenFromU_(matrix.greenFromU),
        greenFromV_(matrix.greenFromV),
        blueFromU_(matrix.blueFromU) {}

  // The order red, green, blue is what convertRow indexes by. Both green products are added, so
  // any subtraction has to come from the sign of the coefficients.
  HWY_INLINE std::array<Term, 3> chroma(Words u, Words v) const {
    return {lifted(product(redFromV_, v)), lifted(sumOfProducts(greenFromU_, u, greenFromV_, v)),
            lifted(product(blueFromU_, u))};
  }

  // In 1/128 levels, and kLumaLift levels too low.
  static HWY_INLINE Words luma(Words samples) {
    constexpr int kFactor = kLumaFactor / 8;
    // If the product wraps in 16 bits, the subtraction wraps it back, as long as the difference
    // itself fits. A sample equal to kVideoBlack gives -16384, which is -128 levels.
    return samples * splat(kFactor) - splat(kVideoBlack * kFactor + (kLumaLift << kRemainderBits));
  }

  static HWY_INLINE Words level(Words luma, const Term& chroma) {
    // The fractions must be added before the shift, or a carry between them would be lost. The
    // result may lie outside 0..255 and is clamped only when the bytes are joined.
    return chroma.whole + hn::ShiftRight<kRemainderBits>(luma + chroma.remainder);
  }

 private:
  // Centring luma on zero leaves room in 16 bits to add any remainder to it.
  static constexpr int kLumaLift = 128;

  // Adds back the levels that luma is short of. It is done on chroma once and so serves the even
  // and odd pixels of both rows.
  static HWY_INLINE Term lifted(const Term& term) {
    return {term.whole + splat(kLumaLift), term.remainder};
  }

  Factor redFromV_;
  Factor greenFromU_;
  Factor greenFromV_;
  Factor blueFromU_;
};

// Rounds luma and each colour's chroma term to whole levels on their own, so level is a plain
// addition.
template <>
class Arithmetic<Rounding::EachTerm> {
 public:
  explicit Arithmetic(const YuvMatrix& matrix)
      : redFromV_(splat(matrix.redFromV)),
        greenFromU_(matrix.greenFromU),
        greenFromV_(matrix.greenFromV),
        blueFromU_(splat(matrix.blueFromU)) {}

  HWY_INLINE std::array<Words, 3> chroma(Words u, Words v) const {
    // Green has two products that are rounded together as one term, so it needs the split form;
    // red and blue have one each and can use the rounding multiply.
    const Term green = sumOfProducts(greenFromU_, u, greenFromV_, v);
    const Words half = splat(1 << (kRemainderBits - 1));
    return {roundedProduct(redFromV_, v),
            green.whole + hn::ShiftRight<kRemainderBits>(green.remainder + half),
            roundedProduct(blueFromU_, u)};
  }

  static HWY_INLINE Words luma(Words samples) {
    return roundedProduct(splat(kLumaFactor), samples - splat(kVideoBlack));
  }

  static HWY_INLINE Words level(Words luma, Words chroma) { return luma + chroma; }

 private:
  // The shift turns the rounding Q15 multiply into a Q10 one.
  static HWY_INLINE Words roundedProduct(Words coefficient, Words value) {
    // MulFixedPoint15 gives (a * b + 16384) >> 15, so with value * 32 the result is (value *
    // coefficient + 512) >> 10. Value 100 and coefficient 1634 give 160, where rounding down gives
    // 159. The value must stay within -1024..1023 to survive the shift.
    return hn::MulFixedPoint15(hn::ShiftLeft<5>(value), coefficient);
  }

  Words redFromV_;
  Factor greenFromU_;
  Factor greenFromV_;
  Words blueFromU_;
};

template <Rounding kRounding, ChromaOrder kChroma, PixelOrder kPixels>
class StepConverter {
 public:
  explicit StepConverter(const YuvMatrix& matrix) : arithmetic_(matrix) {}

  // Converts the kStepPixels pixels from `column` on.
  HWY_INLINE void convert(const YuvRowPair& rows, ptrdiff_t column) const {
    // Worked out once and used for both rows.
    const auto chroma = chromaTerms(rows, column);
    const ptrdiff_t outOffset = column * bytesPerPixel(kPixels);
    convertRow(rows.luma[0] + column, chroma, rows.out[0] + outOffset);
    // A null second luma row means one row only, and out[1] is then not used.
    if (rows.luma[1] != nullptr) convertRow(rows.luma[1] + column, chroma, rows.out[1] + outOffset);
  }

 private:
  HWY_INLINE auto chromaTerms(const YuvRowPair& rows, ptrdiff_t column) const {
    Words u;
    Words v;
    if constexpr (kChroma == ChromaOrder::Planes) {
      u = hn::PromoteTo(kWords, hn::LoadU(kSamples, rows.chroma[0] + column / 2));
      v = hn::PromoteTo(kWords, hn::LoadU(kSamples, rows.chroma[1] + column / 2));
    } else {
      // Pairs take two bytes for two pixels, so they are indexed by the pixel column itself, while
      // separate planes use half of it.
      const Bytes pairs = hn::LoadU(kBytes, rows.chroma[0] + column);
      u = kChroma == ChromaOrder::UV ? evenBytes(pairs) : oddBytes(pairs);
      v = kChroma == ChromaOrder::UV ? oddBytes(pairs) : evenBytes(pairs);
    }
    return arithmetic_.chroma(u - splat(kNeutralChroma), v - splat(kNeutralChroma));
  }

  // Gives both neighbours the same chroma term. ChromaTerm is a Term or plain Words, depending on
  // the rounding.
  template <class ChromaTerm>
  HWY_INLINE Bytes channel(Words evenLuma, Words oddLuma, const ChromaTerm& chroma) const {
    return joinSaturatedBytes(arithmetic_.level(evenLuma, chroma),
                              arithmetic_.level(oddLuma, chroma));
  }

  template <class ChromaTerms>
  HWY_INLINE void convertRow(const uint8_t* luma, const ChromaTerms& chroma, uint8_t* out) const {
    // Loads a full vector whatever the row has left, so the caller must ensure a whole step of
    // input and output.
    const Bytes samples = hn::LoadU(kBytes, luma);
    const Words even = arithmetic_.luma(evenBytes(samples));
    const Words odd = arithmetic_.luma(oddBytes(samples));
    const Bytes red = channel(even, odd, chroma[0]);
    const Bytes green = channel(even, odd, chroma[1]);
    const Bytes blue = channel(even, odd, chroma[2]);
    const Bytes opaque = hn::Set(kBytes, 255);
    switch (kPixels) {
      case PixelOrder::Rgba:
        return hn::StoreInterleaved4(red, green, blue, opaque, kBytes, out);
      case PixelOrder::Bgra:
        return hn::StoreInterleaved4(blue, green, red, opaque, kBytes, out);
      case PixelOrder::Rgb:
        return hn::StoreInterleaved3(red, green, blue, kBytes, out);
    }
  }

  Arithmetic<kRounding> arithmetic_;
};

// The last pixels go through padded copies, so nothing past the rows is read or written.
template <class Step>
void convertRest(const YuvToRgb& format, const YuvRowPair& rows, ptrdiff_t column, int pixels) {
  uint8_t luma[2][kStepPixels] = {};
  uint8_t chroma[2][kStepPixels] = {};
  // Sized for four bytes per pixel, which also covers Rgb. It needs no initial value because the
  // step writes all that is copied back.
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
  // Both rows are always converted here, a missing second one from zeros, but only rowCount rows
  // are copied out.
  Step(format.matrix).convert({{luma[0], luma[1]}, {chroma[0], chroma[1]}, {out[0], out[1]}}, 0);
  for (int i = 0; i < rowCount; ++i) {
    std::memcpy(rows.out[i] + column * pixelBytes, out[i], pixels * pixelBytes);
  }
}

template <class Step>
void convertPair(const YuvToRgb& format, const YuvRowPair rows, int width) {
  const Step step(format.matrix);
  int column = 0;
  // With 16-pixel steps and a width of 21, this runs once and leaves 5 pixels to convertRest. A
  // width below one step makes the bound negative and skips the loop.
  for (; column <= width - kStepPixels; column += kStepPixels) step.convert(rows, column);
  if (column < width) convertRest<Step>(format, rows, column, width - column);
}

// Turns the run-time format into a template instance, so that the inner loop has no format tests.
// All instances of convertPair share one signature, as the deduced return type requires.
template <Rounding kRounding, ChromaOrder kChroma>
auto* loopFor(PixelOrder pixels) {
  using enum PixelOrder;
  if (pixels == Rgba) return convertPair<StepConverter<kRounding, kChroma, Rgba>>;
  if (pixels == Bgra) return convertPair<StepConverter<kRounding, kChroma, Bgra>>;
  return convertPair<StepConverter<kRounding, kChroma, Rgb>>;
}

template <Rounding kRounding>
auto* loopFor(const YuvToRgb& format) {
  using enum ChromaOrder;
  if (format.chroma == UV) return loopFor<kRounding, UV>(format.pixels);
  if (format.chroma == VU) return loopFor<kRounding, VU>(format.pixels);
  return loopFor<kRounding, Planes>(format.pixels);
}

void convertYuvRowsKernel(const YuvToRgb& format, Rounding rounding, const YuvRowPair& rows,
                          int width) {
  // The loop is chosen once per call, before any pixel is touched.
  auto* const loop = rounding == Rounding::SumDown ? loopFor<Rounding::SumDown>(format)
                                                   : loopFor<Rounding::EachTerm>(format);
  loop(format, rows, width);
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

// Builds the table of the per-target kernels, from which HWY_DYNAMIC_DISPATCH picks one that the
// running CPU supports. It belongs under HWY_ONCE so that it is defined a single time.
HWY_EXPORT(convertYuvRowsKernel);

void convertYuvRows(const YuvToRgb& format, Rounding rounding, const YuvRowPair& rows, int width) {
  HWY_DYNAMIC_DISPATCH(convertYuvRowsKernel)(format, rounding, rows, width);
}

}  // namespace nalvo::transform
#endif
