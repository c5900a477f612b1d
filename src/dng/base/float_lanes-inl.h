// What the vector kernels of the raw pipeline share: their loop, and the clip to [0, 1].
#if defined(NALVO_DNG_FLOAT_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef NALVO_DNG_FLOAT_LANES_INL_H
#undef NALVO_DNG_FLOAT_LANES_INL_H
#else
#define NALVO_DNG_FLOAT_LANES_INL_H
#endif

#include <hwy/highway.h>

#include <cstddef>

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

// A NaN gives 0 on every processor, which Min and Max alone do not promise.
template <typename V>
HWY_INLINE V clipLanesToUnit(V values) {
  const hn::DFromV<V> d;
  return hn::Min(hn::IfThenElseZero(hn::Gt(values, hn::Zero(d)), values), hn::Set(d, 1.0F));
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
