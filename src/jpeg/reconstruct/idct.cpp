// The inverse DCTs that decodes use, by name, and the few that are too small for a vector.
#include "jpeg/reconstruct/idct.h"

#include <algorithm>
#include <span>

#include "jpeg/reconstruct/aan.h"
#include "jpeg/reconstruct/idct_kernels.h"

namespace nalvo::jpeg {
namespace {

// The transforms give eight times the sample, so adding 4 before the shift rounds to the nearest:
// 803 gives 100 and 805 gives 101. Negative and oversized values are masked into the table's range
// rather than clamped, so the table must hold the right sample for those indices too, with the
// level shift included.
uint8_t sampleOf(const uint8_t* rangeLimit, Wrapping timesEight) {
  return rangeLimit[((timesEight + 4) >> 3).bits() & kRangeMask];
}

// A block's DC term is eight times its mean, so one product per block is enough. The samples of a
// run lie side by side in the first row, while `dc` steps over a whole block each time.
void means(const BlockRun& run) {
  const Wrapping multiplier = *static_cast<const int32_t*>(run.multipliers);
  const uint8_t* rangeLimit = run.rangeLimit;
  const int16_t* dc = run.coefficients;
  for (uint8_t& sample : std::span(run.rows[0] + run.column, run.count)) {
    sample = sampleOf(rangeLimit, multiplier * *dc);
    dc += kBlockArea;
  }
}

enum class Axis { Across, Down };

// A two-point transform needs no cosines: the samples are the mean plus and minus the first
// frequency along the axis. With a mean of 800 and a slope of 80, the table is read at 110 and 90.
template <Axis kAxis>
void samplePairs(const BlockRun& run) {
  constexpr bool kAcross = kAxis == Axis::Across;
  // Coefficients lie row by row, so the first horizontal frequency is at index 1 and the first
  // vertical one a full row further on.
  constexpr size_t kSlope = kAcross ? 1 : kBlockSide;
  constexpr size_t kWidth = kAcross ? 2 : 1;
  const auto* multipliers = static_cast<const int16_t*>(run.multipliers);
  uint8_t* first = run.rows[0] + run.column;
  // Across, both samples go into the first row and the second row pointer is not read; a block
  // then takes two columns, so block 3 of a run fills columns 6 and 7.
  uint8_t* second = kAcross ? first + 1 : run.rows[1] + run.column;
  for (size_t i = 0; i < run.count; ++i) {
    const int16_t* block = run.coefficients + i * kBlockArea;
    const Wrapping mean = block[0] * multipliers[0];
    const Wrapping slope = block[kSlope] * multipliers[kSlope];
    first[i * kWidth] = sampleOf(run.rangeLimit, mean + slope);
    second[i * kWidth] = sampleOf(run.rangeLimit, mean - slope);
  }
}

// Rows 0, 4 and 6 of the AAN transform of one column's first four terms.
std::array<Wrapping, 3> threeRows(const aan::Terms& terms, size_t column) {
  using namespace aan;
  // Terms 4 to 7 count as zero. That reduces the even half to sums of y0 and y2, and leaves y1 and
  // y3 for the odd half.
  const Wrapping y0 = terms(0, column), y1 = terms(1, column);
  const Wrapping y2 = terms(2, column), y3 = terms(3, column);
  // This product is part of both odd terms, and `odd4` also builds on `odd6`, so the three must be
  // worked out in this order.
  const Wrapping shared = times(y1 - y3, k1_848);
  const Wrapping odd6 = times(y3, k2_613) - (y1 + y3) + shared;
  const Wrapping odd4 = times(y1, k1_082) - shared + times(y1 - y3, k1_414) - odd6;
  return {y0 + y2 + y1 + y3, y0 - y2 + odd4, y0 - y2 + times(y2, k1_414) - odd6};
}

// Across a row, the three samples are the means of transform outputs 0 and 1, 3 and 4, 6 and 7.
void threeEighths(const BlockRun& run) {
  using namespace aan;
  constexpr size_t kSize = 3;
  const Clamp clamp{run.rangeLimit};
  for (size_t i = 0; i < run.count; ++i) {
    const Terms terms{run.multipliers, run.coefficients + i * kBlockArea};
    // The column pass comes first and covers only three columns, as the row pass uses no more. So
    // 12 coefficients of a block are read, four from each column, and any others are ignored.
    const std::array columns = {threeRows(terms, 0), threeRows(terms, 1), threeRows(terms, 2)};
    for (size_t row = 0; row < kSize; ++row) {
      const Wrapping y0 = columns[0][row], y1 = columns[1][row], y2 = columns[2][row];
      const Wrapping even0 = y0 + y2;
      // The even and odd parts of output 1; outputs 6 and 7 reuse all these parts with the odd
      // sign turned.
      const Wrapping even1 = y0 + times(y2, k1_414) - y2;
      const Wrapping odd1 = times(y1, k1_848) - y1;
      uint8_t* out = run.rows[row] + run.column + i * kSize;
      out[0] = clamp.mean(even0 + y1, even1 + odd1);
      // Outputs 3 and 4 are `y0 - y2` plus and minus the same odd part, which cancels in their
      // mean, so one value is enough.
      out[1] = clamp(y0 - y2);
      out[2] = clamp.mean(even0 - y1, even1 - odd1);
    }
  }
}

// Gives a kernel the signature that `ComponentTransform` calls. The multipliers pass through a
// `const void*`, so the compiler cannot catch a table of the wrong element size: `kTable` must be
// the one that the kernel reads.
template <auto kTransform, auto kTable>
void runOf(const ComponentTransform& transform, const Block* blocks, size_t count, SampleRows rows,
           size_t column) {
  kTransform({transform.rangeLimit, (transform.multipliers.*kTable).data(), blocks->data(), count,
              rows, column});
}

// Ties a function for one block to its form for a run, and to the samples that each block fills.
// Both forms must use the same kernel, or a block's samples would depend on how it was called.
struct Member {
  IDctFunc single;
  ComponentTransform::RunFunc run;
  uint32_t width;
  uint32_t height;
};

constexpr auto kNarrow = &Multipliers::narrow;
constexpr auto kWide = &Multipliers::wide;

// `means` and `threeEighths` need the wide table and `samplePairs` the narrow one. A new transform
// must be entered here before it can be installed.
constexpr Member kMembers[] = {
    {DRUVJ_DoIdct_islow, runOf<kernel<SaturatingIdct::Accurate8x8>, kNarrow>, 8, 8},
    {DRUVJ_DoIdct_4x4_Prog, runOf<kernel<SaturatingIdct::Reduced4x4>, kNarrow>, 4, 4},
    {DRUVJ_DoIdct_2x2_Prog, runOf<kernel<SaturatingIdct::Reduced2x2>, kNarrow>, 2, 2},
    {DRUVJ_DoIdct_4x4, runOf<kernel<WrappingIdct::Size4x4>, kWide>, 4, 4},
    {DRUVJ_DoIdct_2x2, runOf<kernel<WrappingIdct::Size2x2>, kWide>, 2, 2},
    {DRUVJ_DoIdct_4x4_t, runOf<kernel<WrappingIdct::Reduced4x4>, kWide>, 4, 4},
    {DRUVJ_DoIdct_2x2_t, runOf<kernel<WrappingIdct::Reduced2x2>, kWide>, 2, 2},
    {DRUVJ_DoIdct_8x4, runOf<kernel<WrappingIdct::Size8x4>, kNarrow>, 8, 4},
    {DRUVJ_DoIdct_4x8, runOf<kernel<WrappingIdct::Size4x8>, kNarrow>, 4, 8},
    {DRUVJ_DoIdct_4x2, runOf<kernel<WrappingIdct::Size4x2>, kNarrow>, 4, 2},
    {DRUVJ_DoIdct_2x4, runOf<kernel<WrappingIdct::Size2x4>, kNarrow>, 2, 4},
    {DRUVJ_DoIdct_2x1, runOf<samplePairs<Axis::Across>, kNarrow>, 2, 1},
    {DRUVJ_DoIdct_1x2, runOf<samplePairs<Axis::Down>, kNarrow>, 1, 2},
    {DRUVJ_DoIdct_1x1, runOf<means, kWide>, 1, 1},
    {DRUVJ_DoIdct_8to3, runOf<threeEighths, kWide>, 3, 3},
};

// Evaluated at compile time, so the tables below are constants and do not depend on the order of
// start-up code.
template <size_t kCount>
constexpr std::array<IDctFunc, kCount> filledWith(IDctFunc idct) {
  std::array<IDctFunc, kCount> table{};
  table.fill(idct);
  return table;
}

}  // namespace

void installIdct(ComponentTransform& transform, IDctFunc idct) {
  // The search result is used unchecked, so `idct` must be one of the functions in `kMembers`.
  // Null, as `DRUVJ_GetDctMethod8to3` returns, is not among them.
  const Member& member = *std::ranges::find(kMembers, idct, &Member::single);
  transform.runFunc = member.run;
  transform.blockWidth = member.width;
  transform.blockHeight = member.height;
}

// Like the other named functions, this runs its kernel on a run of one block. The caller must
// supply multipliers of the width that the kernel expects, since the pointer has no type.
void DRUVJ_DoIdct_islow(const uint8_t* rangeLimit, const void* multipliers,
                        const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<SaturatingIdct::Accurate8x8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_4x4_Prog(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<SaturatingIdct::Reduced4x4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_2x2_Prog(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<SaturatingIdct::Reduced2x2>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_4x4(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Size4x4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_2x2(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Size2x2>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_4x4_t(const uint8_t* rangeLimit, const void* multipliers,
                        const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Reduced4x4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_2x2_t(const uint8_t* rangeLimit, const void* multipliers,
                        const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Reduced2x2>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_8x4(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Size8x4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_4x8(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Size4x8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_4x2(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Size4x2>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_2x4(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<WrappingIdct::Size2x4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Needs 16-bit multipliers, of which only the first two are read.
void DRUVJ_DoIdct_2x1(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  samplePairs<Axis::Across>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_1x2(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  samplePairs<Axis::Down>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_1x1(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  means({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Writes three samples into each of three rows, so `rows` must hold three valid pointers.
void DRUVJ_DoIdct_8to3(const uint8_t* rangeLimit, const void* multipliers,
                       const int16_t* coefficients, SampleRows rows, uint32_t column) {
  threeEighths({rangeLimit, multipliers, coefficients, 1, rows, column});
}

constexpr FullScaleIdcts pIDctFunc = filledWith<kFullScaleSlots>(DRUVJ_DoIdct_islow);
constexpr FullScaleIdcts pIDctFuncIslow = filledWith<kFullScaleSlots>(DRUVJ_DoIdct_islow);
// The block size depends on the slot: slot 0 gives 1 x 1, slots 1 and 2 give 2 x 2, slots 3 to 5
// give 3 x 3 and slot 6 gives 4 x 4.
constexpr ReducedIdcts pIDctResizeFunc = {DRUVJ_DoIdct_1x1,  DRUVJ_DoIdct_2x2,  DRUVJ_DoIdct_2x2,
                                          DRUVJ_DoIdct_8to3, DRUVJ_DoIdct_8to3, DRUVJ_DoIdct_8to3,
                                          DRUVJ_DoIdct_4x4};
// In this table and the three below, every slot holds the same function, so the index has no
// effect on the block size.
constexpr ReducedIdcts pIDctResizeFunc2to1 = filledWith<kReducedSlots>(DRUVJ_DoIdct_4x4);
constexpr ReducedIdcts pIDctResizeFunc4to1 = filledWith<kReducedSlots>(DRUVJ_DoIdct_2x2);
constexpr ReducedIdcts pIDctResizeFunc8to1 = filledWith<kReducedSlots>(DRUVJ_DoIdct_1x1);
constexpr ReducedIdcts pIDctResizeFunc8to3 = filledWith<kReducedSlots>(DRUVJ_DoIdct_8to3);
// The sides are 8, 4, 2 and 1. The first two entries read 16-bit multipliers and the last two
// 32-bit ones, so the table of multipliers has to change with the entry.
constexpr std::array<IDctFunc, 4> pIDctProgFunc = {DRUVJ_DoIdct_islow, DRUVJ_DoIdct_4x4_Prog,
                                                   DRUVJ_DoIdct_2x2, DRUVJ_DoIdct_1x1};

IDctFunc DRUVJ_GetDctMethod8to1() { return DRUVJ_DoIdct_1x1; }
IDctFunc DRUVJ_GetDctMethod4to1() { return DRUVJ_DoIdct_2x2; }
IDctFunc DRUVJ_GetDctMethod2to1() { return DRUVJ_DoIdct_4x4; }
IDctFunc DRUVJ_GetDctMethod8to3() { return nullptr; }
int32_t DRUVJ_GetDctMethodIndex(int32_t index) {
  // Larger indices fall back to the last slot, so 9 becomes 6. A negative index is returned
  // unchanged.
  return std::min<int32_t>(index, kReducedSlots - 1);
}
int32_t DRUVJ_GetDctMethodIndexFirst() { return 0; }

}  // namespace nalvo::jpeg
