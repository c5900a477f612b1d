// The operations that the entry points and the gallery's functions have in common.
#include "dng/front/operations.h"

#include <cstdlib>

namespace nalvo::dng {
namespace {

constinit LiveDngHandles liveHandles;

// A region decode polls its request's flag as well as its own copy of the handle's.
void stopRequest(void* request) {
  storeRelaxed(static_cast<decInfo*>(request)->cancel, kCancelled);
}

}  // namespace

void* publishHandle(DecoderPtr decoder) {
  if (!liveHandles.add(decoder.get(), nullptr)) return nullptr;
  return decoder.release();
}

bool attachSource(void* handle, DngRdSource* source) {
  const HandleUse use = useHandle(handle);
  if (use) liveHandles.withNotes(use.get(), [source](DngRdSource*& kept) { kept = source; });
  return static_cast<bool>(use);
}

HandleUse useHandle(const void* handle) { return liveHandles.use(handle); }

HandleUse useSourceOf(const DngRdSource* source) {
  return liveHandles.useWhere(
      [source](const DngRdSource* kept) { return source != nullptr && kept == source; });
}

void cancelHandle(void* handle) {
  liveHandles.visit(LiveDngHandles::keyOf(handle),
                    [](NalvoDngDecoder* decoder) { decoder->cancel(); });
}

void retireHandle(void* handle) {
  const uint64_t key = LiveDngHandles::keyOf(handle);
  liveHandles.visit(key, [](NalvoDngDecoder* decoder) { decoder->retire(); });
  liveHandles.stopRunning(key);
}

void destroyHandle(void* handle) {
  auto ended = liveHandles.end(LiveDngHandles::keyOf(handle),
                               [](NalvoDngDecoder* decoder) { decoder->retire(); });
  if (!ended) return;
  delete ended->record;
  if (DngRdSource* source = ended->notes) std::free(source->path);
  std::free(ended->notes);
}

int32_t decodeRegionOfHandle(NalvoDngDecoder& decoder, uint8_t* pixels, decInfo& request) {
  const HandleUse handle = liveHandles.use(request.handle, {stopRequest, &request});
  if (pixels == nullptr || !handle || handle->isRetired()) return NALVO_DNG_FAILED;
  decoder.borrowFrom(*handle.get());
  // A caller that cancels gets cleared pixels, not an error; an end that stopped the decode, or
  // came after it, leaves nothing to report but failure.
  const bool delivered = decoder.decode_for_RD(pixels, request) || decoder.isCancelled();
  return resultOf(delivered && !handle->isRetired());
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
