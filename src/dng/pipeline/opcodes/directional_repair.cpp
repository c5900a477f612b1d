// Each direction through a bad pixel offers an estimate; those along which the picture changes
// least are averaged.
#include "dng/pipeline/opcodes/directional_repair.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace nalvo::dng {
namespace {

// Two neighbours, each as rows below and columns to the right of the bad pixel.
struct Pair {
  int8_t row1;
  int8_t col1;
  int8_t row2;
  int8_t col2;
};

struct Direction {
  // The estimate is the mean of these two.
  Pair estimate;
  // The change along the direction is the sum of their differences; an unused pair has none.
  std::array<Pair, 8> gradient;
  // The estimate comes from the greens of the other rows, which may be a little off.
  bool takesOtherGreens = false;
};

// clang-format off
// Vertical, horizontal, falling and rising.
constexpr std::array<Direction, 4> kAroundGreen{{
    {{-2, 0, 2, 0},
     {{{-2, 0, 2, 0}, {-1, -1, 1, -1}, {-1, 1, 1, 1}, {-2, -1, 0, -1},
       {0, -1, 2, -1}, {-2, 1, 0, 1}, {0, 1, 2, 1}}}},
    {{0, -2, 0, 2},
     {{{0, -2, 0, 2}, {-1, -1, -1, 1}, {1, -1, 1, 1}, {-1, -2, -1, 0},
       {-1, 0, -1, 2}, {1, -2, 1, 0}, {1, 0, 1, 2}}}},
    {{-1, -1, 1, 1},
     {{{-1, -1, 1, 1}, {-2, 0, 0, 2}, {0, -2, 2, 0}, {-2, -1, 0, 1},
       {-1, -2, 1, 0}, {-1, 0, 1, 2}, {0, -1, 2, 1}}}},
    {{-1, 1, 1, -1},
     {{{-1, 1, 1, -1}, {-2, 0, 0, -2}, {0, 2, 2, 0}, {-2, 1, 0, -1},
       {-1, 2, 1, 0}, {-1, 0, 1, -2}, {0, 1, 2, -1}}}},
}};
// The diagonal estimates reach two pixels out, because the nearest diagonal neighbours of red are
// blue and the other way round.
constexpr std::array<Direction, 4> kAroundRedOrBlue{{
    {{-2, 0, 2, 0},
     {{{-2, 0, 2, 0}, {-1, -1, 1, -1}, {-1, 1, 1, 1}, {-2, -1, 0, -1},
       {0, -1, 2, -1}, {-2, 1, 0, 1}, {0, 1, 2, 1}, {-1, 0, 1, 0}}}},
    {{0, -2, 0, 2},
     {{{0, -2, 0, 2}, {-1, -1, -1, 1}, {1, -1, 1, 1}, {-1, -2, -1, 0},
       {-1, 0, -1, 2}, {1, -2, 1, 0}, {1, 0, 1, 2}, {0, -1, 0, 1}}}},
    {{-2, -2, 2, 2},
     {{{-1, -1, 1, 1}, {-2, 0, 0, 2}, {0, -2, 2, 0}, {-2, -1, 0, 1},
       {-1, -2, 1, 0}, {-1, 0, 1, 2}, {0, -1, 2, 1}, {-2, -2, 2, 2}}}},
    {{-2, 2, 2, -2},
     {{{-1, 1, 1, -1}, {-2, 0, 0, -2}, {0, 2, 2, 0}, {-2, 1, 0, -1},
       {-1, 2, 1, 0}, {-1, 0, 1, -2}, {0, 1, 2, -1}, {-2, 2, 2, -2}}}},
}};

// Across a bad column, from steeply falling to steeply rising.
constexpr std::array<Direction, 7> kAcrossGreen{{
    {{-3, -1, 3, 1},
     {{{-2, -2, 1, -1}, {-3, 1, 0, 2}, {-4, -1, 2, 1}, {-1, 1, 2, 2},
       {0, -2, 3, -1}, {-3, -1, 3, 1}, {-2, -1, 4, 1}}}, true},
    {{-1, -1, 1, 1},
     {{{-2, -1, 0, 1}, {-3, -1, -1, 1}, {-2, -2, 1, 1}, {-1, -1, 1, 1},
       {0, -1, 2, 1}, {-1, -1, 2, 2}, {1, -1, 3, 1}}}, true},
    {{-1, -3, 1, 3},
     {{{-1, 1, 0, 4}, {-1, -1, 0, 2}, {0, -4, 1, -1}, {0, -2, 1, 1},
       {-1, -4, 1, 2}, {-1, -3, 1, 3}, {-1, -2, 1, 4}}}, true},
    {{0, -2, 0, 2},
     {{{-1, -1, -1, 1}, {-2, -1, -2, 1}, {0, -1, 0, 1}, {0, -2, 0, 2},
       {0, -2, 0, 2}, {1, -1, 1, 1}, {2, -1, 2, 1}}}},
    {{-1, 3, 1, -3},
     {{{-1, 1, 0, -2}, {-1, -1, 0, -4}, {-1, 2, 1, -4}, {-1, 3, 1, -3},
       {-1, 4, 1, -2}, {0, 2, 1, -1}, {0, 4, 1, 1}}}, true},
    {{-1, 1, 1, -1},
     {{{-2, 1, 0, -1}, {-3, 1, -1, -1}, {-2, 2, 1, -1}, {-1, 1, 1, -1},
       {-1, 1, 2, -2}, {0, 1, 2, -1}, {1, 1, 3, -1}}}, true},
    {{-3, 1, 3, -1},
     {{{-2, 2, 1, 1}, {-3, -1, 0, -2}, {-1, -1, 2, -2}, {-4, 1, 2, -1},
       {-3, 1, 3, -1}, {0, 2, 3, 1}, {-2, 1, 4, -1}}}, true},
}};
// Both offsets of each estimate are even, which keeps to the pixel's own colour, so no green
// correction is needed here.
constexpr std::array<Direction, 7> kAcrossRedOrBlue{{
    {{-4, -2, 4, 2},
     {{{-3, -1, 1, 1}, {-4, -1, 0, 1}, {-2, -1, 2, 1}, {-1, -1, 3, 1},
       {0, -1, 4, 1}, {-4, -2, 4, 2}}}},
    {{-2, -2, 2, 2},
     {{{-2, -1, 0, 1}, {-3, -1, -1, 1}, {-1, -1, 1, 1}, {0, -1, 2, 1},
       {-2, -2, 2, 2}, {1, -1, 3, 1}}}},
    {{-2, -4, 2, 4},
     {{{-1, -3, 1, 1}, {-2, -1, 0, 3}, {-1, -2, 1, 2}, {-1, -1, 1, 3},
       {0, -3, 2, 1}, {-2, -4, 2, 4}}}},
    {{0, -2, 0, 2},
     {{{-1, -2, -1, 2}, {-1, -1, -1, 1}, {0, -2, 0, 2}, {1, -1, 1, 1},
       {1, -2, 1, 2}}}},
    {{-2, 4, 2, -4},
     {{{-1, 1, 1, -3}, {-2, 1, 0, -3}, {-1, 2, 1, -2}, {-1, 3, 1, -1},
       {-2, 4, 2, -4}, {0, 3, 2, -1}}}},
    {{-2, 2, 2, -2},
     {{{-2, 1, 0, -1}, {-3, 1, -1, -1}, {-1, 1, 1, -1}, {-2, 2, 2, -2},
       {0, 1, 2, -1}, {1, 1, 3, -1}}}},
    {{-4, 2, 4, -2},
     {{{-3, 1, 1, -1}, {-4, 1, 0, -1}, {-2, 1, 2, -1}, {-1, 1, 3, -1},
       {-4, 2, 4, -2}, {0, 1, 4, -1}}}},
}};
// clang-format on

// `sample(rows, cols)` gives a neighbour.
template <size_t kCount, typename Window>
int32_t meanOfCalmest(const std::array<Direction, kCount>& directions, const Window& sample,
                      int32_t greenSplit = 0) {
  std::array<int32_t, kCount> changes{};
  for (size_t i = 0; i < kCount; ++i) {
    for (const Pair& pair : directions[i].gradient) {
      // A pair left at zeros compares the pixel with itself and adds nothing. A pair listed twice
      // counts twice, as in the horizontal direction of kAcrossGreen, which thereby has seven
      // pairs like the others.
      changes[i] += std::abs(sample(pair.row1, pair.col1) - sample(pair.row2, pair.col2));
    }
  }
  // Directions up to one and a half times the smallest change take part. Changes of 10, 14, 16 and
  // 40 give a limit of 15, so the first two are averaged. The calmest direction itself always
  // passes, which keeps the count below from being zero.
  const int32_t limit = *std::min_element(changes.begin(), changes.end()) * 3 / 2;

  int32_t total = 0;
  int32_t count = 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (changes[i] > limit) continue;
    const Pair& pair = directions[i].estimate;
    total += sample(pair.row1, pair.col1) + sample(pair.row2, pair.col2);
    // Once for each of the two samples, to bring greens from the other rows to the level of the
    // pixel's own.
    if (directions[i].takesOtherGreens) total += 2 * greenSplit;
    count += 2;
  }
  // Rounds to nearest for positive totals: pairs 100, 102 and 104, 105 give (411 + 2) / 4 = 103.
  return (total + count / 2) / count;
}

// A copy of the 9 by 9 surroundings of a pixel in a bad column, with positions beyond the border
// filled by mirroring. It can be called like the sample function that meanOfCalmest expects.
class ColumnWindow {
 public:
  ColumnWindow(const BayerPlane& plane, int32_t row, int32_t col) {
    for (int32_t across = -kBadColumnReach; across <= kBadColumnReach; ++across) {
      // With the first column at 0 and the bad one at 2, four to the left is -2, which mirrors to
      // 2. Column 6 on the other side is then taken, which has the same colour.
      int64_t from = plane.mirroredCol(int64_t{col} + across);
      // Close to the border the mirror image is the bad column itself.
      if (from == col) from = col - across;
      for (int32_t down = -kBadColumnReach; down <= kBadColumnReach; ++down) {
        samples_[down + kBadColumnReach][across + kBadColumnReach] =
            plane.at(static_cast<int32_t>(plane.mirroredRow(int64_t{row} + down)),
                     static_cast<int32_t>(from));
      }
    }
  }

  int32_t operator()(int32_t down, int32_t across) const {
    return samples_[down + kBadColumnReach][across + kBadColumnReach];
  }

  // How far the greens of the pixel's own rows lie above those of the rows between.
  int32_t greenSplit() const {
    // Both sums carry a total weight of 32, since corners(0, 2) counts its two samples twice. Own
    // rows at 110 and the others at 100 give (3520 - 3200 + 16) >> 5 = 10. The shift rounds down
    // for negative values too, where a division would round towards zero.
    const int32_t own = 4 * corners(0, 2) + 4 * corners(2, 2);
    const int32_t other = 3 * (corners(1, 1) + corners(1, 3)) + corners(3, 1) + corners(3, 3);
    return (own - other + 16) >> 5;
  }

 private:
  int32_t corners(int32_t down, int32_t across) const {
    const ColumnWindow& at = *this;
    return at(-down, -across) + at(-down, across) + at(down, -across) + at(down, across);
  }

  std::array<std::array<uint16_t, 2 * kBadColumnReach + 1>, 2 * kBadColumnReach + 1> samples_;
};

}  // namespace

// Reads the plane directly, without mirroring, so the caller must have checked the reach. A mean
// of 16-bit samples fits 16 bits, so the cast loses nothing.
uint16_t estimateIsolatedPixel(const BayerPlane& plane, int32_t row, int32_t col) {
  const auto sample = [&](int32_t down, int32_t across) -> int32_t {
    return plane.at(row + down, col + across);
  };
  return static_cast<uint16_t>(
      meanOfCalmest(plane.isGreen(row, col) ? kAroundGreen : kAroundRedOrBlue, sample));
}

bool hasRoomForColumnRepair(const BayerPlane& plane) {
  constexpr uint32_t kReach = kBadColumnReach;
  // Mirroring four rows past the first needs a fifth. Across, a bad column two from the border
  // takes its substitute from six columns in, so at least seven are needed.
  return plane.bounds().height() > kReach && plane.bounds().width() > kReach + kReach / 2;
}

// The estimate is held between the nearest neighbours of the same colour.
uint16_t estimateInBadColumn(const BayerPlane& plane, int32_t row, int32_t col) {
  const ColumnWindow window(plane, row, col);
  if (!plane.isGreen(row, col)) {
    // The braced list makes minmax return values; the form with two arguments would return
    // references to temporaries that are gone by the next line.
    const auto [lower, upper] = std::minmax({window(0, -2), window(0, 2)});
    return static_cast<uint16_t>(std::clamp(meanOfCalmest(kAcrossRedOrBlue, window), lower, upper));
  }
  const int32_t split = window.greenSplit();
  // The nearest greens are the diagonal ones in the other rows, so the limits are moved by the
  // split as well before they are applied.
  const auto [lower, upper] =
      std::minmax({window(-1, -1), window(-1, 1), window(1, -1), window(1, 1)});
  const int32_t estimate =
      std::clamp(meanOfCalmest(kAcrossGreen, window, split), lower + split, upper + split);
  // The split can carry the limits out of the 16-bit range: 65530 with a split of 10 would wrap to
  // 4 in the cast.
  return static_cast<uint16_t>(std::clamp(estimate, 0, UINT16_MAX));
}

}  // namespace nalvo::dng
