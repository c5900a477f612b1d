// Splits a vector of bytes into its even and odd ones, as 16-bit lanes, and joins them again. A
// kernel can so work on neighbouring samples apart without moving any lane.

#if defined(NALVO_SIMD_BYTE_PAIRS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef NALVO_SIMD_BYTE_PAIRS_INL_H
#undef NALVO_SIMD_BYTE_PAIRS_INL_H
#else
#define NALVO_SIMD_BYTE_PAIRS_INL_H
#endif

#include <hwy/highway.h>

#include "simd/block_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::simd::HWY_NAMESPACE {

template <class V, class D16 = hn::Repartition<int16_t, hn::DFromV<V>>>
HWY_INLINE hn::Vec<D16> evenBytes(V bytes) {
  return hn::And(hn::BitCast(D16(), bytes), hn::Set(D16(), 0xFF));
}

template <class V, class D16 = hn::Repartition<int16_t, hn::DFromV<V>>>
HWY_INLINE hn::Vec<D16> oddBytes(V bytes) {
  return hn::BitCast(D16(), hn::ShiftRight<8>(hn::BitCast(hn::RebindToUnsigned<D16>(), bytes)));
}

// For lanes that lie in 0..255.
template <class V16, class D8 = hn::Repartition<uint8_t, hn::DFromV<V16>>>
HWY_INLINE hn::Vec<D8> joinBytes(V16 even, V16 odd) {
  return hn::BitCast(D8(), hn::Or(even, hn::ShiftLeft<8>(odd)));
}

// Saturates each lane to 0..255 first.
template <class V16, class D8 = hn::Repartition<uint8_t, hn::DFromV<V16>>>
HWY_INLINE hn::Vec<D8> joinSaturatedBytes(V16 even, V16 odd) {
  alignas(kBlockBytes) static constexpr uint8_t kZip[] = {0, 8,  1, 9,  2, 10, 3, 11,
                                                          4, 12, 5, 13, 6, 14, 7, 15};
  return hn::TableLookupBytes(packBytes(hn::DFromV<V16>(), even, odd), hn::LoadDup128(D8(), kZip));
}

}  // namespace nalvo::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
