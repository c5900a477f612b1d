// The exported functions that a decInfo record steers, and the export of all metadata.
#include "nalvo/dng/entry_points.h"

#include "dng/front/operations.h"

using namespace nalvo::dng;

// Forms the exported boundary of the library: each function wraps the caller's buffer or path in a
// DngSource, lets its run supply a decoder, and turns the decoder's answer into a result code. The
// pointers for results are mostly checked first, before any parsing. Region decoding takes several
// calls: a parse publishes a handle in the decInfo record, decodes then use that record with the
// buffer given again, and a last call destroys the handle.
static_assert(sizeof(decInfo) == 4512);
// Callers allocate both records themselves, so their sizes are part of the interface. A member
// that changes either size stops the build here.
static_assert(sizeof(CPNalvoDngMetadata) == 360);

namespace {

constexpr nalvo::Logger kArgumentLog{"Dng error", nalvo::LogPriority::Error};

// Shared by the buffer and the path form, which differ only in the source they build. Missing
// pixels or a missing record fail before the source is opened.
int32_t decodeImage(const DngSource& source, uint8_t* pixels, decInfo* info) {
  if (pixels == nullptr || info == nullptr) return NALVO_DNG_FAILED;
  return source.run([&](DecoderPtr& decoder) { return resultOf(decoder->decode(pixels, *info)); });
}

}  // namespace

int32_t nalvo::dng::querySize(const DngSource& source, decInfo* info) {
  if (info == nullptr) return NALVO_DNG_ERROR_UNKNOWN;
  // A parse that answers false is reported as kNotFound, unlike a decode, which uses the default
  // of resultOf.
  return source.run(
      [&](DecoderPtr& decoder) { return resultOf(decoder->parseSize(*info), kNotFound); });
}

int32_t parseMetadata(const void* buffer, uint32_t length, CPNalvoDngMetadata* metadata,
                      CPNalvoDngExif* first, CPNalvoDngExif* second) {
  if (metadata == nullptr || first == nullptr || second == nullptr) return NALVO_DNG_ERROR_UNKNOWN;
  return DngSource(buffer, length).run([&](DecoderPtr& decoder) {
    return resultOf(decoder->parseMetadata(*metadata, *first, *second), kNotFound);
  });
}

int32_t parseExifInfo(const void* buffer, uint32_t length, CPNalvoDngExif* exif) {
  if (exif == nullptr) return NALVO_DNG_ERROR_UNKNOWN;
  return DngSource(buffer, length).run([&](DecoderPtr& decoder) {
    return resultOf(decoder->parseExifInfo(*exif), kNotFound);
  });
}

int32_t parseXMPBuffer(const void* buffer, uint32_t length, int64_t* offset, int32_t* size,
                       CPNalvoDngExif* exif) {
  if (offset == nullptr || size == nullptr || exif == nullptr) return NALVO_DNG_ERROR_UNKNOWN;
  return DngSource(buffer, length).run([&](DecoderPtr& decoder) {
    return resultOf(decoder->parseXMPInfo(*offset, *size, *exif), kNotFound);
  });
}

int32_t parseDNGImageBuffer(const void* buffer, uint32_t length, decInfo* info) {
  constexpr uint32_t kMinLength = 16;
  // Buffers of up to 15 bytes are refused here with a log line; 16 bytes is the least that goes on
  // to the parser.
  if (buffer == nullptr || length < kMinLength) {
    return kArgumentLog.failPrinting(NALVO_DNG_ERROR_UNKNOWN, "ERROR : InputBuffer is empty");
  }
  return querySize(DngSource(buffer, length), info);
}

int32_t parseDNGImage(const char* path, decInfo* info) {
  if (path == nullptr) {
    return kArgumentLog.failPrinting(NALVO_DNG_ERROR_UNKNOWN, "ERROR : fileName is empty");
  }
  return querySize(DngSource(path), info);
}

int32_t decodeDNGImageBuffer(const void* buffer, uint32_t length, uint8_t* pixels, decInfo* info) {
  return decodeImage(DngSource(buffer, length), pixels, info);
}

int32_t decodeDNGImage(const char* path, uint8_t* pixels, decInfo* info) {
  return decodeImage(DngSource(path), pixels, info);
}

int32_t parseDNGImageBuffer_for_RD(const void* buffer, uint32_t length, decInfo* info) {
  if (info == nullptr) return NALVO_DNG_FAILED;
  return DngSource(buffer, length).run([&](DecoderPtr& decoder) {
    // Besides filling in the record, this caches the raw image in the decoder, and without that
    // image a handle is of no use to a region decode.
    if (!decoder->parseSize_for_RD(*info)) return NALVO_DNG_FAILED;
    // Ownership leaves the run here: the decoder lives on behind the handle until finalizeHandle
    // or NDNG_recycle destroys it.
    info->handle = publishHandle(std::move(decoder));
    return info->handle != nullptr ? NALVO_DNG_OK : NALVO_DNG_FAILED;
  });
}

int32_t decodeDNGImageBuffer_for_RD(const void* buffer, uint32_t length, uint8_t* pixels,
                                    decInfo* info) {
  if (info == nullptr) return NALVO_DNG_FAILED;
  // The decoder supplied here is a fresh one for this call; the handle in the record only lends it
  // the raw image.
  return DngSource(buffer, length).run([&](DecoderPtr& decoder) {
    return decodeRegionOfHandle(*decoder, pixels, *info);
  });
}

int32_t cancelDecoding_for_RD(decInfo* info) {
  // Without a record there is nothing to cancel, and the call still returns 0.
  if (info != nullptr) cancelHandle(info->handle);
  return 0;
}

// The same as recycling the record's handle; a null record is accepted and gives 0.
int32_t finalizeHandle(decInfo* info) { return info != nullptr ? NDNG_recycle(info->handle) : 0; }

int32_t NDNG_recycle(void* handle) {
  destroyHandle(handle);
  return 0;
}

int32_t parseDNGPreviewImageBuffer(const void* buffer, uint32_t length, uint32_t* width,
                                   uint32_t* height) {
  return queryPreviewSize(DngSource(buffer, length), width, height);
}

int32_t decodeDNGPreviewImageBuffer(const void* buffer, uint32_t length, uint8_t* pixels,
                                    uint32_t width, uint32_t height) {
  return decodePreviewInto(DngSource(buffer, length), pixels, width, height);
}
