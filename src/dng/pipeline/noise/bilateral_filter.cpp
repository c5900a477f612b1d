// The bilateral filter on a coarse grid over position and value, after Paris and Durand, so that a
// sample costs the same whatever the sigmas.
#include "dng/pipeline/noise/bilateral_filter.h"

#include <algorithm>
#include <vector>

#include "dng/base/rounding.h"
#include "dng/pipeline/noise/median.h"

namespace nalvo::dng {
namespace {

// One direction of the grid, which has two empty cells at either end for the blur to spread into.
class GridAxis {
 public:
  // A position between the cells `lower` and `lower + 1`, where `fraction` is the share of the
  // upper one.
  struct Place {
    size_t lower;
    double fraction;
  };

  // An extent of 255 with a sigma of 50 gives 5 + 4 + 1 = 10 cells. A distance of 130 is then
  // added to cell 5, while `placeOf` puts it at 4.6, between cells 4 and 5.
  GridAxis(double extent, double sigma)
      : sigma_(sigma), cells_(saturate<uint32_t>(extent / sigma) + 2 * kPadding + 1) {}

  size_t cells() const { return cells_; }
  size_t nearestCell(double distance) const {
    return saturate<uint32_t>(distance / sigma_ + 0.5) + kPadding;
  }
  Place placeOf(double distance) const {
    const double position = distance / sigma_ + kPadding;
    // Stopping at the last cell but one keeps `lower + 1` inside the grid.
    const size_t lower = std::min<size_t>(saturate<uint32_t>(position), cells_ - 2);
    return {lower, position - static_cast<double>(lower)};
  }

 private:
  static constexpr size_t kPadding = 2;

  double sigma_;
  size_t cells_;
};

// Filters in two phases: the constructor adds the samples to the grid, blurs it and turns sums
// into means, and `slice` then reads one output sample for each input sample. Samples close in
// position but far apart in value land in distant cells, so the blur hardly mixes them and edges
// survive. The plane is held by reference and read again by `slice`, so it must outlive the grid.
class BilateralGrid {
 public:
  // The plane holds doubles.
  BilateralGrid(const NalvoDngImageArray& plane, double rangeSigma, double spaceSigma)
      : plane_(plane),
        least_(plane.getMinValue()),
        down_(plane.height() - 1, spaceSigma),
        across_(plane.width() - 1, spaceSigma),
        value_(plane.getMaxValue() - least_, rangeSigma),
        colStep_(value_.cells()),
        rowStep_(across_.cells() * colStep_),
        cells_(down_.cells() * rowStep_) {
    accumulate();
    std::vector<Cell> scratch(cells_.size());
    // Two passes of 1-2-1 in each direction spread a lone 16 to 1, 4, 6, 4, 1, a standard
    // deviation of one cell and so of one sigma. The second pass also brings the result back into
    // `cells_`.
    for (const size_t step : {rowStep_, colStep_, size_t{1}}) {
      blur(cells_, scratch, step);
      blur(scratch, cells_, step);
    }
    // Cells that no sample reached keep a sum of 0 instead of dividing by zero. The cells read for
    // a sample lie at most one step in each direction from the one it was added to, so the blur
    // has given them weight.
    for (Cell& cell : cells_) cell.sum /= cell.weight != 0.0 ? cell.weight : 1.0;
  }

  void slice(uint8_t* output) const {
    std::vector<GridAxis::Place> columns(plane_.width());
    // Column places are the same for every row, so they are worked out once.
    for (int32_t col = 0; col < plane_.width(); ++col) columns[col] = across_.placeOf(col);
    const auto* sample = plane_.data<double>();
    for (int32_t row = 0; row < plane_.height(); ++row) {
      const GridAxis::Place y = down_.placeOf(row);
      for (const GridAxis::Place& x : columns) {
        *output++ = saturate<uint8_t>(interpolate(y, x, value_.placeOf(*sample++ - least_)) + 0.5);
      }
    }
  }

 private:
  struct Cell {
    double sum = 0.0;
    double weight = 0.0;
  };

  void accumulate() {
    const auto* sample = plane_.data<double>();
    for (int32_t row = 0; row < plane_.height(); ++row) {
      Cell* cells = &cells_[down_.nearestCell(row) * rowStep_];
      for (int32_t col = 0; col < plane_.width(); ++col, ++sample) {
        Cell& cell =
            cells[across_.nearestCell(col) * colStep_ + value_.nearestCell(*sample - least_)];
        // Sum and weight are blurred alike and divided only afterwards, so a cell's mean counts
        // each sample equally, however unevenly the cells are filled.
        cell.sum += *sample;
        cell.weight += 1.0;
      }
    }
  }

  // The outermost cells stay empty.
  void blur(const std::vector<Cell>& from, std::vector<Cell>& to, size_t step) const {
    // Starting at 1 and ending one short keeps `i - step` and `i + step` from leaving the grid or
    // running into the neighbouring row of cells.
    for (size_t y = 1; y + 1 < down_.cells(); ++y) {
      for (size_t x = 1; x + 1 < across_.cells(); ++x) {
        for (size_t z = 1; z + 1 < value_.cells(); ++z) {
          const size_t i = y * rowStep_ + x * colStep_ + z;
          to[i] = {(from[i - step].sum + 2.0 * from[i].sum + from[i + step].sum) / 4.0,
                   (from[i - step].weight + 2.0 * from[i].weight + from[i + step].weight) / 4.0};
        }
      }
    }
  }

  // Blends the eight cells around a position, first along value, then across, then down. It reads
  // `sum` alone, which is a mean by now.
  double interpolate(GridAxis::Place y, GridAxis::Place x, GridAxis::Place z) const {
    const auto mix = [](double a, double b, double share) { return (1.0 - share) * a + share * b; };
    const auto alongValue = [&](const Cell* at) { return mix(at[0].sum, at[1].sum, z.fraction); };
    const auto alongRow = [&](const Cell* at) {
      return mix(alongValue(at), alongValue(at + colStep_), x.fraction);
    };
    const Cell* corner = &cells_[y.lower * rowStep_ + x.lower * colStep_ + z.lower];
    return mix(alongRow(corner), alongRow(corner + rowStep_), y.fraction);
  }

  const NalvoDngImageArray& plane_;
  // Initialization follows this order of declaration: `value_` needs `least_`, the steps need the
  // axes, and `cells_` needs `rowStep_`.
  double least_;
  GridAxis down_;
  GridAxis across_;
  GridAxis value_;
  size_t colStep_;
  size_t rowStep_;
  std::vector<Cell> cells_;
};

}  // namespace

void NalvoDngBilateralFilter::removeSpike(const void* buffer, int32_t width, int32_t height,
                                          ElementType type, uint8_t* output, uint8_t threshold) {
  if (type != ElementType::Uint8) {
    // Other types are first converted into `output`, so the median then reads and writes the same
    // buffer.
    NalvoDngImageArray::getByteImageArray(buffer, width, height, type)
        .convertBufferFromByte(output, ElementType::Uint8);
    buffer = output;
  }
  MedianFilterSquare5x5(static_cast<const uint8_t*>(buffer), width, height, threshold, output);
}

NalvoDngImageArray NalvoDngBilateralFilter::removeSpike(const NalvoDngImageArray& plane,
                                                        uint8_t threshold) {
  NalvoDngImageArray result(plane.width(), plane.height(), ElementType::Uint8);
  removeSpike(plane.data(), plane.width(), plane.height(), plane.type(), result.data<uint8_t>(),
              threshold);
  return result;
}

void NalvoDngBilateralFilter::medianFilter(const void* buffer, int32_t width, int32_t height,
                                           ElementType type, uint8_t* output) {
  removeSpike(buffer, width, height, type, output, kAlwaysMedian);
}

NalvoDngImageArray NalvoDngBilateralFilter::medianFilter(const NalvoDngImageArray& plane) {
  return removeSpike(plane, kAlwaysMedian);
}

void NalvoDngBilateralFilter::bilateralFilter(const void* buffer, int32_t width, int32_t height,
                                              ElementType type, uint8_t* output, double rangeSigma,
                                              double spaceSigma) {
  const auto plane = NalvoDngImageArray::getDoubleImageArray(buffer, width, height, type);
  // The sigma for value is in the units of the converted samples, the one for space in pixels.
  // Results are rounded and saturated to 8 bits whatever the input type.
  BilateralGrid(plane, rangeSigma, spaceSigma).slice(output);
}

NalvoDngImageArray NalvoDngBilateralFilter::bilateralFilter(const NalvoDngImageArray& plane,
                                                            double rangeSigma, double spaceSigma) {
  NalvoDngImageArray result(plane.width(), plane.height(), ElementType::Uint8);
  bilateralFilter(plane.data(), plane.width(), plane.height(), plane.type(), result.data<uint8_t>(),
                  rangeSigma, spaceSigma);
  return result;
}

}  // namespace nalvo::dng
