// The gallery's whole-image decodes, into the caller's buffer or a new one, and their cancel.
#include "bindings/api/gallery_decode.h"

#include "bindings/api/gallery_dng.h"
#include "core/active_decode.h"
#include "dng/front/whole_decode.h"
#include "nalvo/dng.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// Decodes a whole image from a path or from memory, either into pixels that the caller sized or
// into a new buffer that the caller then owns. For a new buffer the probe picks the route: a type
// it knows goes to decodeRaster, an unknown one is tried as DNG. That raster route measures first,
// sizes the buffer, and decodes through decodeMeasured, which opens the source a second time and
// compares the sizes. While a raster decode other than PNG runs, ActiveDecode ties the request to
// its job, so that decodeCancel needs the request alone.
int cancelJpeg(void* job) { return NxDecodeCancel(static_cast<DecInfo*>(job)); }
int ignoreCancel(void* /*job*/) { return 0; }

bool decodeRaster(Location location, void* pixels, std::optional<Size> requiredOutput,
                  uint32_t colorType, DecodeRequest& request, bool parallel) {
  const auto fail = [](int site) { return kGalleryLog.fail(false, "NxDecodeImage", site); };
  OpenedImage image;
  const OpenedImage::Result opened = image.open(location, colorType);
  if (opened == OpenedImage::Result::NoMemory) return fail(163);
  if (opened == OpenedImage::Result::NoJob) return fail(190);
  // A source that is missing, empty or not readable in full fails without a line in the log.
  if (opened != OpenedImage::Result::Opened) return false;
  const Size output = sampledToNearest(image.size(), request.sampleSize);
  // The source may have changed since it was measured. If 4000 by 3000 at sample size 4 gave a
  // buffer of 1000 by 750 and the image is now 4400 wide, output is 1100 wide and must not be
  // written there.
  if (requiredOutput && *requiredOutput != output) return fail(264);

  // Begun before a cancel can reach the job, so that no decoder that the decode opens drops one.
  const JobCall call(image.job());
  // The PNG decoder does not work on the job, so a cancel could not reach it.
  std::optional<ActiveDecode> active;
  if (image.type() != ImageType::Unknown && image.type() != ImageType::Png) {
    active.emplace(request, &image.job(),
                   image.type() == ImageType::Jpeg ? cancelJpeg : ignoreCancel);
  }
  const bool decoded = image.decode(pixels, output, request.sampleSize, parallel);
  // end() is asked only after a successful decode, and a true from it fails the call although the
  // decoder finished. As active is declared after image, it is destroyed first and cannot outlive
  // the job it points to.
  return (decoded && !(active && active->end())) || fail(264);
}

uint8_t* decodeDngToNewBuffer(Location location, DecodeRequest& request) {
  request.imageType = NALVO_IMAGE_UNKNOWN;
  if (request.boundsOnly) {
    // The result is null with or without a size; when measuring fails, width and height keep what
    // the caller had in them.
    if (const std::optional<Size> size = measureDng(location)) {
      request.width = static_cast<int32_t>(size->width);
      request.height = static_cast<int32_t>(size->height);
    }
    return nullptr;
  }
  return location.isPath()
             ? dng::decodeFileToNewBuffer(dngSourceOf(location), request.colorType, &request)
             : NDngDecodeBuffer(location.data, static_cast<int32_t>(location.length),
                                request.colorType, &request);
}

uint8_t* decodeToNewBuffer(Location location, DecodeRequest* request) {
  if (!location.data || !request) return nullptr;
  Size size;
  const ImageType type = probeImage(location, size);
  if (type == ImageType::Unknown) return decodeDngToNewBuffer(location, *request);

  request->imageType = static_cast<int32_t>(type);
  request->width = static_cast<int32_t>(size.width);
  request->height = static_cast<int32_t>(size.height);
  // Type and size are in the request by now, which is all that a sample size of 0 asks for. A
  // negative one goes on and counts as 1.
  if (request->sampleSize == 0 || request->boundsOnly) return nullptr;

  // Cleared, because a fitted or cut-short image leaves pixels unwritten.
  const Size output = sampledToNearest(size, request->sampleSize);
  const uint32_t colorType = request->colorType;
  Buffer<uint8_t> pixels;
  // A small image can round to nothing: 3 by 1 at sample size 8 gives 0 by 0.
  if (output.empty() ||
      !pixels.allocateZeroed(imageByteCount(ColorType{colorType}, output.width, output.height))) {
    return nullptr;
  }
  const bool decoded = decodeMeasured(location, pixels.data(), output, *request, /*parallel=*/true);
  return decoded ? pixels.release() : nullptr;
}

}  // namespace

std::optional<Size> api::measureDng(Location location) {
  decInfo dng{};
  const int32_t result = location.isPath()
                             ? dng::querySize(dngSourceOf(location), &dng)
                             : parseDNGImageBuffer(location.data, location.length, &dng);
  if (result != NALVO_DNG_OK) return std::nullopt;
  return Size{static_cast<uint32_t>(dng.mCropWidth), static_cast<uint32_t>(dng.mCropHeight)};
}

bool api::decodeMeasured(Location location, void* pixels, Size output, DecodeRequest& request,
                         bool parallel) {
  if (request.imageType != NALVO_IMAGE_UNKNOWN) {
    return decodeRaster(location, pixels, output, request.colorType, request, parallel);
  }
  return dng::decodeWholeToSize(dngSourceOf(location), pixels, output, request) == NALVO_DNG_OK;
}

int NxDecodeImage(const void* source, void* pixels, int32_t length, uint32_t colorType,
                  DecodeRequest* request, int32_t parallel) {
  if (!source || !pixels || !request) return kGalleryLog.fail(0, "NxDecodeImage", 134);
  // A length of 0 makes source a path, and a negative one fails unlogged. With no required size to
  // compare, pixels must have room for what sampledToNearest gives.
  return length >= 0 && decodeRaster({source, static_cast<uint32_t>(length)}, pixels, std::nullopt,
                                     colorType, *request, parallel != 0);
}

// The probe and the decode read the one file that is opened here.
uint8_t* decodeFile(const char* path, DecodeRequest* request) {
  if (!path || !request) return nullptr;
  const OpenedFile file(path);
  return decodeToNewBuffer({path, 0, &file}, request);
}

uint8_t* decodeByteArray(const uint8_t* buffer, uint32_t length, DecodeRequest* request) {
  // An empty buffer is refused here, since a length of 0 would have its bytes read as a file name.
  return length > 0 ? decodeToNewBuffer({buffer, length}, request) : nullptr;
}

int NxDecodeCancel(DecInfo* job) {
  // The result tells only that there was a job, not that a decode was stopped.
  if (job) cancelJob(*job);
  return job != nullptr;
}

int decodeCancel(DecodeRequest* request) { return request ? ActiveDecode::cancel(*request) : 0; }
