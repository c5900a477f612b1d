// The gallery's names for the DNG functions, and the probe that knows DNG too.
#include "bindings/api/gallery_dng.h"

#include <algorithm>
#include <optional>

#include "dng/front/gallery_queries.h"
#include "nalvo/gallery.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// Answers the gallery's DNG calls by handing each source to the DNG front end and turning its
// status into the 0 or 1 that most of these calls return. The metadata and codec calls by path
// open the file once and pass it along in the Location, so that the raster probe and the DNG
// parser read the same file. Calls that take a buffer refuse a length of 0 themselves, because a
// Location of that length is a path; NxParserImageCodec alone takes both kinds through one
// argument.
bool parseMetadata(Location location, DngMetaInfo& info) {
  return NALVO_DNG_OK ==
         (location.isPath()
              ? dng::describeForGallery(dngSourceOf(location), &info)
              : NDngParseMetaDataBA(location.data, static_cast<int32_t>(location.length), &info));
}

}  // namespace

bool api::parseDngPreview(Location location, uint32_t* width, uint32_t* height) {
  return dng::queryGalleryPreviewSize(dngSourceOf(location), width, height) >= 0;
}

bool api::decodeDngPreview(Location location, uint8_t* pixels, uint32_t width, uint32_t height) {
  return dng::decodeGalleryPreview(dngSourceOf(location), pixels, width, height) >= 0;
}

// A path is opened once, for the probe and the DNG's metadata both.
int NxParserImageCodec(const void* source, int32_t length, uint32_t* width, uint32_t* height) {
  if (!source || !width || !height) return NALVO_IMAGE_UNKNOWN;
  // A negative length becomes 0, and so also makes source a path.
  Location location{source, static_cast<uint32_t>(std::max(length, 0))};
  // Declared outside the branch below, because location keeps a pointer to it until the metadata
  // has been parsed.
  std::optional<OpenedFile> opened;
  if (location.isPath()) location.opened = &opened.emplace(location.path());
  Size size;
  ImageType type = probeImage(location, size);
  DngMetaInfo dng{};
  // DNG is tried only when the raster probe knows no type, and it counts only if the parser also
  // marks the metadata valid.
  if (type == ImageType::Unknown && parseMetadata(location, dng) && dng.valid) {
    type = ImageType::Dng;
    size = {dng.imageWidth, dng.imageHeight};
  }
  *width = size.width;
  *height = size.height;
  return static_cast<int>(type);
}

int NxParseMetadata(const char* path, DngMetaInfo* info) {
  if (!path || !info) return 0;
  const OpenedFile opened(path);
  const Location location{path, 0, &opened};
  Size size;
  // A file of a known raster type gives 0 and leaves info untouched. The valid flag is not looked
  // at here, so a caller has to read it from info.
  return probeImage(location, size) == ImageType::Unknown && parseMetadata(location, *info);
}

int NxParseMetadataBA(const uint8_t* buffer, uint32_t length, DngMetaInfo* info) {
  // Unlike the call by path, this one runs no raster probe before the DNG parser.
  return buffer && length > 0 && info && parseMetadata({buffer, length}, *info);
}

int32_t NxDecodeDNGFile(const char* path, void* pixels, uint64_t capacity, uint32_t colorType,
                        DecodeRequest* request) {
  // The decoder's own status is passed on unchanged, not reduced to 0 or 1.
  return NDngDecodeFile2Buf(path, pixels, capacity, static_cast<int32_t>(colorType), request);
}

int32_t NxDecodeDNGByteArray(const uint8_t* buffer, uint32_t length, void* pixels,
                             uint64_t capacity, uint32_t colorType, DecodeRequest* request) {
  return NDngDecodeBuffer2Buf(buffer, length, pixels, capacity, static_cast<int32_t>(colorType),
                              request);
}

int NxParseDNGPreview(const uint8_t* buffer, uint32_t length, uint32_t* width, uint32_t* height) {
  return buffer && length > 0 && parseDNGPreviewImageBuffer2(buffer, length, width, height) >= 0;
}

int NxParseDNGPreview_FileName(const char* path, uint32_t* width, uint32_t* height) {
  // No opened file comes with this location, so the DNG front end is given the name.
  return path && parseDngPreview({path}, width, height);
}

int NxDecodeDNGPreview(const uint8_t* buffer, uint32_t length, uint8_t* pixels, uint32_t width,
                       uint32_t height) {
  return buffer && length > 0 && pixels &&
         decodeDNGPreviewImageBuffer2(buffer, length, pixels, width, height) >= 0;
}

int NxDecodeDNGPreview_FileName(const char* path, uint8_t* pixels, uint32_t width,
                                uint32_t height) {
  return path && pixels && decodeDngPreview({path}, pixels, width, height);
}
