// FixVignetteRadial.
#include "dng/pipeline/opcodes/vignette.h"

#include <utility>

namespace nalvo::dng {

// Multiplies every sample by a gain that depends only on the pixel's distance from the optical
// center. Both constructors refuse invalid parameters, so the later steps need no checks of their
// own. doPrepare has to run before processArea, because it sets the frame that gainAt measures in;
// after that the object is only read.
NalvoDngOpcodeFixVignetteRadial::NalvoDngOpcodeFixVignetteRadial(NalvoDngStream& stream)
    : NalvoDngInplaceOpcode(OpcodeId::FixVignetteRadial, stream) {
  // The block is 7 doubles, 56 bytes: five coefficients, then the center, read in that order.
  requireParameterBytes(stream, getParamBytes(), 0,
                        "NalvoDngOpcodeFixVignetteRadial::NalvoDngOpcodeFixVignetteRadial up");
  for (double& coefficient : params_.coefficients) coefficient = stream.get_NMDOUBLE();
  params_.center = readOpticalCenter(stream);
  if (!params_.isValid()) {
    throwBadFormat("NalvoDngOpcodeFixVignetteRadial::NalvoDngOpcodeFixVignetteRadial down");
  }
}

NalvoDngOpcodeFixVignetteRadial::NalvoDngOpcodeFixVignetteRadial(NalvoDngVigetteRadialParams params,
                                                                 uint32_t flags)
    : NalvoDngInplaceOpcode(OpcodeId::FixVignetteRadial, flags), params_(std::move(params)) {
  // A caller's vector can have any length, while gainAt indexes five coefficients unchecked.
  if (!params_.isValid()) {
    throwBadFormat("NalvoDngOpcodeFixVignetteRadial::NalvoDngOpcodeFixVignetteRadial");
  }
}

// Takes whole-image coordinates. Halfway to maxDistance, squared is 0.25; with a first coefficient
// of 0.4 and the others 0, the gain is 1 + 0.25 * 0.4 = 1.1.
double NalvoDngOpcodeFixVignetteRadial::gainAt(double row, double col) const {
  const double down = row - frame_.center.v;
  const double across = col - frame_.center.h;
  const double squared =
      (down * down + across * across) / (frame_.maxDistance * frame_.maxDistance);
  double sum = 0.0;
  // Runs from the highest power down, so each pass multiplies by squared once more and no powers
  // are computed.
  for (size_t k = NalvoDngVigetteRadialParams::kTerms; k > 0; --k) {
    sum = squared * (params_.coefficients[k - 1] + sum);
  }
  return 1.0 + sum;
}

void NalvoDngOpcodeFixVignetteRadial::processArea(const StageContext& context, NalvoDngImage& image,
                                                  const NalvoDngRect& area) const {
  // Adding the origin turns the image's own rows and columns into those of the whole picture, so a
  // region gets the same gains as it would within the full image.
  const NalvoDngPoint origin = placementOf(context, image).origin;
  const uint32_t planes = image.planes();
  withSampleType(image.pixelType(), [&]<typename Sample>(Sample) {
    for (int32_t row = area.top; row < area.bottom; ++row) {
      Sample* pixel = image.at<Sample>(row, area.left);
      // Planes are interleaved, so a column step skips `planes` samples, and one gain serves them
      // all.
      for (int32_t col = area.left; col < area.right; ++col, pixel += planes) {
        const double gain = gainAt(row + origin.v, col + origin.h);
        for (uint32_t plane = 0; plane < planes; ++plane) {
          pixel[plane] = truncatedSample<Sample>(gain * pixel[plane]);
        }
      }
    }
  });
}

}  // namespace nalvo::dng
