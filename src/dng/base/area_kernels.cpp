// The area kernels. Samples that lie side by side go through vectors, others one at a time.
#include "dng/base/area_kernels.h"

#include <array>

#undef HWY_TARGET_INCLUDE
// Converts, looks up and maps samples over rows, columns and planes. Highway includes this file
// again for each target, so the run functions on contiguous samples exist once per target, while
// the HWY_ONCE part is compiled a single time and picks among them at run time. Conversions hand
// whole rows to a run function when both layouts allow it, and otherwise go sample by sample. The
// 16-bit polynomial has no vector kernel of its own: it widens samples into a float work buffer,
// maps them there and narrows them back.
#define HWY_TARGET_INCLUDE "dng/base/area_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "dng/base/float_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace nalvo::dng::HWY_NAMESPACE {

void widenRun(const uint16_t* source, float* destination, size_t count, float factor) {
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    hn::StoreU(hn::Mul(loadAsFloats(d, source + i), hn::Set(d, factor)), d, destination + i);
  });
}

template <typename Sample>
void narrowRun(const float* source, Sample* destination, size_t count, float range) {
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    // Clipping first bounds the sum at range + 0.5, so truncation yields at most `range`. A sample
    // of 0.5 with a range of 255 becomes 127.5, then 128.
    const auto scaled = hn::Mul(clipLanesToUnit(hn::LoadU(d, source + i)), hn::Set(d, range));
    storeTruncated(hn::Add(scaled, hn::Set(d, 0.5F)), destination + i);
  });
}

// HWY_EXPORT builds its table from a plain function name, so each instance of the template gets a
// wrapper.
void narrowRun16(const float* source, uint16_t* destination, size_t count, float range) {
  narrowRun(source, destination, count, range);
}

void narrowRun8(const float* source, uint8_t* destination, size_t count, float range) {
  narrowRun(source, destination, count, range);
}

// The order of the operations fixes the rounding: Horner's rule for low degrees, and a sum of
// powers for the rest.
template <typename D>
HWY_INLINE hn::Vec<D> polynomialOf(D d, hn::Vec<D> x, const float* coefficients, uint32_t degree) {
  constexpr uint32_t kLastHornerDegree = 4;
  if (degree <= kLastHornerDegree) {
    // For degree 2 this gives (c2 * x + c1) * x + c0; for degree 0 the loop does not run and the
    // constant is the result.
    auto sum = hn::Set(d, coefficients[degree]);
    for (uint32_t k = degree; k > 0; --k) {
      sum = hn::Add(hn::Mul(sum, x), hn::Set(d, coefficients[k - 1]));
    }
    return sum;
  }
  auto sum = hn::Set(d, coefficients[0]);
  auto power = x;
  // The power advances after its use, so step k multiplies coefficient k by x to the k.
  for (uint32_t k = 1; k <= degree; ++k, power = hn::Mul(power, x)) {
    sum = hn::Add(sum, hn::Mul(hn::Set(d, coefficients[k]), power));
  }
  return sum;
}

void mapPolynomialRun(float* samples, size_t count, const float* coefficients, uint32_t degree) {
  forEachVector<float>(count, [=](auto d, size_t i) HWY_ATTR {
    const auto one = hn::Set(d, 1.0F);
    const auto mapped = polynomialOf(d, hn::LoadU(d, samples + i), coefficients, degree);
    // A NaN fails the comparison and becomes 1 here, before the clip, which then only has to raise
    // negative results to 0.
    hn::StoreU(clipLanesToUnit(hn::IfThenElse(hn::Lt(mapped, one), mapped, one)), d, samples + i);
  });
}

}  // namespace nalvo::dng::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "dng/base/buffer_size.h"
#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

HWY_EXPORT(widenRun);
HWY_EXPORT(narrowRun16);
HWY_EXPORT(narrowRun8);
HWY_EXPORT(mapPolynomialRun);

// Both converters must agree on every value, because only the layout decides which one runs.
// Source and destination may be the same area with the same steps, as each sample is read before
// its own result is written.
template <typename From, typename To, typename ConvertRun, typename ConvertOne>
void convertArea(From* source, To* destination, AreaCounts counts, SampleSteps in, SampleSteps out,
                 ConvertRun convertRun, ConvertOne convertOne) {
  const bool byRuns = in.rowIsOneRun(counts.planes) && out.rowIsOneRun(counts.planes);
  for (uint32_t row = 0; row < counts.rows; ++row) {
    From* from = source + row * in.row;
    To* to = destination + row * out.row;
    if (byRuns) {
      convertRun(from, to, size_t{counts.cols} * counts.planes);
      continue;
    }
    for (uint32_t plane = 0; plane < counts.planes; ++plane) {
      for (uint32_t col = 0; col < counts.cols; ++col) {
        to[col * out.col + plane * out.plane] = convertOne(from[col * in.col + plane * in.plane]);
      }
    }
  }
}

template <typename Sample>
void narrowArea(const float* source, Sample* destination, AreaCounts counts, SampleSteps in,
                SampleSteps out, uint32_t pixelRange,
                void (*narrowRun)(const float*, Sample*, size_t, float)) {
  const auto range = static_cast<float>(pixelRange);
  // Lone samples repeat the run's clip, scale and added half, so that the layout does not change
  // the rounding.
  convertArea(
      source, destination, counts, in, out,
      [&](const float* from, Sample* to, size_t count) { narrowRun(from, to, count, range); },
      [range](float value) { return saturate<Sample>(clipToUnit(value) * range + 0.5F); });
}

// Maps `count` samples that lie `step` apart, `workSize` at a time.
void mapPolynomial16(uint16_t* samples, uint32_t count, ptrdiff_t step, float* work,
                     uint32_t workSize, const float* coefficients, uint32_t degree) {
  for (uint32_t done = 0; done < count;) {
    // With a work size of 256, 600 samples go in pieces of 256, 256 and 88. The work size must not
    // be 0 while samples remain, or `done` would stand still.
    const AreaCounts piece{.cols = std::min(workSize, count - done)};
    // The work side is packed, as doMapPoly32 reads it with a column pitch of 1. The range makes
    // 65535 count as 1.0, the scale on which the polynomial works.
    DoCopyArea16_R32(samples + done * step, work, piece, {.col = step}, {}, UINT16_MAX);
    doMapPoly32(work, 0, 1, piece.cols, 1, 1, coefficients, degree);
    DoCopyAreaR32_16(work, samples + done * step, piece, {}, {.col = step}, UINT16_MAX);
    done += piece.cols;
  }
}

}  // namespace

void DoCopyArea16_R32(const uint16_t* source, float* destination, AreaCounts counts,
                      SampleSteps sourceSteps, SampleSteps destinationSteps, uint32_t pixelRange) {
  const float factor = 1.0F / static_cast<float>(pixelRange);
  convertArea(
      source, destination, counts, sourceSteps, destinationSteps,
      [factor](const uint16_t* from, float* to, size_t count) {
        HWY_DYNAMIC_DISPATCH(widenRun)(from, to, count, factor);
      },
      [factor](uint16_t sample) { return static_cast<float>(sample) * factor; });
}

void DoCopyAreaR32_16(const float* source, uint16_t* destination, AreaCounts counts,
                      SampleSteps sourceSteps, SampleSteps destinationSteps, uint32_t pixelRange) {
  narrowArea(source, destination, counts, sourceSteps, destinationSteps, pixelRange,
             HWY_DYNAMIC_DISPATCH(narrowRun16));
}

void DoCopyAreaR32_8(const float* source, uint8_t* destination, AreaCounts counts,
                     SampleSteps sourceSteps, SampleSteps destinationSteps, uint32_t pixelRange) {
  narrowArea(source, destination, counts, sourceSteps, destinationSteps, pixelRange,
             HWY_DYNAMIC_DISPATCH(narrowRun8));
}

void doMapArea16(uint16_t* data, AreaCounts counts, SampleSteps steps, const uint16_t* table) {
  const auto lookUp = [table](uint16_t sample) { return table[sample]; };
  const auto lookUpRun = [&](const uint16_t* from, uint16_t* to, size_t count) {
    std::transform(from, from + count, to, lookUp);
  };
  convertArea(data, data, counts, steps, steps, lookUpRun, lookUp);
}

void doMapPoly16(uint16_t* data, ptrdiff_t rowStride, uint32_t rows, uint32_t cols,
                 uint32_t rowPitch, uint32_t colPitch, const float* coefficients, uint32_t degree,
                 uint32_t firstPlane, uint32_t planes, uint32_t planesPerPixel) {
  std::array<float, 256> work;
  for (uint32_t row = 0; row < SafeUint32DivideUp(rows, rowPitch); ++row) {
    for (uint32_t plane = 0; plane < planes; ++plane) {
      // Only columns are scaled by their pitch here; rowStride is already the distance between
      // visited rows. With 5 columns, a pitch of 2 and 3 planes per pixel, the samples mapped lie
      // 0, 6 and 12 after the plane's first.
      mapPolynomial16(data + row * rowStride + firstPlane + plane,
                      SafeUint32DivideUp(cols, colPitch), ptrdiff_t{colPitch} * planesPerPixel,
                      work.data(), work.size(), coefficients, degree);
    }
  }
}

void doMapPoly16(uint16_t* data, float* workRow, ptrdiff_t rowStride, uint32_t rows, uint32_t cols,
                 uint32_t rowPitch, uint32_t colPitch, const float* coefficients, uint32_t degree) {
  for (uint32_t row = 0; row < SafeUint32DivideUp(rows, rowPitch); ++row) {
    // `cols` is never less than the number of visited columns, so the work row takes them in one
    // piece.
    mapPolynomial16(data + row * rowStride, SafeUint32DivideUp(cols, colPitch), colPitch, workRow,
                    cols, coefficients, degree);
  }
}

void doMapPoly32(float* data, ptrdiff_t rowStride, uint32_t rows, uint32_t cols, uint32_t rowPitch,
                 uint32_t colPitch, const float* coefficients, uint32_t degree) {
  const auto mapRun = HWY_DYNAMIC_DISPATCH(mapPolynomialRun);
  // Only neighbouring columns can share a vector. Five columns at a pitch of 2 become three runs
  // of one sample, at 0, 2 and 4, and a pitch of 0 gives no runs.
  const uint32_t runLength = colPitch == 1 ? cols : 1;
  const uint32_t runs = colPitch == 1 ? 1 : SafeUint32DivideUp(cols, colPitch);
  for (uint32_t row = 0; row < SafeUint32DivideUp(rows, rowPitch); ++row) {
    for (size_t run = 0; run < runs; ++run) {
      mapRun(data + row * rowStride + run * colPitch, runLength, coefficients, degree);
    }
  }
}

void doSwapBytes16(uint16_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) data[i] = __builtin_bswap16(data[i]);
}

void doSwapBytes32(uint32_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) data[i] = __builtin_bswap32(data[i]);
}

}  // namespace nalvo::dng
#endif
