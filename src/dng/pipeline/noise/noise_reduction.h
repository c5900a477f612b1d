// The optional noise reduction of a finished picture, and a variant for the raw mosaic.
#pragma once

#include <cstdint>
#include <vector>

#include "dng/base/image.h"
#include "dng/pipeline/color/function_1d.h"
#include "dng/pipeline/demosaic/mosaic_info.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// An input may be its own output. A cancelled decode leaves the output as it was.
class NalvoDngNoiseReduction {
 public:
  // `count` is the number of times that the chroma is smoothed.
  explicit NalvoDngNoiseReduction(int32_t count) : count_(count) {}
  // For the mosaic variant, which otherwise assumes a 2 x 2 Bayer pattern.
  explicit NalvoDngNoiseReduction(const NalvoDngMosaicInfo& mosaic);

  // Removes spikes from luma and chroma, then smooths the chroma. These two take packed RGBA8888
  // pixels, as many as the size or the rectangle holds.
  void doNoiseReductionBiLateralFilter(const StageContext& context, const uint8_t* input,
                                       uint8_t* output, int32_t width, int32_t height) const;
  void doNoiseReductionBiLateralFilter(const StageContext& context, const uint8_t* input,
                                       uint8_t* output, const NalvoDngRect& rect) const;
  // The same for images of three 8-bit planes, or for an area that lies in both.
  void doNoiseReductionBiLateralFilter(const StageContext& context, const NalvoDngImage& input,
                                       NalvoDngImage& output) const;
  void doNoiseReductionBiLateralFilter(const StageContext& context, const NalvoDngImage& input,
                                       NalvoDngImage& output, const NalvoDngRect& area) const;

  // Moves each sample of a 16-bit mosaic toward those neighbours of its colour that resemble it.
  void doNoiseReduction(const StageContext& context, NalvoDngImage& image) const;
  void doNoiseReduction(const StageContext& context, const NalvoDngImage& source,
                        NalvoDngImage& destination) const;
  void doNoiseReduction(const StageContext& context, const NalvoDngImage& source,
                        NalvoDngImage& destination, const NalvoDngRect& area) const;
  // The other samples of a pixel's colour within `reach` rows and columns, as fractions of white.
  void getNeighborPixels(const NalvoDngImage& source, int32_t row, int32_t col, int32_t reach,
                         std::vector<float>& neighbors) const;

 private:
  // False when the decode was cancelled.
  bool filterPlanes(const StageContext& context, uint8_t* yuv, int32_t width, int32_t height) const;

  int32_t count_ = 1;
  PatternSize cfaRepeat_{2, 2};
  CfaPattern cfaPattern_{{{0, 1}, {1, 2}}};
};

// Full-range conversions between an area of an 8-bit RGB image and planes of Y, V and U, the last
// two of half the size, rounded up.
void Bitmap2Yuv420p(const NalvoDngImage& image, const NalvoDngRect& area, uint8_t* yuv);
void Yuv420p2Bitmap(const uint8_t* yuv, NalvoDngImage& image, const NalvoDngRect& area);

// How much noise the eye notices at a brightness: a line that falls from `high` at 0 to `low` at
// `knee`, and from there on one that rises again.
class NalvoDngHVScurve final : public NalvoDng1dFunction {
 public:
  NalvoDngHVScurve(float low, float high, float knee) : low_(low), high_(high), knee_(knee) {}

  double evaluate(double x) const override {
    const double span = high_ - low_;
    return x < knee_ ? -(span / knee_) * x + high_ : span / (1.0 - knee_) * x - span;
  }

 private:
  double low_;
  double high_;
  double knee_;
};

// The weight of a neighbour by its difference: 1 up to `low`, falling to 0 at `high`.
class NalvoDngNLWeightCurve final : public NalvoDng1dFunction {
 public:
  NalvoDngNLWeightCurve(double low, double high) : low_(low), high_(high) {}

  double evaluate(double x) const override {
    if (x <= low_) return 1.0;
    return x >= high_ ? 0.0 : 1.0 - (x - low_) / (high_ - low_);
  }

 private:
  double low_;
  double high_;
};

}  // namespace nalvo::dng
