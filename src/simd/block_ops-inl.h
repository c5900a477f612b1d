// Operations that Highway lacks for kernels that keep one independent problem in each 128-bit
// block of a vector. None of them moves a lane from one block to another, except the loads.

#if defined(NALVO_SIMD_BLOCK_OPS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef NALVO_SIMD_BLOCK_OPS_INL_H
#undef NALVO_SIMD_BLOCK_OPS_INL_H
#else
#define NALVO_SIMD_BLOCK_OPS_INL_H
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace nalvo::simd::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

inline constexpr size_t kBlockBytes = 16;

template <class D>
inline constexpr size_t kBlocksPerVector = hn::MaxLanes(D()) * sizeof(hn::TFromD<D>) / kBlockBytes;

// Fills block i of the vector from first + i * stride.
template <class D>
HWY_INLINE hn::Vec<D> loadBlocks(D d, const hn::TFromD<D>* first, size_t stride) {
  if constexpr (kBlocksPerVector<D> == 1) {
    return hn::LoadU(d, first);
  } else {
    const hn::Half<D> half;
    const auto* second = first + stride * kBlocksPerVector<D> / 2;
    return hn::Combine(d, loadBlocks(half, second, stride), loadBlocks(half, first, stride));
  }
}

// The 32-bit counterpart of a vector of 16-bit lanes: lanes 0..3 and lanes 4..7 of each block.
template <class D16>
struct Widened {
  hn::Vec<hn::RepartitionToWide<D16>> lower;
  hn::Vec<hn::RepartitionToWide<D16>> upper;
};

template <class D16>
HWY_INLINE Widened<D16> add(const Widened<D16>& a, const Widened<D16>& b) {
  return {hn::Add(a.lower, b.lower), hn::Add(a.upper, b.upper)};
}

template <class D16>
HWY_INLINE Widened<D16> subtract(const Widened<D16>& a, const Widened<D16>& b) {
  return {hn::Sub(a.lower, b.lower), hn::Sub(a.upper, b.upper)};
}

// a * weightA + b * weightB in 32 bits.
template <class D16>
HWY_INLINE Widened<D16> weightedSum([[maybe_unused]] D16 d, hn::Vec<D16> a, int16_t weightA,
                                    hn::Vec<D16> b, int16_t weightB) {
  const hn::RepartitionToWide<D16> d32;
  using V32 = hn::Vec<decltype(d32)>;
#if HWY_TARGET == HWY_NEON && HWY_ARCH_ARM_A64
  return {V32(vmlal_n_s16(vmull_n_s16(vget_low_s16(a.raw), weightA), vget_low_s16(b.raw), weightB)),
          V32(vmlal_high_n_s16(vmull_high_n_s16(a.raw, weightA), b.raw, weightB))};
#else
  const auto weights =
      hn::BitCast(d, hn::Set(d32, (int32_t{weightB} << 16) | static_cast<uint16_t>(weightA)));
  Widened<D16> sums;
  V32 odd = hn::Zero(d32);
  sums.lower =
      hn::ReorderWidenMulAccumulate(d32, hn::InterleaveLower(d, a, b), weights, hn::Zero(d32), odd);
  sums.lower = hn::RearrangeToOddPlusEven(sums.lower, odd);
  odd = hn::Zero(d32);
  sums.upper =
      hn::ReorderWidenMulAccumulate(d32, hn::InterleaveUpper(d, a, b), weights, hn::Zero(d32), odd);
  sums.upper = hn::RearrangeToOddPlusEven(sums.upper, odd);
  return sums;
#endif
}

// The inverse of widening, after an arithmetic shift; saturates.
template <int kShift, class D16>
HWY_INLINE hn::Vec<D16> narrowSaturated(D16 d, const Widened<D16>& wide) {
  return hn::ReorderDemote2To(d, hn::ShiftRight<kShift>(wide.lower),
                              hn::ShiftRight<kShift>(wide.upper));
}

// Each block of the result holds that block of `a`, then of `b`, saturated to 0..255.
template <class D16, class D8 = hn::Repartition<uint8_t, D16>>
HWY_INLINE hn::Vec<D8> packBytes(D16 /*d*/, hn::Vec<D16> a, hn::Vec<D16> b) {
  if constexpr (kBlocksPerVector<D16> == 1) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSSE3
    return hn::Vec<D8>{_mm_packus_epi16(a.raw, b.raw)};
#else
    const hn::Half<D8> half;
    return hn::Combine(D8(), hn::DemoteTo(half, b), hn::DemoteTo(half, a));
#endif
  }
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  if constexpr (kBlocksPerVector<D16> == 2) return hn::Vec<D8>{_mm256_packus_epi16(a.raw, b.raw)};
#endif
}

// Interleaves the lower (upper) halves of each block of two vectors in units of `Unit`.
template <class Unit, class V>
HWY_INLINE V zipLower(V a, V b) {
  const hn::DFromV<V> d;
  const hn::Repartition<Unit, decltype(d)> units;
  return hn::BitCast(d, hn::InterleaveLower(units, hn::BitCast(units, a), hn::BitCast(units, b)));
}

template <class Unit, class V>
HWY_INLINE V zipUpper(V a, V b) {
  const hn::DFromV<V> d;
  const hn::Repartition<Unit, decltype(d)> units;
  return hn::BitCast(d, hn::InterleaveUpper(units, hn::BitCast(units, a), hn::BitCast(units, b)));
}

// Transposes the 4 x 4 matrix of 32-bit units in each block.
template <class V>
HWY_INLINE void transpose4x4(V& v0, V& v1, V& v2, V& v3) {
  const V left01 = zipLower<uint32_t>(v0, v1);
  const V right01 = zipUpper<uint32_t>(v0, v1);
  const V left23 = zipLower<uint32_t>(v2, v3);
  const V right23 = zipUpper<uint32_t>(v2, v3);
  v0 = zipLower<uint64_t>(left01, left23);
  v1 = zipUpper<uint64_t>(left01, left23);
  v2 = zipLower<uint64_t>(right01, right23);
  v3 = zipUpper<uint64_t>(right01, right23);
}

}  // namespace nalvo::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
