// Applies the kernels of a pattern row. Both sample types are summed as floats: 16-bit samples
// times weights in 256ths need 24 bits, so those sums are exact.
#include "dng/pipeline/demosaic/bilinear_rows.h"

#include <algorithm>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
// The foreach_target header includes the file named here again for each instruction set, so the
// path must stay that of this file.
#define HWY_TARGET_INCLUDE "dng/pipeline/demosaic/bilinear_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "dng/base/float_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::dng::HWY_NAMESPACE {

// A load of weights begins at a phase below the pattern's width, at most kMaxExpandedSide, and the
// array has kMaxLanes entries beyond that. A wider vector would read past its end.
static_assert(HWY_MAX_BYTES / sizeof(float) <= RowTap::kMaxLanes);

// With a repeat of 2 and a side of 10, -1 becomes 1 and 10 becomes 8, so the colour is kept. The
// final max matters where the side is shorter than the repeat: at side 1, -1 goes to 1, back to -1
// and then to 0, which stays in bounds but may be another colour. The repeat must be positive or
// the loops do not end.
int32_t movedInside(int32_t position, int32_t side, int32_t repeat) {
  while (position < 0) position += repeat;
  while (position >= side) position -= repeat;
  return std::max(position, 0);
}

template <typename Sample>
class RowInterpolator {
 public:
  // The origin is scaled to output cells before the row is added: origin 3, scale 1 and row 2 give
  // 5, which is row 1 of a pattern of two. The size_t factor widens the products. The initializers
  // read pattern_, so it must stay declared before kernels_ and firstPhase_. The job is kept by
  // reference and must outlive this object.
  explicit RowInterpolator(const BilinearRow& job)
      : job_(job),
        pattern_(job.pattern),
        kernels_(pattern_.rows[(size_t{1} * job.origin.v * pattern_.scale.v + job.row) %
                               pattern_.rows.size()]),
        firstPhase_(size_t{1} * job.origin.h * pattern_.scale.h % pattern_.cols) {}

  void run(Sample* destination) const {
    // Vectors need every tap inside the row, and neighbouring outputs on neighbouring samples.
    const bool isDense = pattern_.scale.h == 1 && job_.source.planes() == 1;
    // With a reach of 1 and a stretch from 0 to 100 over a source 100 wide, the vectors take 1 to
    // 99 and sampleAt does the two border columns. The outer min keeps the first loop from running
    // past the right end.
    const int32_t innerLeft = std::min(std::max(job_.left, kernels_.reach), job_.right);
    const int32_t innerRight = std::min(job_.right, job_.source.bounds().right - kernels_.reach);
    int32_t col = job_.left;
    if (isDense && innerLeft < innerRight) {
      for (; col < innerLeft; ++col) destination[col - job_.left] = sampleAt(col);
      runInner(innerLeft, innerRight - innerLeft, destination + (innerLeft - job_.left));
      col = innerRight;
    }
    // Finishes the right border, or does the whole stretch where the vector path was not taken.
    for (; col < job_.right; ++col) destination[col - job_.left] = sampleAt(col);
  }

 private:
  static constexpr bool kIsFloat = std::is_floating_point_v<Sample>;
  // The conversion to an integer cuts off the fraction, so adding a half first rounds to nearest:
  // 10.5 becomes 11.
  static constexpr float kRounding = kIsFloat ? 0.0F : 0.5F;
  // The bound for a row in which no two kernels share a tap position.
  static constexpr size_t kMaxRowTaps = kMaxExpandedSide * NalvoDngBilinearKernel::kMaxTaps;

  uint32_t phaseOf(uint32_t col) const { return (firstPhase_ + col) % pattern_.cols; }

  // The shift divides an output row by the scale, which works for scales 1 and 2: output row 5 of
  // a pattern with doubled rows lies on mosaic row 2.
  int32_t sourceRowOf(NalvoDngPoint tap) const {
    return movedInside((job_.row >> (pattern_.scale.v - 1)) + tap.v, job_.source.bounds().bottom,
                       pattern_.mosaicRepeat.rows);
  }

  // The slow path, which moves each tap inside separately and so works at any column and any
  // scale.
  Sample sampleAt(int32_t col) const {
    float sum = 0.0F;
    for (const auto& tap : kernels_.kernels[phaseOf(col)].taps()) {
      const int32_t sourceCol = movedInside((col >> (pattern_.scale.h - 1)) + tap.position.h,
                                            job_.source.bounds().right, pattern_.mosaicRepeat.cols);
      sum += *job_.source.at<Sample>(sourceRowOf(tap.position), sourceCol, job_.sourcePlane) *
             tap.weight;
    }
    return static_cast<Sample>(sum + kRounding);
  }

  template <typename D>
  static HWY_INLINE hn::Vec<D> weighted(D d, const Sample* samples, hn::Vec<D> weights) {
    if constexpr (kIsFloat) {
      // An infinite sample must not reach the lanes that have no such tap.
      return hn::IfThenZeroElse(hn::Eq(weights, hn::Zero(d)),
                                hn::Mul(hn::LoadU(d, samples), weights));
    } else {
      // No mask is needed here, because a 16-bit sample is finite and gives 0 when multiplied by
      // 0.
      return hn::Mul(loadAsFloats(d, samples), weights);
    }
  }

  void runInner(int32_t left, size_t count, Sample* destination) const {
    const RowTap* taps = kernels_.taps.data();
    const size_t tapCount = kernels_.taps.size();
    const Sample* sources[kMaxRowTaps];
    for (size_t t = 0; t < tapCount; ++t) {
      // Rows may still need moving inside, but columns do not: run keeps the stretch at least
      // `reach` away from both sides. One pointer for each tap therefore serves the whole stretch.
      sources[t] = job_.source.at<Sample>(sourceRowOf(taps[t].position), left + taps[t].position.h);
    }
    const uint32_t period = pattern_.cols;
    const uint32_t leftPhase = phaseOf(left);
    forEachVector<float>(count, [=, &sources](auto d, size_t i) HWY_ATTR {
      // Lane k of this vector is column left + i + k, and its weight is entry phase + k. With a
      // period of 2, a left phase of 1 and i = 8, the load begins at entry 1.
      const uint32_t phase = (leftPhase + static_cast<uint32_t>(i)) % period;
      auto sum = hn::Zero(d);
      for (size_t t = 0; t < tapCount; ++t) {
        sum = hn::Add(sum, weighted(d, sources[t] + i, hn::LoadU(d, &taps[t].weights[phase])));
      }
      storeTruncated(hn::Add(sum, hn::Set(d, kRounding)), destination + i);
    });
  }

  const BilinearRow& job_;
  const NalvoDngBilinearPattern& pattern_;
  const NalvoDngBilinearPattern::Row& kernels_;
  uint32_t firstPhase_;
};

template <typename Sample>
void interleave(const Sample* rows, size_t width, size_t planes, Sample* pixels) {
  // Three planes have a vector store of their own; other counts take the scalar loops below.
  if (planes == 3) {
    forEachVector<Sample>(width, [=](auto d, size_t i) HWY_ATTR {
      hn::StoreInterleaved3(hn::LoadU(d, rows + i), hn::LoadU(d, rows + width + i),
                            hn::LoadU(d, rows + 2 * width + i), d, pixels + 3 * i);
    });
    return;
  }
  for (size_t plane = 0; plane < planes; ++plane) {
    // In a row 4 wide with 3 planes, sample 2 of plane 1 is read from index 6 and written to index
    // 7.
    for (size_t i = 0; i < width; ++i) pixels[i * planes + plane] = rows[plane * width + i];
  }
}

void DoBilinearRow16(const BilinearRow& row, uint16_t* destination) {
  RowInterpolator<uint16_t>(row).run(destination);
}

void DoBilinearRow32(const BilinearRow& row, float* destination) {
  RowInterpolator<float>(row).run(destination);
}

void interleave16(const uint16_t* rows, size_t width, size_t planes, uint16_t* pixels) {
  interleave(rows, width, planes, pixels);
}

void interleave32(const float* rows, size_t width, size_t planes, float* pixels) {
  interleave(rows, width, planes, pixels);
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::dng {

// Each table holds one function pointer per instruction set and is built from a plain function
// name, which is why the templates have wrappers. HWY_ONCE keeps the tables from being defined
// again on each pass over this file.
HWY_EXPORT(DoBilinearRow16);
HWY_EXPORT(DoBilinearRow32);
HWY_EXPORT(interleave16);
HWY_EXPORT(interleave32);

void DoBilinearRow16(const BilinearRow& row, uint16_t* destination) {
  HWY_DYNAMIC_DISPATCH(DoBilinearRow16)(row, destination);
}

void DoBilinearRow32(const BilinearRow& row, float* destination) {
  HWY_DYNAMIC_DISPATCH(DoBilinearRow32)(row, destination);
}

void interleavePlanes(const uint16_t* planeRows, size_t width, size_t planes, uint16_t* pixels) {
  HWY_DYNAMIC_DISPATCH(interleave16)(planeRows, width, planes, pixels);
}

void interleavePlanes(const float* planeRows, size_t width, size_t planes, float* pixels) {
  HWY_DYNAMIC_DISPATCH(interleave32)(planeRows, width, planes, pixels);
}

}  // namespace nalvo::dng
#endif
