// The two lens models, and the bicubic resampling that both drive.
#include "dng/pipeline/opcodes/warp.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dng/pipeline/quadrants.h"

namespace nalvo::dng {
namespace {

// Corrects lens distortion by pulling: for each output pixel the lens model tells where in the
// source to look, and a 4 x 4 window there gives the value. A constructor reads or copies a model
// and refuses an invalid one. doApply fits the frame and the weight tables, lets warpRow fill a
// second image by quadrants, and swaps that in at the end. While the quadrants run, they share the
// model, frame, weights and source read-only. The two models supply their own constants, readSet
// and displacement, which the template calls without virtual dispatch.
constexpr int32_t kTaps = 2 * NalvoDngResampleBicubic::kRadius;

NalvoDngVector readTerms(NalvoDngStream& stream, uint32_t count) {
  NalvoDngVector terms(count);
  for (double& term : terms) term = stream.get_NMDOUBLE();
  return terms;
}

// Needs four terms, the lowest power first: {1, 0.1, 0, 0} at squared 0.25 gives 1.025.
double radialPolynomial(const NalvoDngVector& terms, double squared) {
  return terms[0] + squared * (terms[1] + squared * (terms[2] + squared * terms[3]));
}

// The taps of one direction. Near a border the whole window stops, at phase 0; only where the image
// is too small for that is each tap held inside on its own.
struct TapWindow {
  // Position 10.25 on a side of 100 gives whole 10, first 9, phase 8 and the taps 9 to 12, each
  // multiplied by step.
  TapWindow(double position, int32_t side, ptrdiff_t step) {
    // Coefficients can drive a position to infinity or NaN, for which the integer conversions
    // below would be undefined.
    if (!std::isfinite(position)) Throw_dng_error(DngErrorCode::BadFormat);
    const double whole = std::floor(position);
    const double first = whole + 1 - NalvoDngResampleBicubic::kRadius;
    // Clamping while still in double brings a huge finite position into range before it is
    // converted to int32_t.
    const double pinned = side > kTaps ? std::clamp<double>(first, 0, side - kTaps - 1)
                                       : std::clamp<double>(first, -kTaps, side);
    constexpr uint32_t kPhases = NalvoDngResampleWeight2d::kPhases;
    if (pinned == first) {
      // For a position like -1e-20 the floor is -1 and the difference rounds to 1.0, which would
      // be phase 32. The cap keeps it inside the table.
      phase = std::min(static_cast<uint32_t>((position - whole) * kPhases), kPhases - 1);
    }
    for (int32_t tap = 0; tap < kTaps; ++tap) {
      offsets[tap] = std::clamp(static_cast<int32_t>(pinned) + tap, 0, side - 1) * step;
    }
  }

  uint32_t phase = 0;
  std::array<ptrdiff_t, kTaps> offsets{};
};

// The weights are consumed in sequence, so rows must stay the outer loop and columns the inner
// one, as fillPhase laid them out.
template <typename Sample>
Sample resample(const Sample* plane, const TapWindow& down, const TapWindow& across,
                const float* weights) {
  // A float would lose the low bits of 32-bit samples.
  using Sum = std::conditional_t<std::is_same_v<Sample, uint32_t>, double, float>;
  Sum sum = 0;
  for (const ptrdiff_t row : down.offsets) {
    for (const ptrdiff_t col : across.offsets) {
      sum += *weights++ * static_cast<Sum>(plane[row + col]);
    }
  }
  return truncatedSample<Sample>(sum);
}

}  // namespace

// The range of planes is tested first, since a larger count would carry the iterators past the
// four-element array.
bool NalvoDngWarpParams::isValid() const {
  return planes >= 1 && planes <= kMaxPlanes && isInsideImage(center) &&
         std::all_of(radial.begin(), radial.begin() + planes,
                     [](const NalvoDngVector& terms) { return terms.count() == kRadialTerms; });
}

bool NalvoDngWarpParamsRectilinear::isValid() const {
  return NalvoDngWarpParams::isValid() &&
         std::all_of(tangential.begin(), tangential.begin() + planes,
                     [](const NalvoDngVector& terms) { return terms.count() >= kTangentialTerms; });
}

void NalvoDngWarpParamsRectilinear::readSet(NalvoDngStream& stream, uint32_t set) {
  radial[set] = readTerms(stream, kRadialTerms);
  tangential[set] = readTerms(stream, kTangentialTerms);
}

// Returns the shift, not the new position. With radial terms {1, 0.1, 0, 0} and no tilt, (0, 0.5)
// has squared 0.25 and growth 0.025, so the shift is (0, 0.0125).
NalvoDngPointReal64 NalvoDngWarpParamsRectilinear::displacement(NalvoDngPointReal64 position,
                                                                uint32_t set) const {
  const auto [y, x] = position;
  const double squared = x * x + y * y;
  const double growth = radialPolynomial(radial[set], squared) - 1.0;
  const NalvoDngVector& tilt = tangential[set];
  return {y * growth + tilt[0] * (squared + 2 * y * y) + tilt[1] * (2 * x * y),
          x * growth + tilt[0] * (2 * x * y) + tilt[1] * (squared + 2 * x * x)};
}

void NalvoDngWarpParamsFisheye::readSet(NalvoDngStream& stream, uint32_t set) {
  radial[set] = readTerms(stream, kRadialTerms);
}

// The polynomial works on the angle, so terms {1, 0, 0, 0} still move pixels: at distance 1 the
// angle is 0.7854, growth is -0.2146, and the source lies nearer the center.
NalvoDngPointReal64 NalvoDngWarpParamsFisheye::displacement(NalvoDngPointReal64 position,
                                                            uint32_t set) const {
  const double distance = std::sqrt(position.h * position.h + position.v * position.v);
  // The center stays where it is; the division below would be 0 / 0 there.
  if (distance == 0.0) return {};
  const double angle = std::atan(distance);
  const double growth = angle * radialPolynomial(radial[set], angle * angle) / distance - 1.0;
  return {position.v * growth, position.h * growth};
}

template <typename LensModel>
WarpOpcode<LensModel>::WarpOpcode(NalvoDngStream& stream) : NalvoDngOpcode(LensModel::kId, stream) {
  model_.planes = stream.get_NMUINT32();
  // The count must be checked before it is used: it sizes the parameter block and indexes arrays
  // of kMaxPlanes sets.
  if (model_.planes < 1 || model_.planes > LensModel::kMaxPlanes) {
    throwBadFormat(LensModel::kWrongPlanes);
  }
  // Three rectilinear sets take 4 + (3 * 6 + 2) * 8 = 164 bytes, three fisheye sets 116.
  requireParameterBytes(stream, getParamBytes(model_.planes), sizeof(uint32_t),
                        LensModel::kWrongSize);
  for (uint32_t set = 0; set < model_.planes; ++set) model_.readSet(stream, set);
  model_.center = readOpticalCenter(stream);
  if (!model_.isValid()) throwBadFormat(LensModel::kInvalid);
}

template <typename LensModel>
WarpOpcode<LensModel>::WarpOpcode(const LensModel& model)
    : NalvoDngOpcode(LensModel::kId), model_(model) {
  if (!model_.isValid()) throwBadFormat(LensModel::kInvalid);
}

template <typename LensModel>
void WarpOpcode<LensModel>::init(const NalvoDngRect& wholeImage) {
  frame_ = LensFrame::of(wholeImage, model_.center);
  weights_.initialize_weights(NalvoDngResampleBicubic::Get());
}

template <typename LensModel>
void WarpOpcode<LensModel>::doApply(const StageContext& context, NalvoDngImage& image) {
  // Several sets must cover every plane, so two sets for a three-plane image are refused. Surplus
  // sets are ignored.
  if (model_.planes > 1 && model_.planes < image.planes()) throwBadFormat(LensModel::kWrongPlanes);
  const Placement placement = placementOf(context, image);
  init(placement.whole);
  // Moves the center into this image's own coordinates. maxDistance stays that of the whole
  // picture, so a region bends exactly as it would inside it.
  frame_.center = {frame_.center.v - placement.origin.v, frame_.center.h - placement.origin.h};

  // Output needs its own image, because later pixels still read source samples around positions
  // already passed.
  NalvoDngImage warped(image.bounds(), image.planes(), image.pixelType());
  runOnQuadrants(image.bounds(), [&](const NalvoDngRect& area) {
    withSampleType(image.pixelType(), [&]<typename Sample>(Sample) {
      for (int32_t row = area.top; row < area.bottom && !context.isCancelled(); ++row) {
        this->warpRow(image, row, area.left, area.right, warped.at<Sample>(row, area.left));
      }
    });
  });
  // After a cancel `warped` is only partly filled, so the image keeps its old pixels.
  if (!context.isCancelled()) image.swapDngImage(warped);
  // The tables take 32 * 32 * 16 * 6 bytes, 96 KiB, for each opcode; init builds them again on the
  // next run.
  weights_ = {};  // A file can hold thousands of warps.
}

template <typename LensModel>
template <typename Sample>
void WarpOpcode<LensModel>::warpRow(const NalvoDngImage& source, int32_t row, int32_t left,
                                    int32_t right, Sample* destination) const {
  const NalvoDngPixelBuffer& buffer = source.buffer();
  const double unit = frame_.maxDistance;
  const uint32_t sets = std::min(model_.planes, buffer.planes);
  // One set on three planes computes one pair of windows and uses it three times; three sets
  // compute a pair for each plane. Either way the samples come out in plane order, as destination
  // expects.
  const uint32_t planesPerSet = sets == 1 ? buffer.planes : 1;
  for (int32_t col = left; col < right; ++col) {
    const NalvoDngPointReal64 position{(row - frame_.center.v) / unit,
                                       (col - frame_.center.h) / unit};
    for (uint32_t set = 0; set < sets; ++set) {
      const NalvoDngPointReal64 shift = model_.displacement(position, set);
      // The shift is scaled back to pixels and added to the integer row, so a shift of 0 gives
      // exactly that row and phase 0, free of rounding from the division by unit.
      const TapWindow down(row + unit * shift.v, buffer.area.bottom, buffer.steps.row);
      const TapWindow across(col + unit * shift.h, buffer.area.right, buffer.steps.col);
      const float* weights = weights_.weights32(down.phase, across.phase);
      for (uint32_t plane = set; plane < set + planesPerSet; ++plane) {
        *destination++ = resample(source.at<Sample>(0, 0, plane), down, across, weights);
      }
    }
  }
}

// The member templates are defined only in this source file, and the header declares these
// instances extern, so another lens model needs its own line here to link.
template class WarpOpcode<NalvoDngWarpParamsRectilinear>;
template class WarpOpcode<NalvoDngWarpParamsFisheye>;

}  // namespace nalvo::dng
