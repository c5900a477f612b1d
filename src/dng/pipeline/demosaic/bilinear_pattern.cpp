// Derives the kernels from the pattern alone, so that any pattern works and not only Bayer's.
#include "dng/pipeline/demosaic/bilinear_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace nalvo::dng {
namespace {

using Tap = NalvoDngBilinearKernel::Tap;

// By row, then by column. `mergeTaps` relies on this order for its binary search.
bool inReadingOrder(NalvoDngPoint a, NalvoDngPoint b) {
  return std::tie(a.v, a.h) < std::tie(b.v, b.h);
}

// These layouts shift both rows and columns, by half a cell. They are worked out on a grid of twice
// the resolution, of which every second cell is an output pixel.
bool isDoublyStaggered(CfaLayout layout) { return layout >= CfaLayout::EvenRowsUpColumnsLeft; }

// Moves a mosaic cell to its true place on the finer grid. With `EvenColumnsDown`, cell (1, 0)
// goes to (2, 0) and cell (1, 1) to (3, 1), half a cell lower.
NalvoDngPoint expandedCell(CfaLayout layout, int32_t row, int32_t col) {
  const int32_t oddRow = row % 2;
  const int32_t oddCol = col % 2;
  switch (layout) {
    case CfaLayout::Rectangular:
      return {row, col};
    case CfaLayout::EvenColumnsDown:
      return {2 * row + oddCol, col};
    case CfaLayout::EvenColumnsUp:
      return {2 * row + 1 - oddCol, col};
    case CfaLayout::EvenRowsRight:
      return {row, 2 * col + oddRow};
    case CfaLayout::EvenRowsLeft:
      return {row, 2 * col + 1 - oddRow};
    case CfaLayout::EvenRowsUpColumnsLeft:
      // Rows 0, 1, 2, 3 land on 0, 1, 4, 5 here, and on 0, 3, 4, 7 where they shift down.
      return {2 * row - oddRow, 2 * col - oddCol};
    case CfaLayout::EvenRowsUpColumnsRight:
      return {2 * row - oddRow, 2 * col + oddCol};
    case CfaLayout::EvenRowsDownColumnsLeft:
      return {2 * row + oddRow, 2 * col - oddCol};
    case CfaLayout::EvenRowsDownColumnsRight:
      return {2 * row + oddRow, 2 * col + oddCol};
  }
  Throw_dng_error(DngErrorCode::Unknown);
}

// Where one colour lies on the expanded pattern, which repeats in all directions.
class ColorMap {
 public:
  ColorMap(const NalvoDngMosaicInfo& mosaic, uint32_t plane, NalvoDngPoint expansion)
      : rows_(mosaic.repeat.rows * expansion.v), cols_(mosaic.repeat.cols * expansion.h) {
    for (uint32_t row = 0; row < mosaic.repeat.rows; ++row) {
      for (uint32_t col = 0; col < mosaic.repeat.cols; ++col) {
        const NalvoDngPoint cell = expandedCell(mosaic.layout, row, col);
        // Positions on which no cell lands stay false, so the gaps of a staggered layout never
        // count as samples.
        cells_[cell.v][cell.h] = mosaic.planeOfCell(row, col) == plane;
      }
    }
  }

  bool holds(int32_t row, int32_t col) const { return cells_[wrap(row, rows_)][wrap(col, cols_)]; }
  bool rowHolds(int32_t row) const {
    // Searches the full storage width; what lies beyond `cols_` is false and cannot match.
    const auto& cells = cells_[wrap(row, rows_)];
    return std::find(cells.begin(), cells.end(), true) != cells.end();
  }

  ColorMap transposed() const {
    ColorMap map = *this;
    std::swap(map.rows_, map.cols_);
    for (uint32_t row = 0; row < kMaxExpandedSide; ++row) {
      for (uint32_t col = 0; col < kMaxExpandedSide; ++col) map.cells_[row][col] = cells_[col][row];
    }
    return map;
  }

 private:
  // The second remainder brings negative indices into range: -1 with a period of 4 gives 3.
  static int32_t wrap(int32_t index, int32_t period) { return (index % period + period) % period; }

  int32_t rows_;
  int32_t cols_;
  std::array<std::array<bool, kMaxExpandedSide>, kMaxExpandedSide> cells_{};
};

// Balanced sets of direct neighbours, the best first. Unused taps have no weight.
constexpr std::array<std::array<Tap, 4>, 11> kNeighbourRules{{
    {{{{0, 0}, 1.0F}}},
    {{{{-1, 0}, 0.25F}, {{0, -1}, 0.25F}, {{0, 1}, 0.25F}, {{1, 0}, 0.25F}}},
    {{{{-1, 0}, 0.5F}, {{1, 0}, 0.5F}}},
    {{{{0, -1}, 0.5F}, {{0, 1}, 0.5F}}},
    {{{{-1, 0}, 0.5F}, {{1, -1}, 0.25F}, {{1, 1}, 0.25F}}},
    {{{{1, 0}, 0.5F}, {{-1, -1}, 0.25F}, {{-1, 1}, 0.25F}}},
    {{{{0, -1}, 0.5F}, {{-1, 1}, 0.25F}, {{1, 1}, 0.25F}}},
    {{{{0, 1}, 0.5F}, {{-1, -1}, 0.25F}, {{1, -1}, 0.25F}}},
    {{{{-1, -1}, 0.25F}, {{-1, 1}, 0.25F}, {{1, -1}, 0.25F}, {{1, 1}, 0.25F}}},
    {{{{-1, -1}, 0.5F}, {{1, 1}, 0.5F}}},
    {{{{-1, 1}, 0.5F}, {{1, -1}, 0.5F}}},
}};

struct LineTap {
  int32_t offset;
  float weight;
};

// Linear interpolation along a line, between the nearest offsets on both sides that `holds`.
template <typename Holds>
std::array<LineTap, 2> nearestPair(Holds holds) {
  // Both searches start at 0 and go on until `holds` agrees, so the line must contain the colour
  // somewhere. If offset 0 has it, both stay 0.
  int32_t before = 0;
  int32_t after = 0;
  while (!holds(-before)) ++before;
  while (!holds(after)) ++after;
  // The second tap only fills the array; `Add` drops it for its zero weight.
  if (before == 0) return {{{0, 1.0F}, {0, 0.0F}}};
  const auto span = static_cast<float>(before + after);
  // The nearer sample gets the larger share: with one 1 step before and one 2 steps after, the
  // weights are 2/3 and 1/3.
  return {
      {{-before, static_cast<float>(after) / span}, {after, static_cast<float>(before) / span}}};
}

// Interpolates within the nearest rows that hold the colour, then between those rows.
template <typename AddTap>
void interpolateRowsFirst(const ColorMap& map, int32_t row, int32_t col, AddTap addTap) {
  for (const LineTap down : nearestPair([&](int32_t dv) { return map.rowHolds(row + dv); })) {
    const auto holds = [&](int32_t dh) { return map.holds(row + down.offset, col + dh); };
    for (const LineTap across : nearestPair(holds)) {
      // The half is there because `kernelAt` adds two such passes, whose weights together come to
      // 1.
      addTap(down.offset, across.offset, 0.5F * down.weight * across.weight);
    }
  }
}

// Takes the first rule whose taps all fall on the colour, starting with the cell itself. If none
// fits, it averages an interpolation by rows first with one by columns first, so that neither
// direction is favoured.
NalvoDngBilinearKernel kernelAt(const ColorMap& map, int32_t row, int32_t col) {
  NalvoDngBilinearKernel kernel;
  const auto isAvailable = [&](const Tap& tap) {
    // An unused tap must not rule out a set, whatever its position.
    return tap.weight == 0.0F || map.holds(row + tap.position.v, col + tap.position.h);
  };
  for (const auto& rule : kNeighbourRules) {
    if (!std::all_of(rule.begin(), rule.end(), isAvailable)) continue;
    for (const Tap& tap : rule) kernel.Add(tap.position, tap.weight);
    return kernel;
  }
  interpolateRowsFirst(map, row, col, [&](int32_t v, int32_t h, float w) {
    kernel.Add({v, h}, w);
  });
  // In the transposed map rows are columns, so the first offset handed over is the horizontal one,
  // and `Add` gets the two swapped back.
  interpolateRowsFirst(map.transposed(), col, row, [&](int32_t h, int32_t v, float w) {
    kernel.Add({v, h}, w);
  });
  return kernel;
}

// On the doubled grid, samples come in pairs: one on a multiple of 4, and a shifted one after it.
NalvoDngBilinearKernel doublyStaggeredKernelAt(const ColorMap& map, int32_t row, int32_t col) {
  const auto inMosaic = [](int32_t cell, int32_t offset) {
    const int32_t position = 2 * cell + offset;
    // Turns a doubled position into a mosaic index and makes it relative to `cell`. From cell 1,
    // offset 2 reaches position 4, which is index 2 and so offset 1. The shift rounds down, so
    // position -1 is index -1.
    return 2 * (position >> 2) + ((position & 3) != 0 ? 1 : 0) - cell;
  };
  // Output pixel (row, col) sits at twice its coordinates on the doubled grid, and the tap offsets
  // count from there.
  const NalvoDngBilinearKernel doubled = kernelAt(map, 2 * row, 2 * col);
  NalvoDngBilinearKernel kernel;
  for (const Tap& tap : doubled.taps()) {
    kernel.Add({inMosaic(row, tap.position.v), inMosaic(col, tap.position.h)}, tap.weight);
  }
  return kernel;
}

// Gathers the kernels of all columns into one list of distinct positions, each with a weight for
// every column. A column whose kernel lacks a position keeps weight 0 there.
void mergeTaps(NalvoDngBilinearPattern::Row& row, uint32_t cols) {
  for (uint32_t col = 0; col < cols; ++col) {
    for (const Tap& tap : row.kernels[col].taps()) {
      auto merged = std::partition_point(row.taps.begin(), row.taps.end(), [&](const RowTap& seen) {
        return inReadingOrder(seen.position, tap.position);
      });
      if (merged == row.taps.end() || merged->position != tap.position) {
        // Inserting at the position found keeps the list sorted, and taking the returned iterator
        // matters because the vector may have moved.
        merged = row.taps.insert(merged, RowTap{tap.position});
      }
      // Repeats the weight at every column of the same phase: with 2 columns, column 1 fills
      // entries 1, 3, 5 and so on.
      for (size_t i = col; i < merged->weights.size(); i += cols) merged->weights[i] += tap.weight;
      row.reach = std::max(row.reach, std::abs(tap.position.h));
    }
  }
}

}  // namespace

// Adding a position again raises its weight, so a sample found by both passes of `kernelAt` takes
// one tap: 0.25 and 0.25 make 0.5.
void NalvoDngBilinearKernel::Add(NalvoDngPoint position, float weight) {
  if (weight <= 0.0F) return;
  size_t index = 0;
  while (index < count_ && taps_[index].position != position) ++index;
  // Reached only by a new position when the kernel is full; a known one is found earlier.
  if (index == kMaxTaps) Throw_dng_error(DngErrorCode::Unknown);
  if (index == count_) taps_[count_++].position = position;
  taps_[index].weight += weight;
}

// To be called once, after the last `Add`, since it replaces the positions with offsets in the
// mosaic.
void NalvoDngBilinearKernel::Finalize(NalvoDngPoint patternScale, uint32_t cellRow,
                                      uint32_t cellCol) {
  constexpr float kSteps = 256.0F;
  if (count_ == 0) return;
  const std::span<Tap> used(taps_.data(), count_);
  float sum = 0.0F;
  for (Tap& tap : used) {
    NalvoDngPoint& position = tap.position;
    // Adding the parity before halving accounts for where the output cell lies within its mosaic
    // cell: an offset of 1 leads to the next mosaic row from an odd row, but stays in the same one
    // from an even row.
    if (patternScale.v == 2) position.v = (position.v + static_cast<int32_t>(cellRow % 2)) >> 1;
    if (patternScale.h == 2) position.h = (position.h + static_cast<int32_t>(cellCol % 2)) >> 1;
    // Weights become multiples of 1/256; 1/3 turns into 85/256.
    tap.weight = std::round(tap.weight * kSteps) / kSteps;
    sum += tap.weight;
  }
  const auto byPosition = [](const Tap& a, const Tap& b) {
    return inReadingOrder(a.position, b.position);
  };
  for (auto next = used.begin(); next != used.end(); ++next) {
    std::iter_swap(next, std::min_element(next, used.end(), byPosition));
  }
  // Rounding can shift the sum: three thirds add up to 255/256. The largest weight takes up the
  // difference, so that a flat area keeps its value.
  std::max_element(used.begin(), used.end(), [](const Tap& a, const Tap& b) {
    return a.weight < b.weight;
  })->weight += 1.0F - sum;
}

void NalvoDngBilinearPattern::doCalculate(const NalvoDngMosaicInfo& mosaic, uint32_t plane) {
  const bool doubled = isDoublyStaggered(mosaic.layout);
  scale = mosaic.getFullScale();
  mosaicRepeat = mosaic.repeat;
  // A doubly staggered layout always needs the 2 by 2 grid to place its cells, whatever the output
  // scale is.
  const ColorMap map(mosaic, plane, doubled ? NalvoDngPoint{2, 2} : scale);

  // The kernels repeat after this many output pixels: a 2 by 2 mosaic with doubled rows has 4 rows
  // and 2 columns of them.
  cols = mosaicRepeat.cols * scale.h;
  rows.assign(mosaicRepeat.rows * scale.v, Row{});
  for (uint32_t row = 0; row < rows.size(); ++row) {
    for (uint32_t col = 0; col < cols; ++col) {
      NalvoDngBilinearKernel& kernel = rows[row].kernels[col];
      kernel = doubled ? doublyStaggeredKernelAt(map, row, col) : kernelAt(map, row, col);
      // Has to precede `mergeTaps`, which compares final positions and copies final weights.
      kernel.Finalize(scale, row, col);
    }
    mergeTaps(rows[row], cols);
  }
}

}  // namespace nalvo::dng
