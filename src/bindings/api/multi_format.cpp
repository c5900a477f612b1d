// The Nalvo functions: one probe and one decode, each under four names.
#include "bindings/api/image_source.h"
#include "nalvo/nalvo.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// An empty buffer must not pass for a path.
Location inMemory(const uint8_t* buffer, int32_t offset, uint32_t length) {
  // The empty Location has null data, which decode() refuses as a bad argument. Without this test
  // a length of 0 would have the image bytes read as a file name.
  return buffer && length > 0 ? Location{buffer + offset, length} : Location{};
}

// A site of 0 is silent.
struct DecodeForm {
  const char* function;
  // When set, a null options array is an argument error.
  bool takesOptions;
  // The numbers logged for a bad argument, for a job that could not be made and for a failed
  // decode.
  int argumentSite, noJobSite, decodeSite;
  // These arise only while a file is read, so the buffer forms leave them at 0.
  int noFileSite = 0, noMemorySite = 0, unreadableSite = 0;

  int fail(int site) const { return site == 0 ? 0 : kNalvoLog.fail(0, function, site); }
};

// The sites stand in the order of the fields. Here a missing file and an unreadable one have 0 and
// so fail silently, while kFileOptForm logs them as 426 and 445.
constexpr DecodeForm kFileForm{"NalvoDecodeFile", false, 244, 323, 372, 0, 266, 0};
constexpr DecodeForm kFileOptForm{"NalvoDecodeFileOpt", true, 415, 495, 590, 426, 437, 445};
constexpr DecodeForm kBufferForm{"NalvoDecodeBuffer", false, 628, 645, 691};
constexpr DecodeForm kBufferOptForm{"NalvoDecodeBufferOpt", true, 726, 743, 834};

int decode(const DecodeForm& form, Location location, void* pixels, uint32_t colorType,
           int32_t sampleSize, uint32_t* options) {
  if (!location.data || !pixels || (form.takesOptions && !options)) {
    return form.fail(form.argumentSite);
  }
  OpenedImage image;
  switch (image.open(location, colorType)) {
    case OpenedImage::Result::Opened:
      break;
    case OpenedImage::Result::NoFile:
      return form.fail(form.noFileSite);
    case OpenedImage::Result::NoMemory:
      return form.fail(form.noMemorySite);
    case OpenedImage::Result::Unreadable:
      return form.fail(form.unreadableSite);
    case OpenedImage::Result::NoJob:
      return form.fail(form.noJobSite);
  }

  // options holds at least three values: flags come in through the first, and the output width and
  // height go back through the other two.
  const bool turns = options && (options[0] & NALVO_OPTION_EXIF_ROTATE);
  const uint32_t orientation = turns ? image.readExifOrientation() : 0;
  // Rounded down, unlike the gallery's decodes: 1001 by 667 at sample size 2 gives 500 by 333 here
  // and 501 by 334 there. A caller's buffer has to follow the matching rule.
  Size output = sampledRoundingDown(image.size(), sampleSize);
  const bool decoded = image.decode(pixels, output, sampleSize, /*parallel=*/true);
  // A turn may swap the sides, so output is replaced before it is reported. Pixels of a failed
  // decode are not turned.
  if (decoded) output = applyOrientation(pixels, output, colorType, orientation);
  // Written after a failed decode as well, then with the size before any turn. The earlier
  // failures leave the array alone.
  if (options) {
    options[1] = output.width;
    options[2] = output.height;
  }
  return decoded ? 1 : form.fail(form.decodeSite);
}

}  // namespace

// The temporary file stays open until the end of this full expression, so it can be measured.
int64_t NalvoGetFileSize(const char* path) { return measureLogged(OpenedFile(path), kNalvoLog); }

int NalvoGetImageInfoFromBuffer(const uint8_t* buffer, int32_t offset, uint32_t length,
                                uint32_t* width, uint32_t* height) {
  return probe("NalvoGetImageInfoFromBuffer", 87, inMemory(buffer, offset, length),
               {width, height});
}

int NalvoGetImageInfoFromBuffer2(const uint8_t* buffer, int32_t offset, uint32_t length,
                                 uint32_t* width, uint32_t* height, uint32_t* hasIcc,
                                 uint32_t* progressive) {
  return probe("NalvoGetImageInfoFromBuffer2", 123, inMemory(buffer, offset, length),
               {width, height, hasIcc, progressive});
}

int NalvoGetImageInfoFromFile(const char* path, int64_t /*unused1*/, int64_t /*unused2*/,
                              uint32_t* width, uint32_t* height) {
  // A location built from the path alone has length 0, which is what marks it as a path.
  return probe("NalvoGetImageInfoFromFile", 164, {path}, {width, height});
}

int NalvoGetImageInfoFromFile2(const char* path, int64_t /*unused1*/, int64_t /*unused2*/,
                               uint32_t* width, uint32_t* height, uint32_t* hasIcc,
                               uint32_t* progressive) {
  return probe("NalvoGetImageInfoFromFile2", 202, {path}, {width, height, hasIcc, progressive});
}

int NalvoDecodeFile(const char* path, void* pixels, uint64_t /*unused*/, uint32_t colorType,
                    int32_t sampleSize) {
  // The unnamed argument is not read, so nothing compares the output with the room in pixels; the
  // caller must provide for the size rounded down.
  return decode(kFileForm, {path}, pixels, colorType, sampleSize, nullptr);
}

int NalvoDecodeFileOpt(const char* path, void* pixels, uint64_t /*unused*/, uint32_t colorType,
                       int32_t sampleSize, uint32_t* options) {
  return decode(kFileOptForm, {path}, pixels, colorType, sampleSize, options);
}

int NalvoDecodeBuffer(const uint8_t* buffer, void* pixels, uint32_t length, uint32_t colorType,
                      int32_t sampleSize) {
  return decode(kBufferForm, inMemory(buffer, 0, length), pixels, colorType, sampleSize, nullptr);
}

int NalvoDecodeBufferOpt(const uint8_t* buffer, void* pixels, uint32_t length, uint32_t colorType,
                         int32_t sampleSize, uint32_t* options) {
  // With an empty buffer the location is null, and the call ends at argument site 726.
  return decode(kBufferOptForm, inMemory(buffer, 0, length), pixels, colorType, sampleSize,
                options);
}
