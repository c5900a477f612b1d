// The inverse DCTs of the reduced scales, which work in 32-bit lanes. Each is a pass down the
// columns and a pass along the rows, over tiles of 4 x 4 values.
#include <algorithm>
#include <array>
#include <cstring>

#include "jpeg/reconstruct/idct_kernels.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each target it compiles, so it must keep naming
// the file it stands in.
#define HWY_TARGET_INCLUDE "jpeg/reconstruct/idct_wrapping.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "simd/block_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace simd::HWY_NAMESPACE;
using namespace fix;

// Four 32-bit lanes fill one 128-bit block. Each such block of a vector works on its own image
// block, so wider vectors transform several at once.
constexpr size_t kTile = 4;
constexpr int kLevelShift = 128;
constexpr int kWorkBits = 2;  // fraction bits kept between the passes

template <class V>
using Line = std::array<V, kBlockSide>;

// Mul keeps the low 32 bits of each product, so an overflow wraps around instead of saturating.
template <class V>
HWY_INLINE V times(V value, int32_t factor) {
  return hn::Mul(value, hn::Set(hn::DFromV<V>(), factor));
}

// Half the divisor is added before the arithmetic shift, so halves round up: with kShift 2, 6
// becomes (6 + 2) >> 2 = 2 and -6 becomes -1. With kShift 0 the value passes unchanged.
template <int kShift, class V>
HWY_INLINE V descale(V value) {
  return hn::ShiftRight<kShift>(value + hn::Set(hn::DFromV<V>(), (1 << kShift) / 2));
}

// The one-dimensional passes: kSize outputs with kFractionBits from the first kInputs terms.

struct TwoPoint {
  static constexpr size_t kInputs = 2, kSize = 2;
  // Nothing is multiplied, so no fraction bits arise. A lone dequantised DC of 80 stays 80 through
  // both passes, and finish makes it (80 + 4) >> 3 = 10, stored as 138.
  static constexpr int kFractionBits = 0;

  template <class V>
  static HWY_INLINE std::array<V, kSize> pass(const Line<V>& y) {
    return {y[0] + y[1], y[0] - y[1]};
  }
};

// With fewer than kBits fraction bits, the odd part is rounded before it meets the even one.
template <int kKeptBits>
struct FourPoint {
  static constexpr size_t kInputs = 4, kSize = 4;
  static constexpr int kFractionBits = kKeptBits;

  template <class V>
  static HWY_INLINE std::array<V, kSize> pass(const Line<V>& y) {
    // The odd products are descaled to kKeptBits fraction bits, so the even part is shifted up by
    // as many to match.
    const V outer = hn::ShiftLeft<kKeptBits>(y[0] + y[2]);
    const V inner = hn::ShiftLeft<kKeptBits>(y[0] - y[2]);
    // The shared product saves a multiplication: y[1] ends up weighted by 0.541 + 0.765 = 1.306 in
    // the outer pair, y[3] by 0.541 - 1.848 = -1.307 in the inner one.
    const V shared = times(y[1] + y[3], k0_541);
    const V outerOdd = descale<kBits - kKeptBits>(shared + times(y[1], k0_765));
    const V innerOdd = descale<kBits - kKeptBits>(shared - times(y[3], k1_848));
    return {outer + outerOdd, inner + innerOdd, inner - innerOdd, outer - outerOdd};
  }
};

struct EightPoint {
  static constexpr size_t kInputs = 8, kSize = 8;
  static constexpr int kFractionBits = kBits;

  template <class V>
  static HWY_INLINE std::array<V, kSize> pass(const Line<V>& y) {
    // The even half is the four-point transform of the even terms.
    const auto even = FourPoint<kBits>::pass(Line<V>{y[0], y[2], y[4], y[6]});
    // The shared products bring the odd half down to nine multiplications, where four outputs of
    // four terms would take sixteen.
    const V shared17 = times(y[1] + y[7], -k0_900);
    const V shared35 = times(y[3] + y[5], -k2_563);
    const V sharedAll = times(y[1] + y[3] + y[5] + y[7], k1_176);
    const V shared37 = times(y[3] + y[7], -k1_962) + sharedAll;
    const V shared15 = times(y[1] + y[5], -k0_390) + sharedAll;
    const std::array odd = {
        times(y[1], k1_501) + shared17 + shared15, times(y[3], k3_073) + shared35 + shared37,
        times(y[5], k2_053) + shared35 + shared15, times(y[7], k0_299) + shared17 + shared37};
    // Odd terms change sign across the middle, so odd[i] is added for output i and subtracted for
    // its mirror image 7 - i.
    return {even[0] + odd[0], even[1] + odd[1], even[2] + odd[2], even[3] + odd[3],
            even[3] - odd[3], even[2] - odd[2], even[1] - odd[1], even[0] - odd[0]};
  }
};

struct EightToFour {
  static constexpr size_t kInputs = 8, kSize = 4;
  // The mean is shifted one bit further than the factors are scaled, so each product counts half:
  // k1_848 weighs y[2] by 0.924. Term 4 is not read.
  static constexpr int kFractionBits = kBits + 1;

  template <class V>
  static HWY_INLINE std::array<V, kSize> pass(const Line<V>& y) {
    const V mean = hn::ShiftLeft<kFractionBits>(y[0]);
    const V bend = times(y[2], k1_848) - times(y[6], k0_765);
    const V outerOdd =
        times(y[1], k2_563) + times(y[3], k0_900) - times(y[5], k0_601) - times(y[7], k0_510);
    const V innerOdd =
        times(y[1], k1_062) - times(y[3], k2_173) + times(y[5], k1_452) - times(y[7], k0_211);
    return {mean + bend + outerOdd, mean - bend + innerOdd, mean - bend - innerOdd,
            mean + bend - outerOdd};
  }
};

struct EightToTwo {
  static constexpr size_t kInputs = 8, kSize = 2;
  // Two extra bits make each product count a quarter: k3_625 weighs y[1] by about 0.906. Terms 2,
  // 4 and 6 are not read.
  static constexpr int kFractionBits = kBits + 2;

  template <class V>
  static HWY_INLINE std::array<V, kSize> pass(const Line<V>& y) {
    const V mean = hn::ShiftLeft<kFractionBits>(y[0]);
    const V odd =
        times(y[1], k3_625) - times(y[3], k1_273) + times(y[5], k0_850) - times(y[7], k0_721);
    return {mean + odd, mean - odd};
  }
};

// Tile 0 or 1 of each block's eight 16-bit values, sign-extended.
template <class V16>
HWY_INLINE auto widen(V16 values, size_t tile) {
  // Pairing a value with itself puts it into the upper half of a 32-bit lane, and the arithmetic
  // shift brings it down with its sign: 0xFFFE becomes 0xFFFEFFFE, then -2.
  const hn::RepartitionToWide<hn::DFromV<V16>> d32;
  const V16 doubled =
      tile == 0 ? zipLower<uint16_t>(values, values) : zipUpper<uint16_t>(values, values);
  return hn::ShiftRight<16>(hn::BitCast(d32, doubled));
}

template <class D>
HWY_INLINE hn::Vec<D> loadMultipliers(D d, const int32_t* row, size_t tile) {
  // All image blocks share one table, so the same four multipliers are repeated in each 128-bit
  // block.
  return hn::LoadDup128(d, row + tile * kTile);
}

template <class D>
HWY_INLINE hn::Vec<D> loadMultipliers(D /*d*/, const int16_t* row, size_t tile) {
  // A row of eight 16-bit multipliers fills 128 bits, and widen then picks the same tile as it
  // does for the coefficients.
  return widen(hn::LoadDup128(hn::RepartitionToNarrow<D>(), row), tile);
}

// Stores four columns of up to four rows for each block; blocks lie kBlockWidth apart.
template <size_t kBlockWidth, size_t kRows, class D>
HWY_INLINE void storeTile(D /*d*/, const std::array<hn::Vec<D>, kTile>& columns,
                          uint8_t* const* rows, size_t column) {
  const hn::RepartitionToNarrow<D> d16;
  const hn::Repartition<uint8_t, D> d8;
  // The packed bytes lie column by column. Indices 0, 4, 8 and 12 gather row 0 of the four
  // columns, the next four gather row 1, and so on.
  alignas(16) static constexpr uint8_t kTransposed[] = {0, 4, 8,  12, 1, 5, 9,  13,
                                                        2, 6, 10, 14, 3, 7, 11, 15};
  // finish leaves values from -512 to 511, so neither the demotion to 16 bits nor this addition
  // can overflow.
  const auto shift = hn::Set(d16, kLevelShift);
  const auto bytes = packBytes(d16, hn::ReorderDemote2To(d16, columns[0], columns[1]) + shift,
                               hn::ReorderDemote2To(d16, columns[2], columns[3]) + shift);
  HWY_ALIGN uint8_t tiles[kBlocksPerVector<D> * kBlockBytes];
  hn::Store(hn::TableLookupBytes(bytes, hn::LoadDup128(d8, kTransposed)), d8, tiles);
  HWY_UNROLL(4)
  for (size_t row = 0; row < kRows; ++row) {
    // A block two samples wide takes only two bytes of its tile row, which leaves out the filler
    // columns.
    for (size_t block = 0; block < kBlocksPerVector<D>; ++block) {
      std::memcpy(rows[row] + column + block * kBlockWidth,
                  tiles + block * kBlockBytes + row * kTile, std::min(kBlockWidth, kTile));
    }
  }
}

// The column pass keeps kKeptBits of its fraction bits for the row pass.
template <class Multiplier, class ColumnPass, int kKeptBits, class RowPass>
struct Kernel {
  static constexpr size_t kWidth = RowPass::kSize;
  static constexpr size_t kHeight = ColumnPass::kSize;
  // Rounds up, so heights 2 and 4 need one band and height 8 needs two.
  static constexpr size_t kBands = (kHeight + kTile - 1) / kTile;
  // Removes the fraction bits of both passes and the factor of 8 that the two-dimensional
  // transform leaves in.
  static constexpr int kFinalShift = kKeptBits + RowPass::kFractionBits + 3;

  // The result holds, for each band of four rows, one vector for each column.
  template <class D, class V = hn::Vec<D>>
  static HWY_INLINE auto transformColumns(D d, const int16_t* block, const Multiplier* table) {
    const hn::RepartitionToNarrow<D> d16;
    std::array<Line<V>, kBands> bands{};
    HWY_UNROLL(2)
    for (size_t tile = 0; tile * kTile < RowPass::kInputs; ++tile) {
      Line<V> terms{};
      HWY_UNROLL(8)
      for (size_t row = 0; row < ColumnPass::kInputs; ++row) {
        // Dequantises in 32 bits. Each load takes the same row of several consecutive blocks,
        // which lie kBlockArea coefficients apart.
        terms[row] = widen(loadBlocks(d16, block + row * kBlockSide, kBlockArea), tile) *
                     loadMultipliers(d, table + row * kBlockSide, tile);
      }
      const auto sums = ColumnPass::pass(terms);
      HWY_UNROLL(2)
      for (size_t band = 0; band < kBands; ++band) {
        V* out = &bands[band][tile * kTile];
        HWY_UNROLL(4)
        for (size_t i = 0; i < kTile; ++i) {
          // With a height of 2 the modulo repeats rows 0 and 1, since the transposition needs four
          // vectors. storeTile never writes the repeats.
          out[i] =
              descale<ColumnPass::kFractionBits - kKeptBits>(sums[(band * kTile + i) % kHeight]);
        }
        // Until here a vector holds one row across its lanes. Afterwards out[i] holds column i for
        // four rows, so the row pass can treat columns as its terms.
        transpose4x4(out[0], out[1], out[2], out[3]);
      }
    }
    return bands;
  }

  // Rounds, and keeps the 10 bits that index a range-limit table, as a signed number.
  template <class V>
  static HWY_INLINE V finish(V sum) {
    // The left shift discards the bits above the ten, and the arithmetic right shift restores a
    // sign. With kFinalShift 3, a sum of 4100 rounds to 513 and wraps to -511, which is later
    // stored as 0. kFinalShift must lie between 1 and 22.
    constexpr int kDroppedBits = 32 - 10;
    const V rounded = sum + hn::Set(hn::DFromV<V>(), 1 << (kFinalShift - 1));
    return hn::ShiftRight<kDroppedBits>(hn::ShiftLeft<kDroppedBits - kFinalShift>(rounded));
  }

  // Transforms whole vectors of blocks from block `next` on; returns the first block left over.
  template <class D>
  static size_t transformVectors(D d, BlockRun run, size_t next) {
    // The table arrives without its type, so its entries must have the width that runWrapping
    // names for this kernel.
    const auto* table = static_cast<const Multiplier*>(run.multipliers);
    std::array<uint8_t*, kHeight> rows;
    for (size_t row = 0; row < kHeight; ++row) rows[row] = run.rows[row] + run.column;

    for (; next + kBlocksPerVector<D> <= run.count; next += kBlocksPerVector<D>) {
      const auto bands = transformColumns(d, run.coefficients + next * kBlockArea, table);
      HWY_UNROLL(2)
      for (size_t band = 0; band < kBands; ++band) {
        const auto x = RowPass::pass(bands[band]);
        HWY_UNROLL(2)
        for (size_t left = 0; left < kWidth; left += kTile) {
          // With a width of 2 the modulo passes columns 0 and 1 twice, to fill the tile.
          storeTile<kWidth, std::min(kHeight, kTile)>(
              d,
              {finish(x[left]), finish(x[left + 1]), finish(x[(left + 2) % kWidth]),
               finish(x[(left + 3) % kWidth])},
              &rows[band * kTile], next * kWidth + left);
        }
      }
    }
    return next;
  }

  static void transformRun(const BlockRun& run) {
    // The widest vectors go first, then 128-bit ones take the rest singly. With 256-bit vectors
    // and five blocks, the first call does four and the second does the fifth.
    const size_t done = transformVectors(hn::ScalableTag<int32_t>(), run, 0);
    if (done < run.count) transformVectors(hn::Full128<int32_t>(), run, done);

    // The vectors clamp as the plain table does; any other table reshapes that result.
    if (run.rangeLimit == kRangeLimit.forIdct()) return;
    for (size_t row = 0; row < kHeight; ++row) {
      uint8_t* samples = run.rows[row] + run.column;
      for (size_t i = 0; i < run.count * kWidth; ++i) {
        // Subtracting the level shift recovers the signed value, and the mask turns a negative one
        // into a valid index. The samples are already clamped, so the table sees only -128 to 127.
        samples[i] = run.rangeLimit[(samples[i] - kLevelShift) & kRangeMask];
      }
    }
  }
};

}  // namespace

void runWrapping(WrappingIdct kernel, const BlockRun& run) {
  using Four = FourPoint<kBits>;
  using RoundedFour = FourPoint<kWorkBits>;
  // The sizes are width x height, while the template names the column pass, which sets the height,
  // first. The square kernels read 32-bit tables and the others 16-bit ones.
  switch (kernel) {
    case WrappingIdct::Size4x4:
      return Kernel<int32_t, RoundedFour, kWorkBits, Four>::transformRun(run);
    case WrappingIdct::Size2x2:
      return Kernel<int32_t, TwoPoint, 0, TwoPoint>::transformRun(run);
    // Gives as many samples as Size4x4 but draws on the full 8 x 8 coefficients, not just the
    // lowest 4 x 4.
    case WrappingIdct::Reduced4x4:
      return Kernel<int32_t, EightToFour, kWorkBits, EightToFour>::transformRun(run);
    case WrappingIdct::Reduced2x2:
      return Kernel<int32_t, EightToTwo, kWorkBits, EightToTwo>::transformRun(run);
    case WrappingIdct::Size8x4:
      return Kernel<int16_t, RoundedFour, kWorkBits, EightPoint>::transformRun(run);
    case WrappingIdct::Size4x8:
      return Kernel<int16_t, EightPoint, kWorkBits, Four>::transformRun(run);
    case WrappingIdct::Size4x2:
      return Kernel<int16_t, TwoPoint, 0, Four>::transformRun(run);
    // The row pass only adds and subtracts, so the columns can keep all their fraction bits and
    // nothing is rounded in between.
    case WrappingIdct::Size2x4:
      return Kernel<int16_t, Four, kBits, TwoPoint>::transformRun(run);
  }
}

}  // namespace nalvo::jpeg::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::jpeg {

// Builds the table of per-target functions, which must exist once although the code above is
// compiled repeatedly.
HWY_EXPORT(runWrapping);

// Picks the best compiled target that the running CPU supports.
void runIdct(WrappingIdct kernel, const BlockRun& run) {
  HWY_DYNAMIC_DISPATCH(runWrapping)(kernel, run);
}

}  // namespace nalvo::jpeg
#endif
