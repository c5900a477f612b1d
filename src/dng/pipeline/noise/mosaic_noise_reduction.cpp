// Noise reduction of a mosaic before it is demosaiced.
#include <algorithm>
#include <cmath>

#include "dng/base/rounding.h"
#include "dng/pipeline/noise/noise_reduction.h"

namespace nalvo::dng {
namespace {

// Replaces each sample of a 16-bit mosaic by a weighted mean of itself and the samples of its
// colour nearby. For each pixel, getNeighborPixels gathers those samples and filtered() weighs
// them by their distance in value from the centre. Results collect in an image of their own and
// reach the destination after the last row, so work in place still reads unfiltered samples, and a
// cancelled run writes nothing.
constexpr int32_t kNeighborReach = 5;
constexpr double kWhite = kSampleRange<uint16_t>;

// Neighbours that differ by less than the window's mean difference count as noise. Those beyond it
// fade out, the later the more visible noise is at this brightness.
double filtered(float center, const std::vector<float>& neighbors) {
  const NalvoDngHVScurve visibility(0.3F, 0.7F, 0.5F);
  double meanDifference = 0.0;
  for (const float neighbor : neighbors) {
    // Dividing inside the loop keeps an empty list from dividing by zero.
    meanDifference += std::abs(neighbor - center) / static_cast<double>(neighbors.size());
  }
  // For a centre of 0.25 the visibility is 0.5, so a mean difference of 0.01 gives full weight up
  // to 0.01 and none from 0.015; a difference of 0.0125 counts half. If all neighbours equal the
  // centre, both bounds are 0 and each weight is 1.
  const NalvoDngNLWeightCurve likeness(meanDifference,
                                       meanDifference * (1.0 + visibility.evaluate(center)));
  // The centre counts with weight 1, so the divisor is at least 1 and a sample without neighbours
  // keeps its value.
  double sum = center;
  double weights = 1.0;
  for (const float neighbor : neighbors) {
    const double weight = likeness.evaluate(std::abs(neighbor - center));
    sum += weight * neighbor;
    weights += weight;
  }
  return sum / weights;
}

}  // namespace

NalvoDngNoiseReduction::NalvoDngNoiseReduction(const NalvoDngMosaicInfo& mosaic)
    : cfaRepeat_(mosaic.repeat), cfaPattern_(mosaic.pattern) {
  mosaic.requireUsablePattern();
}

void NalvoDngNoiseReduction::getNeighborPixels(const NalvoDngImage& source, int32_t row,
                                               int32_t col, int32_t reach,
                                               std::vector<float>& neighbors) const {
  // The pattern is counted from row 0 and column 0 of the image's coordinates, not from the
  // filtered area. Both repeat sizes are divisors here and must not be 0.
  const auto colorAt = [this](uint32_t y, uint32_t x) {
    return cfaPattern_[y % cfaRepeat_.rows][x % cfaRepeat_.cols];
  };
  // Clipped to the image rather than to the filtered area, so samples outside that area still
  // contribute. At the corner (0, 0) a reach of 5 leaves rows and columns 0 to 5, which hold 8
  // neighbours for a red pixel of a 2 x 2 Bayer pattern.
  const NalvoDngRect window =
      NalvoDngRect{row - reach, col - reach, row + reach + 1, col + reach + 1} & source.bounds();
  neighbors.clear();
  for (int32_t y = window.top; y < window.bottom; ++y) {
    for (int32_t x = window.left; x < window.right; ++x) {
      if ((y == row && x == col) || colorAt(y, x) != colorAt(row, col)) continue;
      neighbors.push_back(static_cast<float>(*source.at<uint16_t>(y, x) / kWhite));
    }
  }
}

void NalvoDngNoiseReduction::doNoiseReduction(const StageContext& context,
                                              NalvoDngImage& image) const {
  doNoiseReduction(context, image, image);
}

void NalvoDngNoiseReduction::doNoiseReduction(const StageContext& context,
                                              const NalvoDngImage& source,
                                              NalvoDngImage& destination) const {
  doNoiseReduction(context, source, destination, source.bounds());
}

void NalvoDngNoiseReduction::doNoiseReduction(const StageContext& context,
                                              const NalvoDngImage& source,
                                              NalvoDngImage& destination,
                                              const NalvoDngRect& area) const {
  if (source.pixelType() != PixelType::Uint16 || !source.bounds().contains(area)) {
    Throw_dng_error(DngErrorCode::Unknown);
  }
  NalvoDngImage result(area, 1, PixelType::Uint16);
  std::vector<float> neighbors;
  for (int32_t row = area.top; row < area.bottom; ++row) {
    if (context.isCancelled()) return;
    for (int32_t col = area.left; col < area.right; ++col) {
      getNeighborPixels(source, row, col, kNeighborReach, neighbors);
      // The filter works on fractions of white; the 0.5 added on the way back makes the truncating
      // conversion round to nearest.
      const auto center = static_cast<float>(*source.at<uint16_t>(row, col) / kWhite);
      *result.at<uint16_t>(row, col) =
          saturate<uint16_t>(filtered(center, neighbors) * kWhite + 0.5);
    }
  }
  destination.putBuffer(result.buffer());
}

}  // namespace nalvo::dng
