// The image utility functions: each checks its color type, may turn or scale, and delegates.
#include "nalvo/image_util.h"

#include <cstring>
#include <utility>

#include "core/dec_info.h"
#include "core/log.h"
#include "jpeg/encode/api/output_target.h"
#include "jpeg/encode/input/layouts.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/probe.h"
#include "nalvo/transform/resize.h"
#include "nalvo/transform/rotate.h"

using namespace nalvo;
using namespace nalvo::encode;

namespace {

// Decodes JPEGs, opens them for their EXIF data and encodes raw pictures, optionally turned or
// scaled. The encode functions are thin wrappers: encodeTurned serves the plain and rotating ones,
// encodeScaled the resizing ones, and both end in Picture::encodeTo, with OutputTarget standing
// for either a file or a memory block. The caller's pixels are never modified, since turning works
// on a copy and scaling writes to a new buffer. Decoding starts with openJpeg, which gives a job
// for JPEG sources and null for others.
constexpr Logger kLog{"NX_IMAGE_UTIL"};

// The formats of what an encode logs on entry, with the version, and for a refused color type.
struct LogTexts {
  // Gets the version first, then width, height, color type and quality; a format may stop early,
  // as printf-style formats ignore surplus arguments.
  const char* entry;
  const char* unsupported;
};

constexpr LogTexts kToFile = {"NJPEG encodeJPEGToFile - %s\n",
                              "NJPEG encodeJPEGToFile not support type : %d\n"};
constexpr LogTexts kToFileOpt = {"NJPEG encodeJPEGToFileOpt - %s",
                                 "NJPEG encodeJPEGToFileOpt not support type : %d"};
constexpr LogTexts kToBuffer = {"NJPEG encodeJPEGToBuffer - %s",
                                "NJPEG encodeJPEGToBuffer not support type : %d"};
// Shares the entry line with kToBuffer, so in the log just the refusal tells the two functions
// apart.
constexpr LogTexts kToBuffer2 = {kToBuffer.entry,
                                 "NJPEG encodeJPEGToBuffer2 not support type : %d"};
constexpr LogTexts kToBufferOpt = {
    "NJPEG encodeJPEGToBufferOpt - ver : %s, wdt : %d, hgt : %d, type : %d, quality : %d",
    "NJPEG encodeJPEGToBufferOpt not support type : %d"};

// Applies to decodeJPEG and to all encodes here. A type added to this list also needs a decision
// in unscalableName, because encodeScaled resizes each supported type that is not named there.
bool isSupported(int32_t colorType) {
  const auto type = static_cast<ColorType>(colorType);
  return isYuv420(type) || type == ColorType::Yuyv || type == ColorType::Rgba8888 ||
         type == ColorType::Bgra8888;
}

// ---- Decoding ----

// Null unless the source is a JPEG.
DecInfoPtr openJpeg(const void* source, int32_t length, int32_t colorType) {
  // A length of 0 means that source is a path; otherwise it is the size of the data in memory.
  // Callers refuse negative lengths beforehand.
  const uint32_t kind = length != 0 ? NALVO_IO_MEMORY : NALVO_IO_PATH;
  DecInfoPtr job(NALVODRUV_CreateDecInfo(kind, source, length, colorType, 0));
  ImageInfo info{};
  // Resetting the job frees it, so a source of another format leaves nothing behind for the caller
  // to release.
  if (job && NALVODRUV_Parser(job.get(), &info) != NALVO_IMAGE_JPEG) job.reset();
  return job;
}

// ---- Encoding ----

struct Picture {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t colorType;

  // Guards the paths that read or size the pixels here. Encodes without turning or scaling skip it
  // and leave the checking to the target.
  bool exists() const { return pixels != nullptr && width >= 1 && height >= 1; }

  CheckedSize byteCount() const {
    return imageByteCount(static_cast<ColorType>(colorType), width, height);
  }

  int encodeTo(const OutputTarget& target, int32_t quality) const {
    RawInfo raw = describePicture(pixels, width, height, colorType);
    // YUYV is entered under the H2V1 constant, and other types under their own number.
    raw.reserved = colorType == NALVO_COLOR_YUYV ? NALVO_COLOR_YUV_H2V1 : colorType;
    return target.encode(raw, quality);
  }
};

int encodeTurned(const LogTexts& texts, Picture picture, const OutputTarget& target,
                 int32_t quality, int32_t degrees = 0) {
  // All but one of the entry lines stop after the version.
  kLog.print(texts.entry, DRUVJ_GetVersion(), picture.width, picture.height, picture.colorType,
             quality);
  if (!isSupported(picture.colorType)) {
    return kLog.failPrinting(0, texts.unsupported, picture.colorType);
  }
  // The common case encodes straight from the caller's pixels, without a copy.
  if (degrees == 0) return picture.encodeTo(target, quality);
  // YUYV cannot be turned, so any angle other than 0 fails for it, even one that the next line
  // would ignore for other layouts.
  if (!picture.exists() || picture.colorType == NALVO_COLOR_YUYV) return 0;
  // Other angles are ignored rather than refused: 45, 360 and -90 all encode the picture unturned.
  if (degrees != 90 && degrees != 180 && degrees != 270) return picture.encodeTo(target, quality);

  Buffer<uint8_t> copy;
  // The rotation works in place and the caller's pixels are const, so it needs a copy.
  if (!copy.allocate(picture.byteCount())) {
    return kLog.failPrinting(0, "NJPEG encodeJPEGToBuffer2 - allocte fail rotate buffer");
  }
  std::memcpy(copy.data(), picture.pixels, copy.size());
  if (!nalvo_rotate(copy.data(), picture.width, picture.height, picture.colorType, degrees)) {
    return 0;
  }
  // The picture only borrows the copy, which lives until this function returns and so outlasts the
  // encode.
  picture.pixels = copy.data();
  // A quarter turn makes 640 x 480 into 480 x 640, while 180 degrees keeps the sides. The swap has
  // to come after nalvo_rotate, which is given the original sides.
  if (degrees != 180) std::swap(picture.width, picture.height);
  return picture.encodeTo(target, quality);
}

// What the log calls a supported layout that cannot be scaled; null for the others.
const char* unscalableName(int32_t colorType) {
  // encodeScaled asks this after isSupported, so null means a 4:2:0 layout that it can resize,
  // such as I420.
  switch (colorType) {
    case NALVO_COLOR_RGBA8888:
      return "rgba8888";
    case NALVO_COLOR_BGRA8888:
      return "bgra8888";
    case NALVO_COLOR_YUYV:
      return "yuyv8888";
    case NALVO_COLOR_NV12:
      return "nv12";
    default:
      return nullptr;
  }
}

int encodeScaled(const char* function, const Picture& picture, int32_t width, int32_t height,
                 const OutputTarget& target, int32_t quality) {
  kLog.print("NJPEG %s - %s", function, DRUVJ_GetVersion());
  if (!isSupported(picture.colorType)) {
    return kLog.failPrinting(0, "NJPEG %s not support type : %d", function, picture.colorType);
  }
  // Comes before the size comparison, so RGBA is refused even when the target size equals the
  // source size.
  if (const char* name = unscalableName(picture.colorType)) {
    return kLog.failPrinting(0, "NJPEG %s - not support %s resize", function, name);
  }
  // Nothing to resize, so the caller's pixels are encoded directly.
  if (width == picture.width && height == picture.height) return picture.encodeTo(target, quality);

  Picture scaled = {picture.pixels, width, height, picture.colorType};
  Buffer<uint8_t> pixels;
  // The order matters: both pictures are checked before the byte count of the target size is
  // computed and allocated.
  if (!picture.exists() || !scaled.exists() || !pixels.allocate(scaled.byteCount())) return 0;
  // What is left after the checks above is I420 or is treated as NV21.
  const auto resize =
      picture.colorType == NALVO_COLOR_I420 ? nalvo_resize_yuv420 : nalvo_resize_nv21;
  resize(picture.pixels, pixels.data(), picture.width, picture.height, width, height);
  // Until here scaled pointed to the source pixels. The buffer behind the new pointer is local and
  // is freed after the encode.
  scaled.pixels = pixels.data();
  return scaled.encodeTo(target, quality);
}

}  // namespace

int decodeJPEG(const void* source, int32_t length, uint8_t* output, int32_t width, int32_t height,
               int32_t colorType) {
  kLog.print("NJPEG decodeJPEG - %s\n", DRUVJ_GetVersion());
  // Length 0 passes on purpose, as it marks source as a path.
  if (length < 0 || source == nullptr || output == nullptr) return 0;
  if (!isSupported(colorType)) {
    return kLog.failPrinting(0, "NJPEG decodeJPEG not support type : %d", colorType);
  }
  const DecInfoPtr job = openJpeg(source, length, colorType);
  // The job is freed on return, whether decoding succeeded or not.
  return job ? NALVODRUV_PDecodeJPEG(job.get(), output, width, height, 1) : 0;
}

// The result is an open decoder job that the caller owns and must give to destroyExif. Null means
// a bad argument, a source that is not a JPEG or a failed decode.
DecInfo* getExif(const void* source, int32_t length) {
  kLog.print("NJPEG getExif - %s", DRUVJ_GetVersion());
  if (length < 0 || source == nullptr) return nullptr;
  DecInfoPtr job = openJpeg(source, length, NALVO_COLOR_RGBA8888);
  if (!job) return nullptr;

  // A region without rows takes the decoder through the headers and no further.
  const uint32_t width = job->imageWidth / kBlockSide;
  const uint32_t height = job->imageHeight / kBlockSide;
  // Height 0 applies to the region alone; the scratch buffer and the decode call still use the
  // reduced height computed above.
  job->region = {.enabled = 1, .x = 0, .y = 0, .width = width, .height = 0};
  Buffer<uint8_t> scratch;
  // The decoder runs only if the allocation succeeded. The scratch pixels are thrown away, since
  // just the state of the job is wanted.
  const bool decodable = scratch.allocate(imageByteCount(ColorType::Rgba8888, width, height)) &&
                         NALVODRUV_DecodeJPEG(job.get(), scratch.data(), width, height);
  // On success ownership passes to the caller; on failure the job is freed here.
  return decodable ? job.release() : nullptr;
}

// Returns 0 for null and otherwise reduces the result to 0 or 1.
int destroyExif(DecInfo* handle) { return handle != nullptr && NALVODRUV_DestroyDecInfo(handle); }

int encodeJPEGToFile(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                     const char* path, int32_t quality) {
  // Rotation 0 takes the path without a copy. The log therefore shows the same lines for both
  // functions.
  return encodeJPEGToFile2(pixels, width, height, colorType, path, quality, 0);
}

int encodeJPEGToFileOpt(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                        const char* path, int32_t quality) {
  return encodeTurned(kToFileOpt, {pixels, width, height, colorType}, OutputTarget::file(path),
                      quality);
}

int encodeJPEGToFile2(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                      const char* path, int32_t quality, int32_t rotation) {
  return encodeTurned(kToFile, {pixels, width, height, colorType}, OutputTarget::file(path),
                      quality, rotation);
}

int encodeJPEGToBuffer(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                       uint8_t** block, int64_t* capacity, int32_t quality) {
  // Leaves out the angle, which defaults to 0.
  return encodeTurned(kToBuffer, {pixels, width, height, colorType},
                      OutputTarget::memory(block, capacity), quality);
}

int encodeJPEGToBufferOpt(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                          uint8_t** block, int64_t* capacity, int32_t quality) {
  return encodeTurned(kToBufferOpt, {pixels, width, height, colorType},
                      OutputTarget::memory(block, capacity), quality);
}

int encodeJPEGToBuffer2(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                        uint8_t** block, int64_t* capacity, int32_t quality, int32_t rotation) {
  return encodeTurned(kToBuffer2, {pixels, width, height, colorType},
                      OutputTarget::memory(block, capacity), quality, rotation);
}

int encodeScaledJPEGToFile(const uint8_t* pixels, int32_t width, int32_t height,
                           int32_t targetWidth, int32_t targetHeight, int32_t colorType,
                           const char* path, int32_t quality) {
  // The picture carries the source size, and the target size travels separately so that
  // encodeScaled can compare the two. The name is passed for the log lines.
  return encodeScaled("encodeScaledJPEGToFile", {pixels, width, height, colorType}, targetWidth,
                      targetHeight, OutputTarget::file(path), quality);
}

int encodeScaledJPEGToBuffer(const uint8_t* pixels, int32_t width, int32_t height,
                             int32_t targetWidth, int32_t targetHeight, int32_t colorType,
                             uint8_t** block, int64_t* capacity, int32_t quality) {
  return encodeScaled("encodeScaledJPEGToBuffer", {pixels, width, height, colorType}, targetWidth,
                      targetHeight, OutputTarget::memory(block, capacity), quality);
}
