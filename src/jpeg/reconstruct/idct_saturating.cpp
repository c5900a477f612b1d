// The inverse DCTs that work in 16-bit lanes: the accurate 8 x 8 transform of every full-size
// decode, its two reduced forms, and the fast AAN transform.
#include <array>

#include "jpeg/reconstruct/idct_kernels.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once for each further target, so this must stay
// the path of this very file. What follows is compiled several times, each time in a namespace of
// its own.
#define HWY_TARGET_INCLUDE "jpeg/reconstruct/idct_saturating.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "simd/block_ops-inl.h"

// Switches on the instruction set of the current target for the functions below, up to
// HWY_AFTER_NAMESPACE.
HWY_BEFORE_NAMESPACE();
namespace nalvo::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace simd::HWY_NAMESPACE;
using namespace fix;

// JPEG stores samples less 128, so that they centre on zero; this puts them back.
constexpr int16_t kLevelShift = 128;

// Eight rows or columns of the blocks that one vector holds.
template <class D>
using Lines = std::array<hn::Vec<D>, kBlockSide>;

// Transposes the 8 x 8 block in each 128-bit part. Zipping joins the values of rows 2p and 2p + 1
// into 32-bit units, with columns 0 to 3 in the first four vectors and 4 to 7 in the rest; two 4 x
// 4 transposes of those units then finish the work.
template <class D>
HWY_INLINE Lines<D> transpose(const Lines<D>& in) {
  Lines<D> out{};
  HWY_UNROLL(4)
  for (size_t pair = 0; pair < 4; ++pair) {
    out[pair] = zipLower<uint16_t>(in[2 * pair], in[2 * pair + 1]);
    out[pair + 4] = zipUpper<uint16_t>(in[2 * pair], in[2 * pair + 1]);
  }
  transpose4x4(out[0], out[1], out[2], out[3]);
  transpose4x4(out[4], out[5], out[6], out[7]);
  return out;
}

// The one-dimensional passes. Each adds `bias` to all its outputs, which have kFractionBits.

struct Accurate8 {
  static constexpr size_t kSize = 8;
  static constexpr int kFractionBits = kBits;

  // The bias goes into sum04 and difference04 alone. Every output contains exactly one of these,
  // with a plus sign, so each gets the bias once.
  template <class D>
  static HWY_INLINE std::array<Widened<D>, kSize> pass(D d, const Lines<D>& y, int16_t bias) {
    const auto one = hn::Set(d, 1);
    const auto sum04 = weightedSum(d, hn::Add(y[0], y[4]), k1_000, one, bias);
    const auto difference04 = weightedSum(d, hn::Sub(y[0], y[4]), k1_000, one, bias);
    const auto sum26 = hn::Add(y[2], y[6]);
    // Both rotations share the product of sum26 with 0.541. Term 2 thus weighs 0.541 + 0.765 =
    // 1.306 in output 0 and 0.541 in output 1.
    const auto rotated2 = weightedSum(d, sum26, k0_541, y[2], k0_765);
    const auto rotated6 = weightedSum(d, sum26, k0_541, y[6], -k1_848);
    const std::array even = {add(sum04, rotated2), add(difference04, rotated6),
                             subtract(difference04, rotated6), subtract(sum04, rotated2)};

    const auto sum17 = hn::Add(y[1], y[7]);
    const auto sum35 = hn::Add(y[3], y[5]);
    const auto sumOdd = hn::Add(sum17, sum35);
    const auto shared37 = weightedSum(d, hn::Add(y[3], y[7]), -k1_962, sumOdd, k1_176);
    const auto shared15 = weightedSum(d, hn::Add(y[1], y[5]), -k0_390, sumOdd, k1_176);
    // The weights of a term add up over several products. For y[1] in output 0 they are 1.501 -
    // 0.900 - 0.390 + 1.176 = 1.387, which is sqrt(2) * cos(pi / 16).
    const std::array odd = {add(weightedSum(d, y[1], k1_501, sum17, -k0_900), shared15),
                            add(weightedSum(d, y[3], k3_073, sum35, -k2_563), shared37),
                            add(weightedSum(d, y[5], k2_053, sum35, -k2_563), shared15),
                            add(weightedSum(d, y[7], k0_299, sum17, -k0_900), shared37)};

    return {add(even[0], odd[0]),      add(even[1], odd[1]),      add(even[2], odd[2]),
            add(even[3], odd[3]),      subtract(even[3], odd[3]), subtract(even[2], odd[2]),
            subtract(even[1], odd[1]), subtract(even[0], odd[0])};
  }
};

struct Reduced4 {
  static constexpr size_t kSize = 4;
  // The weights are sums over two neighbouring outputs of Accurate8, and one more fraction bit
  // halves them into means.
  static constexpr int kFractionBits = kBits + 1;

  template <class D>
  static HWY_INLINE std::array<Widened<D>, kSize> pass(D d, const Lines<D>& y, int16_t bias) {
    // y[4] is missing from this pass because it adds as much to one output of each pair as it
    // takes from the other. y[1] weighs 1.387 and 1.176 in the first two full outputs, hence 2.563
    // below.
    const auto mean = weightedSum(d, y[0], k2_000, hn::Set(d, 1), bias);
    const auto bend = weightedSum(d, y[2], k1_848, y[6], -k0_765);
    const auto outer = add(mean, bend);
    const auto inner = subtract(mean, bend);
    const auto outerOdd = add(weightedSum(d, y[7], -k0_510, y[5], -k0_601),
                              weightedSum(d, y[3], k0_900, y[1], k2_563));
    const auto innerOdd = add(weightedSum(d, y[7], -k0_211, y[5], k1_452),
                              weightedSum(d, y[3], -k2_173, y[1], k1_062));
    return {add(outer, outerOdd), add(inner, innerOdd), subtract(inner, innerOdd),
            subtract(outer, outerOdd)};
  }
};

struct Reduced2 {
  static constexpr size_t kSize = 2;
  // Here the weights are sums over four outputs, so two more fraction bits divide them by 4. Over
  // four outputs the terms 2, 4 and 6 cancel, which leaves y[0] and the odd terms.
  static constexpr int kFractionBits = kBits + 2;

  template <class D>
  static HWY_INLINE std::array<Widened<D>, kSize> pass(D d, const Lines<D>& y, int16_t bias) {
    // The factor 4.0 does not fit a 16-bit weight, but its negative does.
    const auto negatedMean =
        weightedSum(d, y[0], -2 * k2_000, hn::Set(d, 1), static_cast<int16_t>(-bias));
    const auto zero = hn::Zero(hn::RepartitionToWide<D>());
    // Subtracting from zero restores the sign of both the mean and the bias, which is why the bias
    // went in negated.
    const auto mean = subtract({zero, zero}, negatedMean);
    const auto odd = add(weightedSum(d, y[1], k3_625, y[3], -k1_273),
                         weightedSum(d, y[5], k0_850, y[7], -k0_721));
    return {add(mean, odd), subtract(mean, odd)};
  }
};

// Two passes with 32-bit products, and 2 fraction bits in the 16-bit values between them.
template <class Pass>
struct Precise {
  static constexpr size_t kSize = Pass::kSize;
  static constexpr int kWorkBits = 2;
  // 11, 12 and 13 for the passes with 8, 4 and 2 outputs.
  static constexpr int kColumnShift = Pass::kFractionBits - kWorkBits;
  // The row pass also removes the factor 8 of the transform. Its first 16 bits go by truncation.
  static constexpr int kRowShift = Pass::kFractionBits + kWorkBits + 3 - 16;

  // Keeps the low 16 bits of each shifted sum. Taking them alternately from both halves costs no
  // shuffle, and leaves the columns in the order 0, 4, 1, 5, 2, 6, 3, 7.
  template <class D>
  static HWY_INLINE hn::Vec<D> narrowAlternating(D d, const Widened<D>& sums) {
    // The left shift moves the wanted 16 bits of the upper sums into the odd lanes, and the right
    // shift leaves those of the lower sums in the even lanes, so one blend joins them. Bits above
    // those 16 are dropped: a value that is too large wraps.
    return hn::OddEven(hn::BitCast(d, hn::ShiftLeft<16 - kColumnShift>(sums.upper)),
                       hn::BitCast(d, hn::ShiftRight<kColumnShift>(sums.lower)));
  }

  // From dequantised rows to columns of level-shifted samples that only lack their clamp.
  template <class D>
  static HWY_INLINE Lines<D> transform(D d, const Lines<D>& rows) {
    // The bias is half a unit of the coming shift, so the shift rounds to nearest. For Accurate8,
    // a lone term of 80 gives (80 * 8192 + 1024) >> 11 = 320, which is 80 with 2 fraction bits.
    const auto columnSums = Pass::pass(d, rows, 1 << (kColumnShift - 1));
    Lines<D> lines{};
    HWY_UNROLL(8)
    for (size_t row = 0; row < kBlockSide; ++row) {
      // A reduced pass has fewer than eight results, so they repeat to fill the transpose. The
      // copies end up in rows that storeColumns doesn't store.
      lines[row] = narrowAlternating(d, columnSums[row % kSize]);
    }
    const Lines<D> t = transpose<D>(lines);

    // Undoes the column order that narrowAlternating leaves: t[1] holds column 4, t[2] holds
    // column 1, and so on. The bias is 0 because rounding is done below, together with the level
    // shift.
    const auto rowSums = Pass::pass(d, {t[0], t[2], t[4], t[6], t[1], t[3], t[5], t[7]}, 0);
    // The level shift and half a unit in one constant: 128 * 4 + 2 = 514 for Accurate8, whose
    // kRowShift is 2.
    const auto bias = hn::Set(d, (kLevelShift << kRowShift) + (1 << (kRowShift - 1)));
    HWY_UNROLL(8)
    for (size_t column = 0; column < kBlockSide; ++column) {
      const auto high = narrowSaturated<16>(d, rowSums[column % kSize]);
      // The addition saturates, so an extreme value stays at its end of the range instead of
      // wrapping to the other. Following the term of 80: 320 * 8192 >> 16 = 40, and (40 + 514) >>
      // 2 = 138, which is 80 / 8 + 128.
      lines[column] = hn::ShiftRight<kRowShift>(hn::SaturatedAdd(high, bias));
    }
    return lines;
  }
};

struct Fast8 {
  static constexpr size_t kSize = 8;
  // Takes off the 2 fraction bits that the multipliers carry and the 3 bits of the transform's
  // factor 8.
  static constexpr int kFinalShift = 5;
  // The fractional parts of the AAN factors, in Q15.
  static constexpr int16_t k0_082 = 2688;
  // A 16-bit weight in Q15 stays below 1, so 1.414 is kept as its fraction: 13568 / 32768 = 0.414.
  static constexpr int16_t k0_414 = 13568;
  static constexpr int16_t k0_613 = 20096;
  static constexpr int16_t k0_848 = 27776;

  // x * (1 + fraction), truncated.
  template <class D>
  static HWY_INLINE hn::Vec<D> grow(D d, hn::Vec<D> x, int16_t fraction) {
    // Adding x supplies the whole part of the factor. With x = 100 and k0_414, 100 * 13568 >> 15 =
    // 41, and the result is 141. The second product has weight 0 and just fills the pair that
    // weightedSum takes.
    return hn::Add(x, narrowSaturated<15>(d, weightedSum(d, x, fraction, x, 0)));
  }

  // The same flow as Full::pass in idct_fast.cpp, but in 16-bit lanes whose sums wrap.
  // difference35 has the opposite sign to difference53 there, so its product is added to odd1, not
  // subtracted.
  template <class D>
  static HWY_INLINE Lines<D> pass(D d, const Lines<D>& y) {
    const auto sum04 = y[0] + y[4];
    const auto difference04 = y[0] - y[4];
    const auto sum26 = y[2] + y[6];
    const auto rotated26 = grow(d, y[2] - y[6], k0_414) - sum26;
    const std::array even = {sum04 + sum26, difference04 + rotated26, difference04 - rotated26,
                             sum04 - sum26};

    const auto sum17 = y[1] + y[7];
    const auto sum35 = y[3] + y[5];
    const auto difference17 = y[1] - y[7];
    const auto difference35 = y[3] - y[5];
    const auto shared = grow(d, difference17 - difference35, k0_848);
    const auto odd0 = sum17 + sum35;
    // The factor 2.613 is made of x plus x * 1.613. As in Full, each odd value from here on needs
    // the one before it.
    const auto odd1 = difference35 + grow(d, difference35, k0_613) + shared - odd0;
    const auto odd2 = grow(d, sum17 - sum35, k0_414) - odd1;
    const auto odd3 = grow(d, difference17, k0_082) - shared + odd2;

    return {even[0] + odd0, even[1] + odd1, even[2] + odd2, even[3] - odd3,
            even[3] + odd3, even[2] - odd2, even[1] - odd1, even[0] - odd0};
  }

  template <class D>
  static HWY_INLINE Lines<D> transform(D d, const Lines<D>& rows) {
    // The first pass works down the columns and the second along the rows. The result stays as
    // columns, which is the form storeColumns expects from every kernel.
    Lines<D> columns = pass(d, transpose<D>(pass(d, rows)));
    for (auto& column : columns) {
      // The shift rounds down, as no half unit is added. A term of 80 arrives as 320 with its
      // fraction bits, and (320 >> 5) + 128 = 138.
      column = hn::ShiftRight<kFinalShift>(column) + hn::Set(d, kLevelShift);
    }
    return columns;
  }
};

// Stores the first kSize of the 8 bytes that each block has in a row.
template <size_t kSize, class D64>
HWY_INLINE void storeRow(D64 /*d*/, hn::Vec<D64> row, uint8_t* out) {
  // Each 64-bit lane is one block's row. For smaller sizes the lanes are narrowed to kSize bytes,
  // which also closes the gaps: the rows of neighbouring blocks land kSize bytes apart.
  const hn::Repartition<uint8_t, D64> bytes;
  if constexpr (kSize == kBlockSide) {
    hn::StoreU(hn::BitCast(bytes, row), bytes, out);
  } else {
    const hn::Rebind<hwy::UnsignedFromSize<kSize>, D64> kept;
    const hn::Repartition<uint8_t, decltype(kept)> keptBytes;
    hn::StoreU(hn::BitCast(keptBytes, hn::TruncateTo(kept, row)), keptBytes, out);
  }
}

// Clamps columns of samples to bytes, turns them into rows and stores those.
template <size_t kSize, class D>
HWY_INLINE void storeColumns(D d, const Lines<D>& columns, const std::array<uint8_t*, kSize>& rows,
                             size_t column) {
  const hn::Repartition<uint64_t, D> d64;
  const hn::Half<decltype(d64)> half;
  // Packing saturates to 0..255, which is the clamp that the transforms leave out. Columns are
  // paired 0 with 2 and 1 with 3 so that the byte zips below bring neighbouring columns together.
  const auto bytes02 = packBytes(d, columns[0], columns[2]);
  const auto bytes13 = packBytes(d, columns[1], columns[3]);
  const auto bytes46 = packBytes(d, columns[4], columns[6]);
  const auto bytes57 = packBytes(d, columns[5], columns[7]);
  const auto pairs01 = zipLower<uint8_t>(bytes02, bytes13);
  const auto pairs23 = zipUpper<uint8_t>(bytes02, bytes13);
  const auto pairs45 = zipLower<uint8_t>(bytes46, bytes57);
  const auto pairs67 = zipUpper<uint8_t>(bytes46, bytes57);

  HWY_UNROLL(2)
  for (size_t top = 0; top < kSize; top += 4) {
    // Four rows at a time: left holds their columns 0 to 3 and right their columns 4 to 7. The
    // first round makes rows 0 to 3; a second, for rows 4 to 7, runs only when kSize is 8.
    const auto left =
        top == 0 ? zipLower<uint16_t>(pairs01, pairs23) : zipUpper<uint16_t>(pairs01, pairs23);
    const auto right =
        top == 0 ? zipLower<uint16_t>(pairs45, pairs67) : zipUpper<uint16_t>(pairs45, pairs67);
    const auto rows01 = hn::BitCast(d64, zipLower<uint32_t>(left, right));
    const auto rows23 = hn::BitCast(d64, zipUpper<uint32_t>(left, right));
    // Each 128-bit part holds two rows of its own block. Taking the even lanes gathers row 0 of
    // all blocks in the lower half and row 2 in the upper, so each half can be stored as one
    // stretch of an output row.
    const auto rows02 = hn::ConcatEven(d64, rows23, rows01);
    const auto rows13 = hn::ConcatOdd(d64, rows23, rows01);
    storeRow<kSize>(half, hn::LowerHalf(half, rows02), rows[top] + column);
    storeRow<kSize>(half, hn::LowerHalf(half, rows13), rows[top + 1] + column);
    // With kSize = 2 there are just two row pointers, so rows 2 and 3 must not be touched.
    if constexpr (kSize > 2) {
      storeRow<kSize>(half, hn::UpperHalf(half, rows02), rows[top + 2] + column);
      storeRow<kSize>(half, hn::UpperHalf(half, rows13), rows[top + 3] + column);
    }
  }
}

// Transforms whole vectors of blocks from block `next` on; returns the first block left over.
template <class Kernel, class D>
size_t transformVectors(D d, const BlockRun& run, size_t next) {
  const auto* multipliers = static_cast<const int16_t*>(run.multipliers);
  const int16_t* coefficients = run.coefficients;
  const size_t count = run.count;
  std::array<uint8_t*, Kernel::kSize> rows;
  // Adding run.column once here lets the loop place blocks relative to the start of the run.
  for (size_t row = 0; row < rows.size(); ++row) rows[row] = run.rows[row] + run.column;

  // Stops while fewer blocks remain than a vector holds, so nothing beyond the run is read or
  // written.
  for (; next + kBlocksPerVector<D> <= count; next += kBlocksPerVector<D>) {
    const int16_t* block = coefficients + next * kBlockArea;
    Lines<D> lines{};
    HWY_UNROLL(8)
    for (size_t row = 0; row < kBlockSide; ++row) {
      // Dequantises one row of several blocks at once. loadBlocks steps by a whole block to fetch
      // the same row of each, and the eight multipliers are repeated because the blocks share a
      // table. Products keep their low 16 bits.
      lines[row] = hn::Mul(loadBlocks(d, block + row * kBlockSide, kBlockArea),
                           hn::LoadDup128(d, multipliers + row * kBlockSide));
    }
    storeColumns(d, Kernel::transform(d, lines), rows, next * Kernel::kSize);
  }
  return next;
}

template <class Kernel>
void transformRun(const BlockRun& run) {
  // The widest vectors go first, then 128-bit ones finish the rest one block at a time. With
  // 256-bit vectors, 7 blocks take three double steps and one single. An empty run does nothing.
  const size_t done = transformVectors<Kernel>(hn::ScalableTag<int16_t>(), run, 0);
  if (done < run.count) transformVectors<Kernel>(hn::Full128<int16_t>(), run, done);
}

}  // namespace

// The kernel is chosen once per run, so the loops inside have no branch on it. Each target gets
// its own copy of this function.
void runSaturating(SaturatingIdct kernel, const BlockRun& run) {
  switch (kernel) {
    case SaturatingIdct::Accurate8x8:
      return transformRun<Precise<Accurate8>>(run);
    case SaturatingIdct::Reduced4x4:
      return transformRun<Precise<Reduced4>>(run);
    case SaturatingIdct::Reduced2x2:
      return transformRun<Precise<Reduced2>>(run);
    case SaturatingIdct::Fast8x8:
      return transformRun<Fast8>(run);
  }
}

}  // namespace nalvo::jpeg::HWY_NAMESPACE
// Ends the instruction set chosen above, so that the code below is built for the baseline and can
// run on any supported processor.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::jpeg {

// Makes the table of this function's copies, one for each target. It must come just once, hence
// HWY_ONCE, and in the namespace that encloses those of the targets.
HWY_EXPORT(runSaturating);

// Calls the copy for the best target that the running processor supports.
void runIdct(SaturatingIdct kernel, const BlockRun& run) {
  HWY_DYNAMIC_DISPATCH(runSaturating)(kernel, run);
}

// The range-limit pointer can be null here and in the functions below, because these kernels clamp
// by saturation and never read it. Writes 8 x 8 samples.
void druvj_idct_islow_neon(const int16_t* multipliers, const int16_t* coefficients, SampleRows rows,
                           uint32_t column) {
  runIdct(SaturatingIdct::Accurate8x8, {nullptr, multipliers, coefficients, 1, rows, column});
}

// Writes 4 x 4 samples, but reads the whole block of 64 coefficients and as many multipliers.
void druvj_idct_4x4_neon(const int16_t* multipliers, const int16_t* coefficients, SampleRows rows,
                         uint32_t column) {
  runIdct(SaturatingIdct::Reduced4x4, {nullptr, multipliers, coefficients, 1, rows, column});
}

// Writes 2 x 2 samples and also reads the whole block.
void druvj_idct_2x2_neon(const int16_t* multipliers, const int16_t* coefficients, SampleRows rows,
                         uint32_t column) {
  runIdct(SaturatingIdct::Reduced2x2, {nullptr, multipliers, coefficients, 1, rows, column});
}

// Needs multipliers with the AAN factors in them, unlike the three functions above; their tables
// would give wrong samples here.
void druvj_idct_ifast_neon(const int16_t* multipliers, const int16_t* coefficients, SampleRows rows,
                           uint32_t column) {
  runIdct(SaturatingIdct::Fast8x8, {nullptr, multipliers, coefficients, 1, rows, column});
}

}  // namespace nalvo::jpeg
#endif
