// The forward DCT and the quantiser on vectors. Each 128 bits of a vector hold one line of a block
// of their own, so a wider vector does several blocks at once.
#include "jpeg/encode/dct/forward_dct.h"

#include "jpeg/encode/dct/dct_weights.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further instruction set, so it must follow
// the file if the file moves.
#define HWY_TARGET_INCLUDE "jpeg/encode/dct/forward_dct.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "simd/block_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::encode::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace ops = simd::HWY_NAMESPACE;
using dct::Pass;

using OneBlock = hn::Full128<int16_t>;
using ManyBlocks = hn::ScalableTag<int16_t>;

// Vector i holds line i of every block in progress, one block to each 128 bits.
template <class D>
using Lines = hn::Vec<D>[kBlockSide];

template <class D>
HWY_INLINE void loadCentered(D d, const uint8_t* const* rows, size_t column, Lines<D>& lines) {
  // A byte vector with as many lanes as d has. At 256 bits that is 16 samples from one row:
  // columns 0 to 7 go to the first block and 8 to 15 to the second. Centring maps 0..255 to
  // -128..127.
  const hn::Rebind<uint8_t, D> bytes;
  for (size_t i = 0; i < kBlockSide; ++i) {
    lines[i] = hn::Sub(hn::PromoteTo(d, hn::LoadU(bytes, rows[i] + column)),
                       hn::Set(d, dct::kSampleCenter));
  }
}

template <class D>
HWY_INLINE void transpose(D /*d*/, Lines<D>& lines) {
  Lines<D> pairs;
  for (size_t i = 0; i < 4; ++i) {
    pairs[i] = ops::zipLower<uint16_t>(lines[2 * i], lines[2 * i + 1]);
    pairs[i + 4] = ops::zipUpper<uint16_t>(lines[2 * i], lines[2 * i + 1]);
  }
  ops::transpose4x4(pairs[0], pairs[1], pairs[2], pairs[3]);
  ops::transpose4x4(pairs[4], pairs[5], pairs[6], pairs[7]);
  for (size_t i = 0; i < kBlockSide; ++i) lines[i] = pairs[i];
}

template <Pass kPass, class D>
HWY_INLINE hn::Vec<D> descale(D d, const ops::Widened<D>& products) {
  constexpr int kBits = dct::descaleBits(kPass);
  // Half of the divisor, so the shift rounds to nearest: 1024 for the 11 bits of the row pass,
  // 16384 for the 15 bits of the column pass. It is added to both parts of the widened products.
  const auto half = hn::Set(hn::RepartitionToWide<D>(), 1 << (kBits - 1));
  return ops::narrowSaturated<kBits>(d, ops::add(products, {half, half}));
}

// Outputs 0 and 4 need no multiplication and stay within 16 bits.
template <Pass kPass, class D>
HWY_INLINE hn::Vec<D> rescaleSum([[maybe_unused]] D d, hn::Vec<D> sum) {
  // Equals weighing by 2^13 and descaling. The row pass leaves sum * 4 and the column pass (sum +
  // 2) >> 2. The tightest case is a black block: rows give 8 * -128 * 4 = -4096, and eight of
  // those make -32768, which just fits.
  if constexpr (kPass == Pass::Rows) {
    return hn::ShiftLeft<dct::kCarriedBits>(sum);
  } else {
    return hn::ShiftRight<dct::kCarriedBits>(
        hn::Add(sum, hn::Set(d, 1 << (dct::kCarriedBits - 1))));
  }
}

// The one-dimensional DCT across the eight vectors, in every lane.
template <Pass kPass, class D>
HWY_INLINE void transformAcross(D d, Lines<D>& lines) {
  // Everything is folded into sums and differences before any line is written, because the outputs
  // replace the inputs.
  hn::Vec<D> sums[4];
  hn::Vec<D> differences[4];
  for (size_t i = 0; i < 4; ++i) {
    sums[i] = hn::Add(lines[i], lines[7 - i]);
    differences[i] = hn::Sub(lines[i], lines[7 - i]);
  }
  const auto outer = hn::Add(sums[0], sums[3]);
  const auto inner = hn::Add(sums[1], sums[2]);
  lines[0] = rescaleSum<kPass>(d, hn::Add(outer, inner));
  lines[4] = rescaleSum<kPass>(d, hn::Sub(outer, inner));
  HWY_UNROLL(2)
  for (size_t i = 0; i < 2; ++i) {
    const auto& weights = dct::kEvenWeights[i];
    // Fills outputs 2 and 6; the loop below fills 1, 3, 5 and 7. The products are summed at 32
    // bits and rounded once, as in accurateLine, which keeps the two forms equal.
    lines[2 + 4 * i] = descale<kPass>(d, ops::weightedSum(d, hn::Sub(sums[0], sums[3]), weights[0],
                                                          hn::Sub(sums[1], sums[2]), weights[1]));
  }
  HWY_UNROLL(4)
  for (size_t i = 0; i < 4; ++i) {
    const auto& weights = dct::kOddWeights[i];
    lines[1 + 2 * i] = descale<kPass>(
        d, ops::add(ops::weightedSum(d, differences[0], weights[0], differences[1], weights[1]),
                    ops::weightedSum(d, differences[2], weights[2], differences[3], weights[3])));
  }
}

// transformAcross works down the vectors, so the block is turned first to make that the row pass,
// then turned back for the columns, which also restores natural order. The passes cannot trade
// places: the first adds two bits of precision and the second removes them.
template <class D>
HWY_INLINE void transform(D d, Lines<D>& lines) {
  transpose(d, lines);
  transformAcross<Pass::Rows>(d, lines);
  transpose(d, lines);
  transformAcross<Pass::Columns>(d, lines);
}

// x86 has no 16-bit shift by lane, so there the shift is a second multiplication.
template <class D>
HWY_INLINE hn::Vec<D> quantizeLine(D d, hn::Vec<D> line, const EncDivisors& divisors, size_t at) {
  const hn::RebindToUnsigned<D> du;
  // The division runs on magnitudes, in unsigned lanes, so that positive and negative coefficients
  // round alike. LoadDup128 repeats the eight divisors of this line for every block in the vector.
  const auto rounded =
      hn::Add(hn::BitCast(du, hn::Abs(line)), hn::LoadDup128(du, &divisors.correction[at]));
  const auto scaled = hn::MulHigh(rounded, hn::LoadDup128(du, &divisors.reciprocal[at]));
#if HWY_ARCH_X86
  // Keeping the high half of a product with 2^(16 - shift) is the same as shifting right by shift.
  // The scale and shift tables must therefore agree: a shift of 2 needs a scale of 16384.
  const auto quotient = hn::MulHigh(scaled, hn::LoadDup128(du, &divisors.scale[at]));
#else
  const auto quotient = hn::Shr(scaled, hn::LoadDup128(du, &divisors.shift[at]));
#endif
  // Puts the sign back without a branch. For a negative input sign is -1, so a quotient of 5
  // becomes -6 after the Xor and -5 after the subtraction; for other inputs sign is 0 and nothing
  // changes.
  const auto sign = hn::BroadcastSignBit(line);
  return hn::Sub(hn::Xor(hn::BitCast(d, quotient), sign), sign);
}

// Halves the vector until one block's 128 bits remain. With four blocks the lower half goes to
// blocks 0 and 1 and the upper to 2 and 3, each at the same offset within its block.
template <class D>
HWY_INLINE void storeLine(D d, hn::Vec<D> line, Block* blocks, size_t at) {
  if constexpr (ops::kBlocksPerVector<D> == 1) {
    hn::StoreU(line, d, blocks->data() + at);
  } else {
    const hn::Half<D> half;
    storeLine(half, hn::LowerHalf(half, line), blocks, at);
    storeLine(half, hn::UpperHalf(half, line), blocks + ops::kBlocksPerVector<D> / 2, at);
  }
}

template <class D>
HWY_INLINE void transformVector(D d, const uint8_t* const* rows, size_t column,
                                const EncDivisors& divisors, Block* output) {
  Lines<D> lines;
  loadCentered(d, rows, column, lines);
  transform(d, lines);
  HWY_UNROLL(8)
  for (size_t i = 0; i < kBlockSide; ++i) {
    storeLine(d, quantizeLine(d, lines[i], divisors, i * kBlockSide), output, i * kBlockSide);
  }
}

HWY_INLINE void storeBlock(const Lines<OneBlock>& lines, int16_t* block) {
  for (size_t i = 0; i < kBlockSide; ++i) hn::StoreU(lines[i], OneBlock(), block + i * kBlockSide);
}

}  // namespace

void transformRun(const uint8_t* const* rows, size_t column, size_t count,
                  const EncDivisors& divisors, Block* output) {
  // Full vectors first, then single blocks, so nothing is read or written past the run. With two
  // blocks to a vector, a count of 5 takes two wide steps and one narrow one.
  constexpr size_t kStep = ops::kBlocksPerVector<ManyBlocks>;
  size_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    transformVector(ManyBlocks(), rows, column + i * kBlockSide, divisors, output + i);
  }
  for (; i < count; ++i) {
    transformVector(OneBlock(), rows, column + i * kBlockSide, divisors, output + i);
  }
}

// This function and the two after it expose the steps singly. They use the same helpers as
// transformRun, so going step by step gives the same coefficients.
void centerBlock(const uint8_t* const* rows, size_t column, int16_t* workspace) {
  Lines<OneBlock> lines;
  loadCentered(OneBlock(), rows, column, lines);
  storeBlock(lines, workspace);
}

void transformBlock(int16_t* workspace) {
  Lines<OneBlock> lines;
  for (size_t i = 0; i < kBlockSide; ++i) {
    lines[i] = hn::LoadU(OneBlock(), workspace + i * kBlockSide);
  }
  transform(OneBlock(), lines);
  storeBlock(lines, workspace);
}

void quantizeBlock(int16_t* output, const EncDivisors& divisors, const int16_t* workspace) {
  const OneBlock d;
  for (size_t at = 0; at < kBlockArea; at += kBlockSide) {
    // Each line is loaded before its result is stored, so output may be the workspace itself.
    hn::StoreU(quantizeLine(d, hn::LoadU(d, workspace + at), divisors, at), d, output + at);
  }
}

}  // namespace nalvo::encode::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::encode {

// Builds the table of per-target versions that HWY_DYNAMIC_DISPATCH selects from at run time.
// HWY_ONCE keeps this part from being compiled again for every target.
HWY_EXPORT(transformRun);
HWY_EXPORT(centerBlock);
HWY_EXPORT(transformBlock);
HWY_EXPORT(quantizeBlock);

void __ruv_jpeg_enc_do_forward_dct(const EncDivisors* divisors, const uint8_t* const* rows,
                                   Block* output, EncDctJob* job) {
  const auto run = HWY_DYNAMIC_DISPATCH(transformRun);
  run(rows + job->row, job->column, job->blockCount, *divisors, output);
  // Lets the caller go on to the next run with the same job: from column 0, three blocks move it
  // to 24. The row is left alone, so a new row of blocks needs both set again.
  job->column += job->blockCount * kBlockSide;
}

// Despite the suffix, this and the two functions below run whichever target the dispatch picks for
// the processor, not only NEON.
void convsamp_neon(const uint8_t* const* rows, uint32_t column, int16_t* workspace) {
  HWY_DYNAMIC_DISPATCH(centerBlock)(rows, column, workspace);
}

void njpeg_fdct_islow_neon(int16_t* workspace) { HWY_DYNAMIC_DISPATCH(transformBlock)(workspace); }

void quantize_neon(int16_t* output, const EncDivisors* divisors, const int16_t* workspace) {
  HWY_DYNAMIC_DISPATCH(quantizeBlock)(output, *divisors, workspace);
}

}  // namespace nalvo::encode
#endif
