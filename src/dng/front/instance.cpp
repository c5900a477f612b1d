// The gallery's region instances: a handle with the raw image, and the source that it came from.
#include "dng/front/instance.h"

#include <cstring>

#include "core/memory.h"
#include "dng/front/operations.h"
#include "dng/front/request_fields.h"
#include "dng/front/value_export.h"
#include "nalvo/dng/functions.h"

namespace nalvo::dng {
namespace {

int32_t openHandle(const DngSource& source, decInfo& info) {
  return source.ifUnusable(NALVO_DNG_INVALID).run([&](DecoderPtr& decoder) {
    // The order matters: opcodes are asked about only once the size has parsed. A refusal at this
    // point deletes the decoder, because `run` still owns it.
    if (!decoder->parseSize_for_RD(info) || decoder->haveWarpOpcode()) return NALVO_DNG_INVALID;
    // The decoder itself becomes the handle, so it outlives this run. When it cannot be
    // registered, publishHandle deletes it and returns null.
    info.handle = publishHandle(std::move(decoder));
    return info.handle != nullptr ? NALVO_DNG_OK : NALVO_DNG_INVALID;
  });
}

// `source` says where the bytes are, as `bytes` reads them, and passes to `instance` with the rest
// filled in.
int32_t openInstance(const DngSource& bytes, MallocPtr<DngRdSource> source,
                     InstanceInfo* instance) {
  // Checked before a handle is published, because a handle that could not be given to the caller
  // would never be destroyed.
  if (instance == nullptr) return NALVO_DNG_INVALID;
  decInfo info{};
  // Whatever code the opening gave, callers get NALVO_DNG_INVALID, and `source` frees the record
  // on the way out.
  if (openHandle(bytes, info) != NALVO_DNG_OK) return NALVO_DNG_INVALID;

  source->width = info.width;
  source->height = info.height;
  exportText(source->make, info.make);
  source->cropX = info.mCropOriginX;
  source->cropY = info.mCropOriginY;
  source->cropWidth = info.mCropWidth;
  source->cropHeight = info.mCropHeight;
  // From here the handle owns its source record, and frees it with itself.
  if (!attachSource(info.handle, source.get())) return NALVO_DNG_INVALID;

  // The caller's record is written only after the last step that can fail, so a failed call leaves
  // it untouched.
  instance->handle = info.handle;
  // release() is needed because destroyHandle frees this record along with the handle; freeing it
  // here as well would free it twice.
  instance->secondHandle = source.release();
  instance->width = static_cast<int32_t>(info.width);
  instance->height = static_cast<int32_t>(info.height);
  return NALVO_DNG_OK;
}

// Each argument packs two 32-bit edges, the start in the low half and the end in the high half. A
// `vertical` of 0x0000012C00000064 gives top 100 and bottom 300, hence 200 rows, the last of them
// row 299.
NalvoDngRect unpackRegion(uint64_t vertical, uint64_t horizontal) {
  return {static_cast<int32_t>(vertical), static_cast<int32_t>(horizontal),
          static_cast<int32_t>(vertical >> 32), static_cast<int32_t>(horizontal >> 32)};
}

// A handle made from a file keeps it open, and each of its regions reads that very file, whatever
// has been renamed over its name or removed since. Any other is given its source anew.
DngSource regionSource(const void* handle, const char* path) {
  // The use lasts until the returned source has been built from the handle's stream, so a destroy
  // on another thread cannot delete the decoder in between.
  const HandleUse use = useHandle(handle);
  if (use && use->stream().readsFile()) return DngSource(use->stream());
  return DngSource(path);
}

}  // namespace

int32_t newFileInstance(const DngSource& file, const char* path, InstanceInfo* info) {
  MallocPtr<DngRdSource> source = allocateRecord<DngRdSource>();
  Buffer<char> pathCopy;
  // The null test comes first because strlen must not see a null path. The extra byte is for the
  // terminating zero, which the memcpy below copies as well.
  if (path == nullptr || !source || !pathCopy.allocate(std::strlen(path) + 1)) {
    return NALVO_DNG_INVALID;
  }
  std::memcpy(pathCopy.data(), path, pathCopy.size());
  source->path = pathCopy.data();
  source->isFile = 1;
  const int32_t result = openInstance(file, std::move(source), info);
  // On success the source record owns the path, and destroyHandle frees it from there. On failure
  // `pathCopy` still owns it and frees it, as freeing the record does not free what its `path`
  // points to.
  if (result == NALVO_DNG_OK) static_cast<void>(pathCopy.release());
  return result;
}

void stopRegionDecodes(void* handle) { retireHandle(handle); }

bool decodeWholeRegion(uint64_t vertical, uint64_t horizontal, DecodeRequest& request, void* handle,
                       DngRdSource* source, uint8_t* pixels) {
  const HandleUse use = useHandle(handle);
  // The flag is read after the decode has returned, so a cancel that came while it ran is seen. A
  // cancel that comes just after the last pixel also answers false, although the region is
  // complete.
  return use &&
         DngDecodeRegion2Buf(vertical, horizontal, &request, handle, source, pixels) ==
             NALVO_DNG_OK &&
         !use->isCancelled();
}

namespace typed {

int32_t parseDNGImageBuffer_for_RD(const void* buffer, uint32_t length, decInfo& info) {
  return openHandle(DngSource(buffer, length), info);
}

int32_t parseDNGImageFile_for_RD(const char* path, decInfo& info) {
  return openHandle(DngSource(path), info);
}

int32_t decodeDNGImageBuffer_for_RD(const void* buffer, uint32_t length, uint8_t* pixels,
                                    decInfo& info) {
  // This decoder serves one call and supplies only the reading of the bytes. The raw image is
  // borrowed from the live handle in `info`, so the handle must come from an earlier parse.
  return DngSource(buffer, length)
      .ifUnusable(NALVO_DNG_ERROR_UNKNOWN)
      .run([&](DecoderPtr& decoder) { return decodeRegionOfHandle(*decoder, pixels, info); });
}

int32_t decodeDNGImageFile_for_RD(const char* path, uint8_t* pixels, decInfo& info) {
  return regionSource(info.handle, path).run([&](DecoderPtr& decoder) -> int32_t {
    // The stream is tested here rather than through ifUnusable, so that the path can be logged
    // before the same kind of code is returned.
    if (decoder->hasUsableStream()) return decodeRegionOfHandle(*decoder, pixels, info);
    kDngLog.print("nalvoDngDecoder == NULL, Path : %s \n", path != nullptr ? path : "(null)");
    return NALVO_DNG_ERROR_UNKNOWN;
  });
}

int32_t cancelDecoding_for_RD(decInfo& info) { return CancleDngDecode(info.handle); }

}  // namespace typed
}  // namespace nalvo::dng

using namespace nalvo;
using namespace nalvo::dng;

static_assert(sizeof(DngRdSource) == 304);

int32_t DngNewInstanceBuffer(const void* buffer, int32_t length, InstanceInfo* info) {
  // Zero and negative lengths get a code of their own, and the cast to unsigned below then cannot
  // wrap.
  if (length < 1) return NALVO_DNG_EMPTY_INSTANCE_SOURCE;
  MallocPtr<DngRdSource> source = allocateRecord<DngRdSource>();
  if (!source) return NALVO_DNG_INVALID;
  // The bytes are borrowed, not copied: each later region decode reads them again through this
  // pointer, so the caller must keep them until the handle is destroyed. `isFile` and `path` are
  // not set here, which relies on allocateRecord zeroing them.
  source->buffer = buffer;
  source->length = length;
  return openInstance(DngSource(buffer, static_cast<uint32_t>(length)), std::move(source), info);
}

int32_t DngNewInstanceFile(const char* path, InstanceInfo* info) {
  return newFileInstance(DngSource(path), path, info);
}

uint8_t* DngDecodeRegion(uint64_t vertical, uint64_t horizontal, DecodeRequest* request,
                         void* handle, DngRdSource* source) {
  const NalvoDngRect region = unpackRegion(vertical, horizontal);
  Buffer<uint8_t> pixels;
  // The region is unpacked here only to size the buffer; DngDecodeRegion2Buf unpacks it again and
  // refuses an empty one. Starting with CheckedSize makes the whole product use that type, not
  // plain 32-bit arithmetic.
  if (!pixels.allocateZeroed(CheckedSize(region.width()) * region.height() * kRgbaSize)) {
    return nullptr;
  }
  const int32_t result =
      DngDecodeRegion2Buf(vertical, horizontal, request, handle, source, pixels.data());
  // The caller becomes the owner of the pixels. A cancelled decode also counts as NALVO_DNG_OK, so
  // it returns a buffer of cleared pixels, not null.
  return result == NALVO_DNG_OK ? pixels.release() : nullptr;
}

int32_t DngDecodeRegion2Buf(uint64_t vertical, uint64_t horizontal, DecodeRequest* request,
                            void* handle, DngRdSource* source, uint8_t* pixels) {
  const NalvoDngRect region = unpackRegion(vertical, horizontal);
  // The source is read through, so it must be the handle's own.
  const HandleUse instance = useSourceOf(source);
  // A live source is not enough: it must belong to this very handle, or one image's bytes would be
  // decoded with another's raw data. Holding `instance` to the end keeps a destroy from freeing
  // `source` while it is read below.
  if (region.isEmpty() || request == nullptr || !instance || instance.get() != handle) {
    return NALVO_DNG_FAILED;
  }
  decInfo info{};
  info.handle = handle;
  info.width = region.width();
  info.height = region.height();
  info.count_nr = request->noiseReduction;
  storeRegion(info, region);
  // For a file, the path is mostly a name: regionSource prefers the file that the handle still has
  // open.
  return source->isFile != 0
             ? typed::decodeDNGImageFile_for_RD(source->path, pixels, info)
             : typed::decodeDNGImageBuffer_for_RD(source->buffer, source->length, pixels, info);
}

int32_t CancleDngDecode(void* handle) {
  // A handle that is not live is ignored, and the answer is the same.
  cancelHandle(handle);
  return NALVO_DNG_OK;
}

// The handle owns its source record; a source record that no live handle owns is not followed.
int32_t DngRdDestroy(void* handle, DngRdSource* /*source*/) {
  // The record and its path are freed through what the handle kept, so a wrong second argument
  // does no harm. The call waits for running decodes to return.
  destroyHandle(handle);
  return 0;
}

namespace {

template <typename Value>
Value askSource(const DngRdSource* source, Value DngRdSource::*field) {
  // Looks the pointer up before following it, and holds the handle while the field is read. A null
  // or unknown source gives zero, which callers cannot tell from a stored zero.
  const HandleUse instance = useSourceOf(source);
  return instance ? static_cast<Value>(source->*field) : Value{};
}

}  // namespace

uint32_t getDngWidth(const DngRdSource* source) { return askSource(source, &DngRdSource::width); }
uint32_t getDngHeight(const DngRdSource* source) { return askSource(source, &DngRdSource::height); }
uint32_t NDngGetCropOriginX(const DngRdSource* source) {
  return static_cast<uint32_t>(askSource(source, &DngRdSource::cropX));
}
uint32_t NDngGetCropOriginY(const DngRdSource* source) {
  return static_cast<uint32_t>(askSource(source, &DngRdSource::cropY));
}
uint32_t NDngGetCropSizeWidth(const DngRdSource* source) {
  return static_cast<uint32_t>(askSource(source, &DngRdSource::cropWidth));
}
uint32_t NDngGetCropSizeHeight(const DngRdSource* source) {
  return static_cast<uint32_t>(askSource(source, &DngRdSource::cropHeight));
}
// The text is the instance's, and goes with it.
const char* NDngGetExifMake(const DngRdSource* source) {
  // The hold ends on return, so the text may be read only until the handle is destroyed.
  const HandleUse instance = useSourceOf(source);
  return instance ? source->make : nullptr;
}
