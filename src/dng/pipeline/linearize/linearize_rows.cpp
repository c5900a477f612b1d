// The vector loops of linearization.
#include "dng/pipeline/linearize/linearize_rows.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must lead back to this
// file.
#define HWY_TARGET_INCLUDE "dng/pipeline/linearize/linearize_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "dng/base/float_lanes-inl.h"

// Runs two row loops, one in fixed point and one in floats, compiled once for each instruction set
// that Highway targets. The plain functions at the end hand their arguments to the version that
// suits the processor at run time.
HWY_BEFORE_NAMESPACE();
namespace nalvo::dng::HWY_NAMESPACE {

void lookUpAndSubtractBlack(const uint16_t* source, const int32_t* lookup, int32_t rowBlack,
                            const int32_t* columnBlacks, uint16_t* destination, size_t count) {
  // Half a unit, 128, makes the shift round to nearest: an entry of 256000 less a column black of
  // 25728 gives (256000 + 128 - 25728) >> 8 = 900, where the exact value is 899.5.
  const int32_t roundingLessBlack = (1 << (kLinearFractionBits - 1)) - rowBlack;
  forEachVector<int32_t>(count, [=](auto d, size_t i) HWY_ATTR {
    const hn::Rebind<uint16_t, decltype(d)> d16;
    // Nothing checks the index, so `lookup` needs an entry for each value found in `source`.
    const auto scaled = hn::GatherIndex(d, lookup, hn::PromoteTo(d, hn::LoadU(d16, source + i)));
    const auto offset = hn::Sub(hn::Set(d, roundingLessBlack), hn::LoadU(d, columnBlacks + i));
    const auto linear = hn::ShiftRight<kLinearFractionBits>(hn::Add(scaled, offset));
    // The demotion saturates: a negative result becomes 0, one past 16 bits 65535.
    hn::StoreU(hn::DemoteTo(d16, linear), d16, destination + i);
  });
}

void scaleAndSubtractBlack(float* samples, float scale, float rowBlack, const float* columnBlacks,
                           bool clips, size_t count) {
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    const auto scaled = hn::Mul(hn::LoadU(d, samples + i), hn::Set(d, scale));
    const auto linear =
        hn::Sub(hn::Sub(scaled, hn::Set(d, rowBlack)), hn::LoadU(d, columnBlacks + i));
    hn::StoreU(clips ? clipLanesToUnit(linear) : linear, d, samples + i);
  });
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::dng {

HWY_EXPORT(lookUpAndSubtractBlack);
HWY_EXPORT(scaleAndSubtractBlack);

void lookUpAndSubtractBlack(const uint16_t* source, const int32_t* lookup, int32_t rowBlack,
                            const int32_t* columnBlacks, uint16_t* destination, size_t count) {
  HWY_DYNAMIC_DISPATCH(lookUpAndSubtractBlack)
  (source, lookup, rowBlack, columnBlacks, destination, count);
}

void scaleAndSubtractBlack(float* samples, float scale, float rowBlack, const float* columnBlacks,
                           bool clips, size_t count) {
  HWY_DYNAMIC_DISPATCH(scaleAndSubtractBlack)(samples, scale, rowBlack, columnBlacks, clips, count);
}

}  // namespace nalvo::dng
#endif
