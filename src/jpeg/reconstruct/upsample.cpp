// The upsampling methods: one replication over a horizontal and a vertical factor.
#include "jpeg/reconstruct/upsample.h"

#include <cstring>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

// A constant factor lets the compiler do this in vectors.
template <size_t kFactor>
void repeatSamples(const uint8_t* __restrict in, size_t count, uint8_t* __restrict out) {
  for (size_t x = 0; x < count; ++x) {
    for (size_t copy = 0; copy < kFactor; ++copy) out[x * kFactor + copy] = in[x];
  }
}

// Indexed by the horizontal factor minus one, so a factor of 3 finds repeatSamples<3> at index 2.
// A factor outside 1 to 4 would read beyond the table.
constexpr std::array kRepeaters = {repeatSamples<1>, repeatSamples<2>, repeatSamples<3>,
                                   repeatSamples<4>};
static_assert(kRepeaters.size() == kMaxSamplingFactor);

// The index comes from pointer arithmetic, so the component must be an element of this decoder's
// own frame array; a pointer to a copy would give a meaningless index.
const Upsampler::Component& upsamplerOf(const JpegInfo& jpeg, const ComponentInfo* component) {
  return jpeg.output.upsampler.components[component - jpeg.frame.components.data()];
}

SampleRows replicate(const JpegInfo& jpeg, const ComponentInfo* component, SampleRows input,
                     size_t across, size_t down) {
  const Rect& window = jpeg.output.plan.window;
  // The window is widened to whole source samples, since one sample yields several columns. With
  // left 5, right 9 and across 2, first is 2 and count is 5 - 2 = 3, so columns 4 to 9 are
  // written. The buffer rows therefore need room for up to across - 1 columns past the window's
  // right edge.
  const size_t first = window.left / across;
  const size_t count = ceilDiv<size_t>(window.right, across) - first;
  const SampleRows rows = upsamplerOf(jpeg, component).buffer.rows();
  for (size_t row = 0; row < jpeg.output.upsampler.groupHeight; ++row) {
    uint8_t* out = rows[row] + first * across;
    // Only the first row of each run of `down` is expanded; the others copy the row above, which
    // this loop has just finished. Row 0 always expands, so rows[row - 1] never goes below the
    // buffer.
    if (row % down == 0) {
      kRepeaters[across - 1](input[row / down] + first, count, out);
    } else {
      std::memcpy(out, rows[row - 1] + first * across, count * across);
    }
  }
  return rows;
}

}  // namespace

void DRUVJ_DoFullsizeUpsample(JpegInfo*, const ComponentInfo*, SampleRows input,
                              SampleRows* output) {
  *output = input;
}

void DRUVJ_DoH2V1Upsample(JpegInfo* jpeg, const ComponentInfo* component, SampleRows input,
                          SampleRows* output) {
  *output = replicate(*jpeg, component, input, 2, 1);
}

void DRUVJ_DoH2V2Upsample(JpegInfo* jpeg, const ComponentInfo* component, SampleRows input,
                          SampleRows* output) {
  *output = replicate(*jpeg, component, input, 2, 2);
}

void __DRUVJ_DoH2V2Upsample(JpegInfo* jpeg, const ComponentInfo* component, SampleRows input,
                            SampleRows* output) {
  DRUVJ_DoH2V2Upsample(jpeg, component, input, output);
}

void DRUVJ_DoIntegralUpsample(JpegInfo* jpeg, const ComponentInfo* component, SampleRows input,
                              SampleRows* output) {
  const Upsampler::Component& factors = upsamplerOf(*jpeg, component);
  *output = replicate(*jpeg, component, input, factors.h_expand, factors.v_expand);
}

void druvj_h2v1_upsample_neon(int64_t rowCount, int64_t width, SampleRows input,
                              const SampleRows* output) {
  // A width of zero would still touch in[0] and out[-1] below.
  if (width < 1) return;
  for (int64_t row = 0; row < rowCount; ++row) {
    const uint8_t* in = input[row];
    uint8_t* out = (*output)[row];
    // The outermost samples have no neighbour beyond them and are copied unblended. Input 10, 20
    // gives 10, 13, 17, 20: (30 + 20 + 2) >> 2 is 13 and (10 + 60 + 1) >> 2 is 17.
    out[0] = in[0];
    // The two biases alternate, so that the rounding has no drift.
    for (int64_t x = 0; x + 1 < width; ++x) {
      out[2 * x + 1] = static_cast<uint8_t>((3 * in[x] + in[x + 1] + 2) >> 2);
      out[2 * x + 2] = static_cast<uint8_t>((in[x] + 3 * in[x + 1] + 1) >> 2);
    }
    out[2 * width - 1] = in[width - 1];
  }
}

}  // namespace nalvo::jpeg
