// The gallery's quick looks at a DNG: its size and make, and its preview.
#include "dng/front/gallery_queries.h"

#include <cstdlib>

#include "dng/front/value_export.h"

using namespace nalvo::dng;

// A field added, removed or resized so that the record's size changes stops the build here,
// instead of shifting what callers read.
static_assert(sizeof(DngMetaInfo) == 284);

namespace {

// Returns a copy with the code set, so the source passed in stays as it was. Without the code, a
// source that cannot be opened would count as an empty one and fail only at its first read.
DngSource checked(const DngSource& source) { return source.ifUnusable(NALVO_DNG_ERROR_UNKNOWN); }

}  // namespace

// A file has all its metadata parsed, and a buffer only what the record needs.
int32_t nalvo::dng::describeForGallery(const DngSource& source, DngMetaInfo* info) {
  // Refused before the source is opened, since the operation below writes through the pointer
  // unconditionally.
  if (info == nullptr) return kNotFound;
  return checked(source).run([&](DecoderPtr& decoder) {
    CPNalvoDngMetadata metadata{};
    CPNalvoDngExif unused{};
    CPNalvoDngExif exif{};
    info->valid = source.isFile() ? decoder->parseMetadata(metadata, unused, exif)
                                  : decoder->parseMetadata_FAST(metadata, unused, exif);
    // Both blocks are heap copies that belong to this record, and nothing below needs them. They
    // are freed before the result is looked at, so a parse that returns 0 is covered too; the
    // pointers start null, which free() ignores.
    std::free(metadata.mMakerNote);
    std::free(metadata.iptcBlock);
    // After a parse that returns 0, only `valid` has been written. When the source cannot be
    // opened or the parse throws, not even that: the caller sees just the returned code.
    if (info->valid != 0) {
      exportText(info->make, exif.mMake);
      info->imageWidth = metadata.mImageWidth;
      info->imageHeight = metadata.mImageHeight;
      info->cropX = metadata.mCropOriginX;
      info->cropY = metadata.mCropOriginY;
      info->cropWidth = metadata.mCropWidth;
      info->cropHeight = metadata.mCropHeight;
    }
    return info->valid;
  });
}

int32_t nalvo::dng::queryGalleryPreviewSize(const DngSource& source, uint32_t* width,
                                            uint32_t* height) {
  // Null outputs are refused before anything is opened. Otherwise both are written, even when the
  // result is a failure.
  return queryPreviewSize(checked(source), width, height);
}

int32_t nalvo::dng::decodeGalleryPreview(const DngSource& source, uint8_t* pixels, uint32_t width,
                                         uint32_t height) {
  return decodePreviewInto(checked(source), pixels, width, height);
}

int32_t NDngParseMetaData(const char* path, DngMetaInfo* info) {
  return describeForGallery(DngSource(path), info);
}

int32_t NDngParseMetaDataBA(const void* buffer, int32_t length, DngMetaInfo* info) {
  // The length is signed here but unsigned in DngSource, so the check must come first: -1 would
  // turn into 4294967295 bytes.
  return buffer != nullptr && length >= 1 ? describeForGallery(DngSource(buffer, length), info)
                                          : kNotFound;
}

int32_t parseDNGPreviewImageBuffer2(const void* buffer, uint32_t length, uint32_t* width,
                                    uint32_t* height) {
  return queryGalleryPreviewSize(DngSource(buffer, length), width, height);
}

int32_t parseDNGPreviewImageBuffer_FileName(const char* path, uint32_t* width, uint32_t* height) {
  return queryGalleryPreviewSize(DngSource(path), width, height);
}

int32_t decodeDNGPreviewImageBuffer2(const void* buffer, uint32_t length, uint8_t* pixels,
                                     uint32_t width, uint32_t height) {
  return decodeGalleryPreview(DngSource(buffer, length), pixels, width, height);
}

int32_t decodeDNGPreviewImageBuffer_FileName(const char* path, uint8_t* pixels, uint32_t width,
                                             uint32_t height) {
  return decodeGalleryPreview(DngSource(path), pixels, width, height);
}
