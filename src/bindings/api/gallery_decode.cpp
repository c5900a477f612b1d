// The gallery's whole-image decodes, into the caller's buffer or a new one, and their cancel.
#include <optional>

#include "bindings/api/image_source.h"
#include "core/active_decode.h"
#include "nalvo/dng.h"
#include "nalvo/gallery.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// Reports the size that a decode would: the default crop, kept inside the raw image.
void measureDng(Location location, DecodeRequest& request) {
  decInfo dng{};
  const int32_t result = location.isPath()
                             ? parseDNGImage(location.path(), &dng)
                             : parseDNGImageBuffer(location.data, location.length, &dng);
  if (result != NALVO_DNG_OK) return;
  request.width = dng.mCropWidth;
  request.height = dng.mCropHeight;
}

uint8_t* decodeDngToNewBuffer(Location location, DecodeRequest& request) {
  request.imageType = NALVO_IMAGE_UNKNOWN;
  if (request.boundsOnly) {
    measureDng(location, request);
    return nullptr;
  }
  return location.isPath() ? NDngDecodeFile(location.path(), request.colorType, &request)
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
  if (request->sampleSize == 0 || request->boundsOnly) return nullptr;

  // Cleared, because a fitted or cut-short image leaves pixels unwritten.
  const Size output = sampledToNearest(size, request->sampleSize);
  const uint32_t colorType = request->colorType;
  Buffer<uint8_t> pixels;
  if (output.empty() ||
      !pixels.allocateZeroed(imageByteCount(ColorType{colorType}, output.width, output.height)))
    return nullptr;
  const bool decoded =
      NxDecodeImage(location.data, pixels.data(), static_cast<int32_t>(location.length), colorType,
                    request, /*parallel=*/1);
  return decoded ? pixels.release() : nullptr;
}

}  // namespace

int NxDecodeImage(const void* source, void* pixels, int32_t length, uint32_t colorType,
                  DecodeRequest* request, int32_t parallel) {
  const auto fail = [](int site) { return kGalleryLog.fail(0, "NxDecodeImage", site); };
  if (!source || !pixels || !request) return fail(134);
  if (length < 0) return 0;

  OpenedImage image;
  const OpenedImage::Result opened = image.open({source, static_cast<uint32_t>(length)}, colorType);
  if (opened == OpenedImage::Result::NoMemory) return fail(163);
  if (opened == OpenedImage::Result::NoJob) return fail(190);
  if (opened != OpenedImage::Result::Opened) return 0;

  // The PNG decoder does not work on the job, so a cancel could not reach it.
  std::optional<ActiveDecode> active;
  if (image.type() != ImageType::Unknown && image.type() != ImageType::Png) {
    active.emplace(*request, &image.job(),
                   [](void* job) { return NxDecodeCancel(static_cast<DecInfo*>(job)); });
  }
  const Size output = sampledToNearest(image.size(), request->sampleSize);
  return image.decode(pixels, output, request->sampleSize, parallel != 0) ? 1 : fail(264);
}

uint8_t* decodeFile(const char* path, DecodeRequest* request) {
  return decodeToNewBuffer({path}, request);
}

uint8_t* decodeByteArray(const uint8_t* buffer, uint32_t length, DecodeRequest* request) {
  return length > 0 ? decodeToNewBuffer({buffer, length}, request) : nullptr;
}

int NxDecodeCancel(DecInfo* job) {
  if (job) cancelJob(*job);
  return job != nullptr;
}

int decodeCancel(DecodeRequest* request) { return request ? ActiveDecode::cancel(*request) : 0; }
