// The front door: a single-threaded decode of a job's JPEG, or of its region.
#include "jpeg/decode/child_job.h"
#include "jpeg/decode/decode_image.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/mid_point.h"
#include "jpeg/decode/region_map.h"
#include "jpeg/decode/sample_size.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/transform/resize.h"

namespace nalvo::jpeg {
namespace {

using ResizeFunc = void (*)(const uint8_t* source, uint8_t* target, int32_t sourceWidth,
                            int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);

ResizeFunc areaResizeFor(ColorType type) {
  if (packedPixelSize(type) == 4) return nalvo_resize_rgba8888;
  if (type == ColorType::I420) return nalvo_resize_yuv420;
  return isYuv420(type) ? nalvo_resize_nv21 : nullptr;
}

bool decodeOnce(DecInfo& job, void* buffer, Size size) {
  const auto reader = openReader(job, {"NALVODRUV_DecodeJPEG", 3918, 3925});
  if (!reader) return false;
  if (!usesRegionMap(job)) {
    job.mode = static_cast<int32_t>(DecMode::Normal);
    job.imageWidth = job.imageHeight = 0;  // until the header has been read again
  }
  return DRUVJ_DecodeFrame(&job, reader.get(), buffer, size.width, size.height);
}

// A job with a map always decodes a region: the whole output, when its caller named none.
bool decodeWithMap(DecInfo& job, void* buffer, Size size) {
  const DecRegion asked = job.region;
  const ScopeExit restore([&] { job.region = asked; });
  if (!asked.enabled) job.region = makeRegion(0, 0, size.width, size.height);
  return decodeOnce(job, buffer, size);
}

// Below 1/8 the decoder picks single blocks, which looks rough once it is resampled as well. Such
// targets get an area resize of the 1/8 picture instead. The image size that this needs before
// the header is read again comes from a JPEG probe, never from another format's header, which may
// claim any size.
bool isStrongReduction(const DecInfo& job, Size size) {
  constexpr uint32_t kReduction = 16;
  const ImageType type = imageTypeOf(job);
  if (type != ImageType::Jpeg && type != ImageType::Unknown) return false;
  const Reduction reduction = {job.imageWidth, job.imageHeight, size.width, size.height};
  const bool exact = exactSampleSize(reduction) != 0 &&
                     job.header.maxHorizontalSampling < kMaxSamplingFactor &&
                     job.header.maxVerticalSampling < kMaxSamplingFactor;
  const bool bothSidesResize = size.width > 1 && size.height > 1 &&
                               job.imageWidth / 8 != size.width &&
                               job.imageHeight / 8 != size.height;
  const bool resizeServes =
      !job.region.enabled && !isQuarterTurn(rotationOf(job)) && areaResizeFor(colorTypeOf(job));
  return largestSampleSize(reduction, kReduction) == kReduction && !exact && bothSidesResize &&
         resizeServes;
}

bool decodeAndResize(DecInfo& job, void* buffer, Size size) {
  const Size eighth = {job.imageWidth / 8, job.imageHeight / 8};
  constexpr uint32_t kLargestPixel = 4;
  Buffer<uint8_t> picture;
  if (!picture.allocate(CheckedSize(eighth.width) * eighth.height * kLargestPixel)) {
    return failWith(ErrorCode::OutOfMemory, false);
  }

  // The resize reads every pixel, so no fit may leave a margin that is a rounding step wide.
  const uint32_t options = job.options;
  job.options |= NALVO_OPTION_FIT_STRETCH;
  const bool decoded = decodeOnce(job, picture.data(), eighth);
  job.options = options;
  if (!decoded) return false;

  areaResizeFor(colorTypeOf(job))(
      picture.data(), static_cast<uint8_t*>(buffer), static_cast<int32_t>(eighth.width),
      static_cast<int32_t>(eighth.height), static_cast<int32_t>(size.width),
      static_cast<int32_t>(size.height));
  return true;
}

bool decodeJpeg(DecInfo& job, void* buffer, Size size) {
  startRecordingMidPoints(job);
  if (hasOption(job, NALVO_OPTION_KEEP_STATE) && !job.jpeg.regionMap && !buildRegionMap(job)) {
    return false;
  }
  if (usesRegionMap(job)) return decodeWithMap(job, buffer, size);

  if (!applyExifRotation(job)) return false;
  return isStrongReduction(job, size) ? decodeAndResize(job, buffer, size)
                                      : decodeOnce(job, buffer, size);
}

}  // namespace
}  // namespace nalvo::jpeg

int NALVODRUV_DecodeJPEG(DecInfo* job, void* buffer, uint32_t width, uint32_t height) {
  nalvo::clearError();
  if (!job || !job->io || !buffer || width == 0 || height == 0) return 0;
  // Begun before the region map and the EXIF are read, so that a cancel that comes meanwhile stops
  // the decoder opened after them too.
  const nalvo::JobCall call(*job);
  return nalvo::jpeg::decodeJpeg(*job, buffer, {width, height});
}
