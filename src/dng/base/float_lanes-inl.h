// What the vector kernels of the raw pipeline share: their loop, loads, stores and clip.
#if defined(NALVO_DNG_FLOAT_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef NALVO_DNG_FLOAT_LANES_INL_H
#undef NALVO_DNG_FLOAT_LANES_INL_H
#else
#define NALVO_DNG_FLOAT_LANES_INL_H
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace nalvo::dng::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Calls `step(tag, index)` for whole vectors and then for single lanes. One body thus serves the
// tail too, and a sample's result does not depend on where in a row it falls.
template <typename Lane, typename Step>
HWY_INLINE void forEachVector(size_t count, const Step& step) {
  const hn::ScalableTag<Lane> whole;
  size_t index = 0;
  for (; index + hn::Lanes(whole) <= count; index += hn::Lanes(whole)) step(whole, index);
  for (; index < count; ++index) step(hn::CappedTag<Lane, 1>(), index);
}

template <typename D>
HWY_INLINE hn::Vec<D> loadAsFloats(D d, const uint16_t* samples) {
  const auto narrow = hn::LoadU(hn::Rebind<uint16_t, D>(), samples);
  return hn::ConvertTo(d, hn::PromoteTo(hn::RebindToSigned<D>(), narrow));
}

// Stores floats as samples of any type; integers drop the fraction.
template <typename V, typename Sample>
HWY_INLINE void storeTruncated(V values, Sample* samples) {
  using D = hn::DFromV<V>;
  const hn::Rebind<Sample, D> stored;
  if constexpr (hwy::IsFloat<Sample>()) {
    hn::StoreU(values, stored, samples);
  } else {
    const auto whole = hn::ConvertTo(hn::RebindToSigned<D>(), values);
    hn::StoreU(hn::DemoteTo(stored, whole), stored, samples);
  }
}

// A NaN gives 0 on every processor, which Min and Max alone do not promise.
template <typename V>
HWY_INLINE V clipLanesToUnit(V values) {
  const hn::DFromV<V> d;
  return hn::Min(hn::IfThenElseZero(hn::Gt(values, hn::Zero(d)), values), hn::Set(d, 1.0F));
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
