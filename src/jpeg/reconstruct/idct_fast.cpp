// The fast (AAN) inverse DCTs, which are offered to callers; no decode uses them.
#include "jpeg/reconstruct/idct_fast.h"

#include <atomic>
#include <bit>

#include "jpeg/reconstruct/aan.h"
#include "jpeg/reconstruct/idct_kernels.h"

namespace nalvo::jpeg {
namespace {

using namespace aan;

using Line = std::array<Wrapping, kBlockSide>;
using Square = std::array<Line, kBlockSide>;

// Ratios of cosines, times 256.
constexpr int32_t k0_199 = 51;
// The multiplier of term 2 already carries cos(2 pi / 16), so its weaker outputs need just the
// ratio cos(6 pi / 16) / cos(2 pi / 16) = 0.3827 / 0.9239 = 0.414, and 0.414 * 256 rounds to 106.
constexpr int32_t k0_414 = 106;
// cos(5 pi / 16) / cos(pi / 16) = 0.5556 / 0.9808 = 0.566, the weight of term 1 in outputs 2 and
// 5.
constexpr int32_t k0_566 = 145;
// cos(3 pi / 16) / cos(pi / 16) = 0.8315 / 0.9808 = 0.848, the weight of term 1 in outputs 1 and
// 6.
constexpr int32_t k0_848 = 217;

// The one-dimensional passes, each of which fills the first kSize places of its result.

struct Full {
  static constexpr size_t kSize = 8;

  // The even terms give a half that is symmetric about the middle and the odd terms one that is
  // antisymmetric, so outputs k and 7 - k are the sum and difference of the same two values. The
  // whole pass needs five multiplications, because the AAN factors already sit in the multipliers.
  static Line pass(const Line& y) {
    const Wrapping sum04 = y[0] + y[4], difference04 = y[0] - y[4], sum26 = y[2] + y[6];
    const Wrapping rotated26 = times(y[2] - y[6], k1_414) - sum26;
    const std::array even = {sum04 + sum26, difference04 + rotated26, difference04 - rotated26,
                             sum04 - sum26};
    const Wrapping sum17 = y[1] + y[7], difference17 = y[1] - y[7];
    const Wrapping sum53 = y[5] + y[3], difference53 = y[5] - y[3];
    // Both odd1 and odd3 need this product, which saves a multiplication.
    const Wrapping shared = times(difference53 + difference17, k1_848);
    const Wrapping odd0 = sum17 + sum53;
    // The odd values build on each other: odd1 needs odd0, odd2 needs odd1 and odd3 needs odd2, so
    // these lines can't be reordered. With y[1] = 1 alone they become 1, 1.848 - 1 = 0.848, 1.414
    // - 0.848 = 0.566 and 1.082 - 1.848 + 0.566 = -0.2, which are the weights that Sparse8 holds
    // as constants.
    const Wrapping odd1 = times(difference53, -k2_613) + shared - odd0;
    const Wrapping odd2 = times(sum17 - sum53, k1_414) - odd1;
    const Wrapping odd3 = times(difference17, k1_082) - shared + odd2;
    // odd3 comes out with the opposite sign to the others, so output 3 subtracts it and output 4
    // adds it.
    return {even[0] + odd0, even[1] + odd1, even[2] + odd2, even[3] - odd3,
            even[3] + odd3, even[2] - odd2, even[1] - odd1, even[0] - odd0};
  }
};

// Eight outputs from three terms.
struct Sparse8 {
  static constexpr size_t kSize = 8;

  // Full with y[3] to y[7] taken as zero, so that fixed weights replace the chain of odd values.
  // Those places are never read: a corner of more than three columns or rows would lose terms
  // without notice.
  static Line pass(const Line& y) {
    const Wrapping bend = times(y[2], k0_414);
    const std::array even = {y[0] + y[2], y[0] + bend, y[0] - bend, y[0] - y[2]};
    const std::array odd = {y[1], times(y[1], k0_848), times(y[1], k0_566), times(y[1], k0_199)};
    return {even[0] + odd[0], even[1] + odd[1], even[2] + odd[2], even[3] + odd[3],
            even[3] - odd[3], even[2] - odd[2], even[1] - odd[1], even[0] - odd[0]};
  }
};

// Four outputs from three terms.
struct Sparse4 {
  static constexpr size_t kSize = 4;

  // The four-point transform of terms 0 to 2. Term 2 enters with weight 1 or -1, and term 1 with 1
  // or cos(3 pi / 8) / cos(pi / 8) = 0.414. As in Sparse8, later terms are ignored.
  static Line pass(const Line& y) {
    const Wrapping inner = times(y[1], k0_414);
    return {y[0] + y[2] + y[1], y[0] - y[2] + inner, y[0] - y[2] - inner, y[0] + y[2] - y[1]};
  }
};

// The lowest term is the mean of the block apart from its scale, so it passes through both
// directions unchanged and the clamp does the rest.
struct Mean {
  static constexpr size_t kSize = 1;

  static Line pass(const Line& y) { return y; }
};

// Both passes over the top-left kColumns x kRows coefficients.
template <size_t kColumns, size_t kRows, class Pass>
Square transform(const BlockRun& run) {
  // The multipliers must be the 32-bit kind here; the 16-bit tables of the vector kernels have
  // another layout.
  const Terms terms{run.multipliers, run.coefficients};
  Square square{};
  // Columns beyond kColumns hold nothing but zeros, whose transform is zero, so they are skipped
  // and keep the zeros that square starts with. The row pass below still reads them.
  for (size_t column = 0; column < kColumns; ++column) {
    Line line{};
    // The template takes columns before rows, but terms takes the row first. With kColumns = 1 and
    // kRows = 2 this reads the coefficients at (0, 0) and (1, 0), and the rest of the line stays
    // zero.
    for (size_t row = 0; row < kRows; ++row) line[row] = terms(row, column);
    line = Pass::pass(line);
    for (size_t row = 0; row < Pass::kSize; ++row) square[row][column] = line[row];
  }
  // Rows from Pass::kSize on were never filled, so a second pass over them would be wasted. The
  // results still carry their fraction bits, which the callers' clamp removes.
  for (size_t row = 0; row < Pass::kSize; ++row) square[row] = Pass::pass(square[row]);
  return square;
}

// Writes width samples into each of the first height rows, starting at run.column, and leaves all
// other bytes alone. The caller must supply that many row pointers.
template <class SampleAt>
void store(const BlockRun& run, size_t width, size_t height, SampleAt sampleAt) {
  for (size_t row = 0; row < height; ++row) {
    for (size_t x = 0; x < width; ++x) run.rows[row][run.column + x] = sampleAt(row, x);
  }
}

// The number of coefficients read and the number of samples written are independent: the first
// comes from kColumns and kRows, the second from Pass::kSize squared.
template <size_t kColumns, size_t kRows, class Pass>
void corner(const BlockRun& run) {
  const Square square = transform<kColumns, kRows, Pass>(run);
  const Clamp clamp{run.rangeLimit};
  store(run, Pass::kSize, Pass::kSize, [&](size_t row, size_t x) { return clamp(square[row][x]); });
}

// Reduces in two different ways: vertically it takes every second row as it is, and horizontally
// it averages neighbours. Sample (1, 3) is the mean of square[2][6] and square[2][7]; the odd rows
// go unused.
void halved(const BlockRun& run) {
  const Square square = transform<4, 4, Full>(run);
  const Clamp clamp{run.rangeLimit};
  store(run, 4, 4, [&](size_t row, size_t x) {
    return clamp.mean(square[2 * row][2 * x], square[2 * row][2 * x + 1]);
  });
}

// Each sample stands for a 4 x 4 area but averages just two of its values, both from the area's
// second row. Sample (1, 1) is the mean of square[5][5] and square[5][7]. With kHeight = 1 a
// single row pointer is enough.
template <size_t kHeight>
void quartered(const BlockRun& run) {
  const Square square = transform<2, 2, Full>(run);
  const Clamp clamp{run.rangeLimit};
  store(run, 2, kHeight, [&](size_t row, size_t x) {
    return clamp.mean(square[4 * row + 1][4 * x + 1], square[4 * row + 1][4 * x + 3]);
  });
}

// A 16 x 16 ordered-dither matrix, spread over -135..135.
constexpr int16_t kDither[16][16] = {
    {135, -68, 84, -119, 123, -81, 71, -132, 131, -71, 81, -122, 119, -84, 68, -135},
    {0, 67, -51, 16, -13, 54, -64, 3, -3, 64, -54, 13, -16, 51, -67, 0},
    {101, -102, 118, -85, 88, -114, 105, -97, 97, -105, 114, -88, 85, -118, 102, -101},
    {-34, 33, -17, 50, -47, 20, -30, 37, -37, 30, -20, 47, -50, 17, -33, 34},
    {126, -76, 75, -127, 130, -72, 79, -123, 123, -79, 72, -130, 127, -75, 76, -126},
    {-9, 58, -59, 7, -4, 63, -55, 12, -12, 55, -63, 4, -7, 59, -58, 9},
    {92, -110, 109, -93, 96, -106, 113, -89, 89, -113, 106, -96, 93, -109, 110, -92},
    {-42, 24, -25, 41, -38, 29, -21, 46, -46, 21, -29, 38, -41, 25, -24, 42},
    {132, -70, 82, -121, 120, -83, 69, -133, 133, -69, 83, -120, 121, -82, 70, -132},
    {-2, 65, -53, 14, -15, 52, -66, 1, -1, 66, -52, 15, -14, 53, -65, 2},
    {99, -104, 115, -87, 86, -117, 103, -100, 100, -103, 117, -86, 87, -115, 104, -99},
    {-36, 31, -19, 48, -49, 18, -32, 35, -35, 32, -18, 49, -48, 19, -31, 36},
    {124, -78, 73, -129, 128, -74, 77, -125, 125, -77, 74, -128, 129, -73, 78, -124},
    {-11, 56, -61, 5, -6, 60, -57, 10, -10, 57, -60, 6, -5, 61, -56, 11},
    {90, -112, 107, -95, 94, -108, 111, -91, 91, -111, 108, -94, 95, -107, 112, -90},
    {-45, 22, -28, 39, -40, 27, -23, 43, -43, 23, -27, 40, -39, 28, -22, 45},
};

// Successive blocks take the matrix's top-left and bottom-right quarter in turn, across all
// callers.
void dithered(const BlockRun& run) {
  // constinit has the counter set before any code runs, so the function needs no guard for its
  // initialisation.
  static constinit std::atomic<uint32_t> sharedPhase = 0;
  // fetch_xor returns the old value, so successive calls see 0, 8, 0, 8, and phase + row never
  // passes 15. One atomic step keeps concurrent callers from losing a toggle, and relaxed order
  // suffices because no other data depends on it. The same block can therefore give different
  // samples in two calls.
  const uint32_t phase = sharedPhase.fetch_xor(kBlockSide, std::memory_order_relaxed);
  const Square square = transform<8, 8, Full>(run);
  const Clamp clamp{run.rangeLimit};
  store(run, kBlockSide, kBlockSide, [&](size_t row, size_t x) {
    // The dither is added before the clamp, while the value still has its fraction bits, so it
    // sways the rounding and can't push a sample out of range.
    return clamp(square[row][x] + kDither[phase + row][phase + x]);
  });
}

}  // namespace

// Builds a run of a single block, as do the functions below, so coefficients must point to the 64
// values of that block.
void DRUVJ_DoIdct(const uint8_t* rangeLimit, const void* multipliers, const int16_t* coefficients,
                  SampleRows rows, uint32_t column) {
  corner<8, 8, Full>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// One term makes a flat block: the column pass copies it down column 0, the row pass copies it
// across, and all 64 samples are equal.
void DRUVJ_DoIdct1By1(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<1, 1, Sparse8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// One column of two terms, so the samples vary from row to row but are equal within a row.
void DRUVJ_DoIdct1By2(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<1, 2, Sparse8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// One row of two terms, so the samples vary within a row but all eight rows are equal.
void DRUVJ_DoIdct2By1(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<2, 1, Sparse8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct2By2(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<2, 2, Sparse8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Gives the same result as DRUVJ_DoIdct2By2.
void DRUVJ_DoIdct2By2All(const uint8_t* rangeLimit, const void* multipliers,
                         const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<2, 2, Sparse8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Three terms each way is the most that Sparse8 can take.
void DRUVJ_DoIdct3By3(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<3, 3, Sparse8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// From four terms on the full pass is needed, with the missing terms as zeros.
void DRUVJ_DoIdct4By4(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<4, 4, Full>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct5By5(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<5, 5, Full>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct6By6(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<6, 6, Full>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Still reads 49 coefficients; those of the last row and column count as zero whatever they hold.
void DRUVJ_DoIdct7By7(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<7, 7, Full>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Writes 16 equal samples from the lowest term.
void DRUVJ_DoIdct1x1For4x4(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<1, 1, Sparse4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct1x2For4x4(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<1, 2, Sparse4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct2x1For4x4(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<2, 1, Sparse4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct2x2For4x4(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<2, 2, Sparse4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct2x2AllFor4x4(const uint8_t* rangeLimit, const void* multipliers,
                              const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<2, 2, Sparse4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// The largest corner that Sparse4 can take.
void DRUVJ_DoIdct3x3For4x4(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<3, 3, Sparse4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Writes a single sample, the block's mean.
void DRUVJ_DoIdct1x1(const uint8_t* rangeLimit, const void* multipliers,
                     const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<1, 1, Mean>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Gives the same result as DRUVJ_DoIdct1x1.
void DRUVJ_DoIdct_8to1(const uint8_t* rangeLimit, const void* multipliers,
                       const int16_t* coefficients, SampleRows rows, uint32_t column) {
  corner<1, 1, Mean>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdctDither(const uint8_t* rangeLimit, const void* multipliers,
                        const int16_t* coefficients, SampleRows rows, uint32_t column) {
  dithered({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoIdct_2to1(const uint8_t* rangeLimit, const void* multipliers,
                       const int16_t* coefficients, SampleRows rows, uint32_t column) {
  halved({rangeLimit, multipliers, coefficients, 1, rows, column});
}

void DRUVJ_DoProgIdct_4to1(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  quartered<2>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Needs one row pointer, where DRUVJ_DoProgIdct_4to1 needs two.
void DRUVJ_DoIdct_4to1_CBCR(const uint8_t* rangeLimit, const void* multipliers,
                            const int16_t* coefficients, SampleRows rows, uint32_t column) {
  quartered<1>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// The range-limit table is passed on but not read, because this kernel saturates instead. Its
// multipliers are 16-bit and include the AAN factors with 2 fraction bits.
void DRUVJ_DoIdct8By8(const uint8_t* rangeLimit, const void* multipliers,
                      const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<SaturatingIdct::Fast8x8>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Unlike the other functions for 4 x 4 samples, this expects 16-bit multipliers without AAN
// factors, since its kernel applies the true cosines itself.
void DRUVJ_DoIdct4x4For4x4(const uint8_t* rangeLimit, const void* multipliers,
                           const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<SaturatingIdct::Reduced4x4>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// Averages full 4 x 4 areas, where DRUVJ_DoProgIdct_4to1 averages two values of each. The tables
// for the two are not interchangeable.
void DRUVJ_DoIdct_4to1(const uint8_t* rangeLimit, const void* multipliers,
                       const int16_t* coefficients, SampleRows rows, uint32_t column) {
  kernel<SaturatingIdct::Reduced2x2>({rangeLimit, multipliers, coefficients, 1, rows, column});
}

// The bit width less one: 8 and 9 both have their top bit at place 3 and give 3. A negative n has
// its top bit set once unsigned, and gives 31.
int32_t DRUVJ_LOGN(int32_t n) {
  return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n))) - 1;
}

}  // namespace nalvo::jpeg
