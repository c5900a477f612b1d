// RGBA to YUV in 16-bit lanes. Even and odd pixels are worked apart, and the even ones also give
// the chroma.
#include "transform/color/rgb_to_yuv_rows.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/color/rgb_to_yuv_rows.cpp"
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

struct Pixels {
  Words red;
  Words green;
  Words blue;
};

HWY_INLINE Words splat(int value) { return hn::Set(kWords, static_cast<int16_t>(value)); }

// One row of the matrix. The Q12 weights are split into their top bits and their low four, which
// only the full-range matrix uses. Partial sums may wrap: the total is a Q8 level in 16 bits.
template <bool kHasLowBits>
class Component {
 public:
  explicit Component(const RgbWeights& weights)
      : top_{splat(weights.red >> 4), splat(weights.green >> 4), splat(weights.blue >> 4)},
        low_{splat(weights.red & 15), splat(weights.green & 15), splat(weights.blue & 15)},
        bias_(splat(weights.bias >> 4)) {}

  HWY_INLINE Words of(const Pixels& pixels) const {
    Words sum = dot(top_, pixels) + bias_;
    if constexpr (kHasLowBits) sum += hn::ShiftRight<4>(dot(low_, pixels));
    return oddBytes(sum);  // the top byte of each lane
  }

 private:
  static HWY_INLINE Words dot(const Pixels& a, const Pixels& b) {
    return a.red * b.red + a.green * b.green + a.blue * b.blue;
  }

  Pixels top_;
  Pixels low_;
  Words bias_;
};

template <bool kHasLowBits>
class StepConverter {
 public:
  explicit StepConverter(const RgbToYuv& format)
      : order_(format.chroma), y_(format.matrix.y), u_(format.matrix.u), v_(format.matrix.v) {}

  // Converts the kStepPixels pixels from `column` on.
  HWY_INLINE void convert(const RgbaRow& row, ptrdiff_t column) const {
    Bytes red;
    Bytes green;
    Bytes blue;
    Bytes alpha;
    hn::LoadInterleaved4(kBytes, row.pixels + 4 * column, red, green, blue, alpha);
    const Pixels even{evenBytes(red), evenBytes(green), evenBytes(blue)};
    const Pixels odd{oddBytes(red), oddBytes(green), oddBytes(blue)};
    hn::StoreU(joinBytes(y_.of(even), y_.of(odd)), kBytes, row.luma + column);
    if (row.chroma[0] == nullptr) return;

    const Words u = u_.of(even);
    const Words v = v_.of(even);
    if (order_ == ChromaOrder::Planes) {
      hn::StoreU(hn::DemoteTo(kSamples, u), kSamples, row.chroma[0] + column / 2);
      hn::StoreU(hn::DemoteTo(kSamples, v), kSamples, row.chroma[1] + column / 2);
    } else {
      hn::StoreU(order_ == ChromaOrder::UV ? joinBytes(u, v) : joinBytes(v, u), kBytes,
                 row.chroma[0] + column);
    }
  }

  // The last pixels go through padded copies, so nothing past the rows is read or written.
  void convertRest(const RgbaRow& row, ptrdiff_t column, int count) const {
    uint8_t pixels[4 * kStepPixels] = {};
    uint8_t luma[kStepPixels];
    uint8_t chroma[2][kStepPixels];
    std::memcpy(pixels, row.pixels + 4 * column, size_t{4} * count);
    convert({pixels, luma, {chroma[0], chroma[1]}}, 0);
    std::memcpy(row.luma + column, luma, count);
    if (row.chroma[0] == nullptr) return;
    const size_t samples = chromaExtent(count);
    if (order_ == ChromaOrder::Planes) {
      for (int i = 0; i < 2; ++i) std::memcpy(row.chroma[i] + column / 2, chroma[i], samples);
    } else {
      std::memcpy(row.chroma[0] + column, chroma[0], 2 * samples);
    }
  }

 private:
  ChromaOrder order_;
  Component<kHasLowBits> y_;
  Component<kHasLowBits> u_;
  Component<kHasLowBits> v_;
};

template <bool kHasLowBits>
void convertRow(const RgbToYuv& format, const RgbaRow row, int width) {
  const StepConverter<kHasLowBits> converter(format);
  int column = 0;
  for (; column <= width - kStepPixels; column += kStepPixels) converter.convert(row, column);
  if (column < width) converter.convertRest(row, column, width - column);
}

void convertRgbaRowKernel(const RgbToYuv& format, const RgbaRow& row, int width) {
  if (format.matrix.needsTwelveBits) return convertRow<true>(format, row, width);
  convertRow<false>(format, row, width);
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(convertRgbaRowKernel);

void convertRgbaRow(const RgbToYuv& format, const RgbaRow& row, int width) {
  HWY_DYNAMIC_DISPATCH(convertRgbaRowKernel)(format, row, width);
}

}  // namespace nalvo::transform
#endif
