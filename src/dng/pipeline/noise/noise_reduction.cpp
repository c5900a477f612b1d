// Noise reduction of a finished picture, on its luma and chroma planes.
#include "dng/pipeline/noise/noise_reduction.h"

#include <algorithm>
#include <array>

#include "dng/base/rounding.h"
#include "dng/pipeline/noise/bilateral_filter.h"
#include "nalvo/transform/color.h"

namespace nalvo::dng {
namespace {

// Filters a picture as separate luma and chroma planes and converts it back. Packed pixels and
// three-plane images differ only in their conversions: both fill one buffer arranged as
// Yuv420Layout describes, which filterPlanes then changes in place. The buffer is written to the
// output only if filterPlanes returns true, so cancelling during the filters costs nothing but the
// temporary copy.
constexpr uint8_t kSpikeThreshold = 20;
constexpr double kRangeSigma = 16.0;
constexpr double kSpaceSigma = 32.0;
constexpr double kChromaZero = 128.0;

// A luma plane and, behind it, two chroma planes.
struct Yuv420Layout {
  // chromaStarts is computed from the two chroma sizes, so it must stay declared after them. A 5 x
  // 3 picture has 15 luma bytes and chroma planes of 3 x 2, which start at 15 and 21; the whole
  // takes 27 bytes.
  Yuv420Layout(size_t width, size_t height)
      : chromaWidth((width + 1) / 2),
        chromaHeight((height + 1) / 2),
        chromaStarts{width * height, width * height + chromaWidth * chromaHeight} {}

  size_t size() const { return chromaStarts[1] + chromaWidth * chromaHeight; }
  // The four pixels of a 2 x 2 block share an index, relative to the start of either chroma plane.
  // In a picture 5 wide, row 2 and column 3 give 1 * 3 + 1 = 4.
  size_t chromaIndexOf(size_t row, size_t col) const { return row / 2 * chromaWidth + col / 2; }

  size_t chromaWidth;
  size_t chromaHeight;
  std::array<size_t, 2> chromaStarts;
};

uint8_t roundedByte(double value) { return saturate<uint8_t>(value + 0.5); }

// The weights add up to 1, so a grey keeps its value; pure red, 76.245, gives 76.
uint8_t lumaOf(const uint8_t* rgb) {
  return roundedByte(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]);
}

// Both conversions need this before they touch a sample, as they read or write three bytes per
// pixel without further checks.
void requireRgbArea(const NalvoDngImage& image, const NalvoDngRect& area) {
  if (image.planes() != 3 || image.pixelType() != PixelType::Uint8 ||
      !image.bounds().contains(area)) {
    Throw_dng_error(DngErrorCode::Unknown);
  }
}

}  // namespace

bool NalvoDngNoiseReduction::filterPlanes(const StageContext& context, uint8_t* yuv, int32_t width,
                                          int32_t height) const {
  using Filter = NalvoDngBilateralFilter;
  constexpr ElementType kBytes = ElementType::Uint8;
  const Yuv420Layout layout(width, height);
  const auto chromaWidth = static_cast<int32_t>(layout.chromaWidth);
  const auto chromaHeight = static_cast<int32_t>(layout.chromaHeight);

  if (context.isCancelled()) return false;
  Filter::removeSpike(yuv, width, height, kBytes, yuv, kSpikeThreshold);
  for (const size_t start : layout.chromaStarts) {
    uint8_t* plane = yuv + start;
    if (context.isCancelled()) return false;
    Filter::removeSpike(plane, chromaWidth, chromaHeight, kBytes, plane, kSpikeThreshold);
    // A count of 0 or less leaves the chroma with its spikes removed but not blurred. Cancelling
    // between passes leaves the plane half done, which the final check reports so that the callers
    // drop the buffer.
    for (int32_t pass = 0; pass < count_ && !context.isCancelled(); ++pass) {
      Filter::bilateralFilter(plane, chromaWidth, chromaHeight, kBytes, plane, kRangeSigma,
                              kSpaceSigma);
    }
  }
  return !context.isCancelled();
}

void NalvoDngNoiseReduction::doNoiseReductionBiLateralFilter(const StageContext& context,
                                                             const uint8_t* input, uint8_t* output,
                                                             int32_t width, int32_t height) const {
  // Has to come before the layout, where a negative size would turn into a huge unsigned one.
  if (width < 1 || height < 1) return;
  std::vector<uint8_t> yuv(Yuv420Layout(width, height).size());
  // The planes written here must lie as Yuv420Layout expects, with chroma sizes rounded up. Which
  // chroma plane comes first does not matter, since filterPlanes treats both alike.
  rgba8888_to_yuv420(width, height, input, yuv.data());
  if (filterPlanes(context, yuv.data(), width, height)) {
    yuv420_to_rgba8888(width, height, yuv.data(), output);
  }
}

void NalvoDngNoiseReduction::doNoiseReductionBiLateralFilter(const StageContext& context,
                                                             const uint8_t* input, uint8_t* output,
                                                             const NalvoDngRect& rect) const {
  // Only the size of the rectangle counts; both pointers must already be at its first pixel.
  doNoiseReductionBiLateralFilter(context, input, output, static_cast<int32_t>(rect.width()),
                                  static_cast<int32_t>(rect.height()));
}

void NalvoDngNoiseReduction::doNoiseReductionBiLateralFilter(const StageContext& context,
                                                             const NalvoDngImage& input,
                                                             NalvoDngImage& output) const {
  // The input's bounds set the area, so the output must contain them.
  doNoiseReductionBiLateralFilter(context, input, output, input.bounds());
}

void NalvoDngNoiseReduction::doNoiseReductionBiLateralFilter(const StageContext& context,
                                                             const NalvoDngImage& input,
                                                             NalvoDngImage& output,
                                                             const NalvoDngRect& area) const {
  if (area.isEmpty()) return;
  std::vector<uint8_t> yuv(Yuv420Layout(area.width(), area.height()).size());
  Bitmap2Yuv420p(input, area, yuv.data());
  // An output of the wrong kind or size is noticed only in Yuv420p2Bitmap, after the filters have
  // run but before any pixel is written.
  if (filterPlanes(context, yuv.data(), area.right - area.left, area.bottom - area.top)) {
    Yuv420p2Bitmap(yuv.data(), output, area);
  }
}

void Bitmap2Yuv420p(const NalvoDngImage& image, const NalvoDngRect& area, uint8_t* yuv) {
  requireRgbArea(image, area);
  const Yuv420Layout layout(area.width(), area.height());
  // A block that passes the area's edge counts its last row or column twice.
  const auto pixelAt = [&](uint32_t row, uint32_t col) {
    return image.at<uint8_t>(area.top + std::min(row, area.height() - 1),
                             area.left + std::min(col, area.width() - 1));
  };
  const auto blockChroma = [&](uint32_t row, uint32_t col, int channel, double scale) {
    // Starting at half the divisor rounds the mean: 128, 128, 129 and 129 add up to 516 and give
    // 129, where 514 / 4 would give 128.
    int sum = 2;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint8_t* rgb = pixelAt(row + i / 2, col + i % 2);
      // Saturation matters at the extremes: pure red has luma 76, and (255 - 76) * 0.713 + 128 =
      // 255.6 would round to 256.
      sum += roundedByte((rgb[channel] - lumaOf(rgb)) * scale + kChromaZero);
    }
    return static_cast<uint8_t>(sum / 4);
  };
  for (uint32_t row = 0; row < area.height(); ++row) {
    for (uint32_t col = 0; col < area.width(); ++col) {
      yuv[size_t{row} * area.width() + col] = lumaOf(pixelAt(row, col));
      // Chroma is written once per block, from its upper left pixel.
      if (row % 2 != 0 || col % 2 != 0) continue;
      uint8_t* chroma = yuv + layout.chromaIndexOf(row, col);
      // The plane of red differences comes first and that of blue differences second;
      // Yuv420p2Bitmap relies on the same order.
      chroma[layout.chromaStarts[0]] = blockChroma(row, col, 0, 0.713);
      chroma[layout.chromaStarts[1]] = blockChroma(row, col, 2, 0.564);
    }
  }
}

void Yuv420p2Bitmap(const uint8_t* yuv, NalvoDngImage& image, const NalvoDngRect& area) {
  requireRgbArea(image, area);
  const Yuv420Layout layout(area.width(), area.height());
  for (uint32_t row = 0; row < area.height(); ++row) {
    auto* rgb = image.at<uint8_t>(area.top + row, area.left);
    for (uint32_t col = 0; col < area.width(); ++col, rgb += 3) {
      const double luma = yuv[size_t{row} * area.width() + col];
      const uint8_t* chroma = yuv + layout.chromaIndexOf(row, col);
      const double v = chroma[layout.chromaStarts[0]] - kChromaZero;
      const double u = chroma[layout.chromaStarts[1]] - kChromaZero;
      // 1.403 and 1.773 are about 1 / 0.713 and 1 / 0.564, which undoes the scaling of the chroma.
      // Fractions are cut off here: luma 76 with a red difference of 127 gives 254.18, stored as
      // 254.
      rgb[0] = saturate<uint8_t>(luma + 1.403 * v);
      rgb[1] = saturate<uint8_t>(luma - 0.714 * v - 0.344 * u);
      rgb[2] = saturate<uint8_t>(luma + 1.773 * u);
    }
  }
}

}  // namespace nalvo::dng
