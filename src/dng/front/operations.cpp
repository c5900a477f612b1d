// The operations that the entry points and the gallery's functions have in common.
#include "dng/front/operations.h"

namespace nalvo::dng {

void cancelHandle(void* handle) {
  if (handle != nullptr) static_cast<NalvoDngDecoder*>(handle)->cancel();
}

void destroyHandle(void* handle) { delete static_cast<NalvoDngDecoder*>(handle); }

int32_t decodeRegionOfHandle(NalvoDngDecoder& decoder, uint8_t* pixels, decInfo& request) {
  if (pixels == nullptr || request.handle == nullptr) return NALVO_DNG_FAILED;
  decoder.borrowFrom(*static_cast<const NalvoDngDecoder*>(request.handle));
  // A caller that cancels gets cleared pixels, not an error.
  return resultOf(decoder.decode_for_RD(pixels, request) || decoder.isCancelled());
}

int32_t queryPreviewSize(const DngSource& source, uint32_t* width, uint32_t* height) {
  if (width == nullptr || height == nullptr) return NALVO_DNG_FAILED;
  ImageSize size;
  const int32_t result = source.run([&](DecoderPtr& decoder) {
    size = decoder->parsePreviewSize();
    return resultOf(size.width != 0 && size.height != 0);
  });
  *width = size.width;
  *height = size.height;
  return result;
}

int32_t decodePreviewInto(const DngSource& source, uint8_t* pixels, uint32_t width,
                          uint32_t height) {
  if (pixels == nullptr) return NALVO_DNG_FAILED;
  return source.run([&](DecoderPtr& decoder) {
    return resultOf(decoder->decodePreviewImage(pixels, width, height));
  });
}

}  // namespace nalvo::dng
