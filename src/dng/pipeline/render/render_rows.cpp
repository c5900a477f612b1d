// The vector loops of the renderer.
#include "dng/pipeline/render/render_rows.h"

#include <array>
#include <limits>

#undef HWY_TARGET_INCLUDE
// Runs the renderer's pixel loops on Highway vectors. foreach_target.h includes this file again
// for each instruction set by the path given here, so the path must change if the file moves. The
// row functions are compiled in a namespace per target; the functions at the end, compiled once,
// choose the version for the processor at run time. The renderer often passes one array as both
// source and destination, so each of those loops loads its pixels before it stores any.
#define HWY_TARGET_INCLUDE "dng/pipeline/render/render_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "dng/base/float_lanes-inl.h"

// Code from here to HWY_AFTER_NAMESPACE is compiled for the current target. Lambdas may not
// inherit that setting, so each one that uses vectors carries HWY_ATTR.
HWY_BEFORE_NAMESPACE();
namespace nalvo::dng::HWY_NAMESPACE {

// Multiplies pixels of kIn channels, each clipped at its ceiling, into pixels of kOut.
template <size_t kIn, size_t kOut>
void transformPixels(const float* source, float* destination, size_t count,
                     const NalvoDngVector& ceilings, const NalvoDngMatrix& matrix) {
  // The doubles are converted once, outside the loop. An infinite ceiling stays infinite as a
  // float and so clips nothing.
  std::array<float, kIn> limits;
  std::array<std::array<float, kIn>, kOut> weights;
  for (size_t in = 0; in < kIn; ++in) {
    limits[in] = static_cast<float>(ceilings[in]);
    for (size_t out = 0; out < kOut; ++out) weights[out][in] = static_cast<float>(matrix[out][in]);
  }
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    hn::Vec<decltype(d)> inputs[kIn];
    if constexpr (kIn == 3) {
      hn::LoadInterleaved3(d, source + kIn * i, inputs[0], inputs[1], inputs[2]);
    } else {
      hn::LoadInterleaved4(d, source + kIn * i, inputs[0], inputs[1], inputs[2], inputs[3]);
    }
    // Clipping must come before the channels are mixed. With a camera white of (0.5, 1, 0.7), a
    // saturated (1, 1, 1) becomes that white, which the matrix can map to a neutral.
    for (size_t in = 0; in < kIn; ++in) inputs[in] = hn::Min(inputs[in], hn::Set(d, limits[in]));

    hn::Vec<decltype(d)> outputs[kOut];
    for (size_t out = 0; out < kOut; ++out) {
      auto sum = hn::Mul(hn::Set(d, weights[out][0]), inputs[0]);
      for (size_t in = 1; in < kIn; ++in) {
        sum = hn::Add(sum, hn::Mul(hn::Set(d, weights[out][in]), inputs[in]));
      }
      // Colours outside the destination's gamut are cut to 0 to 1 in each channel.
      outputs[out] = clipLanesToUnit(sum);
    }
    if constexpr (kOut == 3) {
      hn::StoreInterleaved3(outputs[0], outputs[1], outputs[2], d, destination + kOut * i);
    } else {
      hn::StoreU(outputs[0], d, destination + i);
    }
  });
}

void transformRow(const float* source, float* destination, size_t count,
                  const NalvoDngVector& ceilings, const NalvoDngMatrix& matrix, size_t outputs) {
  // A single output is offered for three inputs only. Otherwise the number of ceilings tells how
  // many channels a source pixel has.
  if (outputs == 1) return transformPixels<3, 1>(source, destination, count, ceilings, matrix);
  if (ceilings.count() == 4) {
    return transformPixels<4, 3>(source, destination, count, ceilings, matrix);
  }
  transformPixels<3, 3>(source, destination, count, ceilings, matrix);
}

// Interpolates linearly in a table of evenly spaced samples. It keeps only a pointer to them, so
// the table must outlive it.
class TableLanes {
 public:
  explicit TableLanes(const NalvoDng1dTable& table)
      : samples_(table.samples()), intervals_(static_cast<float>(table.intervals())) {}

  template <typename V>
  HWY_INLINE V interpolate(V x) const {
    const hn::DFromV<V> d;
    // With 4 intervals, x = 0.6 gives position 2.4: index 2, fraction 0.4, and a result of 0.6
    // times entry 2 plus 0.4 times entry 3. Clipping x first keeps the gathers inside the table.
    const V position = hn::Mul(hn::Set(d, intervals_), clipLanesToUnit(x));
    const auto index = hn::ConvertTo(hn::RebindToSigned<decltype(d)>(), position);
    const V fraction = hn::Sub(position, hn::ConvertTo(d, index));
    const V lower = hn::GatherIndex(d, samples_, index);
    // At x = 1 the index equals the number of intervals, so this reads one entry further. It has
    // no weight there, but the table must hold it.
    const V upper = hn::GatherIndex(d, samples_ + 1, index);
    return hn::Add(hn::Mul(hn::Sub(hn::Set(d, 1.0F), fraction), lower), hn::Mul(fraction, upper));
  }

 private:
  const float* samples_;
  float intervals_;
};

void tableRow(const float* source, float* destination, size_t count, const NalvoDng1dTable& table) {
  const TableLanes curve(table);
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    hn::StoreU(curve.interpolate(hn::LoadU(d, source + i)), d, destination + i);
  });
}

// Only the lowest and highest channels go through the curve; the middle one keeps its relative
// place between them, which holds the hue steady. If 0.2 becomes 0.1 and 0.6 becomes 0.7, a middle
// of 0.4 lies halfway and becomes 0.4.
void toneRow(const float* source, float* destination, size_t count, const NalvoDng1dTable& table) {
  const TableLanes curve(table);
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    hn::Vec<decltype(d)> rgb[3];
    hn::LoadInterleaved3(d, source + 3 * i, rgb[0], rgb[1], rgb[2]);
    const auto lesser = hn::Min(rgb[0], rgb[1]);
    const auto greater = hn::Max(rgb[0], rgb[1]);
    const auto low = hn::Min(lesser, rgb[2]);
    const auto high = hn::Max(greater, rgb[2]);
    // For 0.6, 0.2, 0.4 the lesser is 0.2 and the greater 0.6; the smaller of 0.6 and 0.4 is 0.4,
    // which beats 0.2.
    const auto middle = hn::Max(lesser, hn::Min(greater, rgb[2]));

    const auto newLow = curve.interpolate(low);
    const auto newHigh = curve.interpolate(high);
    // For a gray this is 0 / 0, but then no channel takes it.
    const auto rise =
        hn::Div(hn::Mul(hn::Sub(middle, low), hn::Sub(newHigh, newLow)), hn::Sub(high, low));
    const auto newMiddle = hn::Add(newLow, rise);
    for (auto& channel : rgb) {
      // Exact comparison works because high and low are copies of channel values. Channels that
      // tie for an extreme all get its new value.
      channel = hn::IfThenElse(hn::Eq(channel, high), newHigh,
                               hn::IfThenElse(hn::Eq(channel, low), newLow, newMiddle));
    }
    hn::StoreInterleaved3(rgb[0], rgb[1], rgb[2], d, destination + 3 * i);
  });
}

// Keeps the order of the three colour bytes and appends alpha. Four bytes are written for every
// three read, so writing over the source would destroy pixels not yet loaded.
void addAlphaRow(const uint8_t* source, uint8_t* destination, size_t count, uint8_t alpha) {
  forEachVector<uint8_t>(count, [=](auto d, size_t i) HWY_ATTR {
    hn::Vec<decltype(d)> color[3];
    hn::LoadInterleaved3(d, source + 3 * i, color[0], color[1], color[2]);
    hn::StoreInterleaved4(color[0], color[1], color[2], hn::Set(d, alpha), d, destination + 4 * i);
  });
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::dng {
namespace {

// Each export makes a table of the function's versions, from which HWY_DYNAMIC_DISPATCH picks.
HWY_EXPORT(transformRow);
HWY_EXPORT(tableRow);
HWY_EXPORT(toneRow);
HWY_EXPORT(addAlphaRow);

// Lets conversions between RGB spaces share transformRow: a minimum with infinity changes nothing.
NalvoDngVector3 noCeilings() {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  return {kInfinity, kInfinity, kInfinity};
}

}  // namespace

void DoBaselineABCtoRGB(const float* source, float* destination, uint32_t count,
                        const NalvoDngVector& cameraWhite, const NalvoDngMatrix& cameraToRgb) {
  // The vector's fixed size also makes transformRow take the path for three channels; the
  // four-channel function below relies on the same.
  const NalvoDngVector3 ceilings(cameraWhite);
  HWY_DYNAMIC_DISPATCH(transformRow)(source, destination, count, ceilings, cameraToRgb, 3);
}

void DoBaselineABCDtoRGB(const float* source, float* destination, uint32_t count,
                         const NalvoDngVector& cameraWhite, const NalvoDngMatrix& cameraToRgb) {
  const NalvoDngVector4 ceilings(cameraWhite);
  HWY_DYNAMIC_DISPATCH(transformRow)(source, destination, count, ceilings, cameraToRgb, 3);
}

void DoBaselineRGBtoRGB(const float* source, float* destination, uint32_t count,
                        const NalvoDngMatrix& matrix) {
  HWY_DYNAMIC_DISPATCH(transformRow)(source, destination, count, noCeilings(), matrix, 3);
}

// Uses only the first row of the matrix and writes one float per pixel.
void DoBaselineRGBtoGray(const float* source, float* destination, uint32_t count,
                         const NalvoDngMatrix& matrix) {
  HWY_DYNAMIC_DISPATCH(transformRow)(source, destination, count, noCeilings(), matrix, 1);
}

void DoBaseline1DTable(const float* source, float* destination, uint32_t count,
                       const NalvoDng1dTable& table) {
  HWY_DYNAMIC_DISPATCH(tableRow)(source, destination, count, table);
}

void DoBaselineRGBTone(const float* source, float* destination, uint32_t count,
                       const NalvoDng1dTable& table) {
  HWY_DYNAMIC_DISPATCH(toneRow)(source, destination, count, table);
}

// Strides are in bytes and may exceed 3 or 4 times the width. Rows are converted one by one, so
// padding between them is not taken for pixels.
void BgrToBgra(const uint8_t* source, size_t width, size_t height, size_t sourceStride,
               uint8_t* destination, size_t destinationStride, uint8_t alpha) {
  for (size_t row = 0; row < height; ++row) {
    HWY_DYNAMIC_DISPATCH(addAlphaRow)
    (source + row * sourceStride, destination + row * destinationStride, width, alpha);
  }
}

}  // namespace nalvo::dng
#endif
