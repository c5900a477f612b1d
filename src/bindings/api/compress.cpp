// The gallery's compress functions, with and without a resize.
#include "nalvo/compress.h"

#include "bindings/api/resize_mode.h"
#include "nalvo/njpg.h"
#include "nalvo/transform.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// Compresses RGBA or YUV pixels to a JPEG file or memory block, optionally resizing them first.
// Both resizing functions check their pointers and sizes, and hand the input straight to the plain
// compress function when the size does not change. Otherwise the file variant goes through NV21,
// while the memory variant resizes in the caller's own color type. Nothing is kept between calls,
// and refusals return 0.
constexpr const char* kNoResizeBuffer = "[%s:%d] - fail resize buff malloc : %d";

bool checkSizes(const char* function, int site, Size from, Size to) {
  if (!from.empty() && !to.empty()) return true;
  return kGalleryLog.failPrinting(false,
                                  "[%s:%d] - width : %d, height : %d, reWdt : %d, reHgt : %d\n",
                                  function, site, from.width, from.height, to.width, to.height);
}

// The byte count has to fit an int32_t. When it does not, nothing is allocated and the log shows
// -1; when the allocation itself fails, the log shows the count that was asked for.
bool allocateImage(Buffer<uint8_t>& image, ColorType type, Size size, const char* failure,
                   const char* function, int site) {
  const auto bytes = imageByteCount(type, size.width, size.height).as<int32_t>();
  return (bytes && image.allocate(*bytes)) ||
         kGalleryLog.failPrinting(false, failure, function, site, bytes.value_or(-1));
}

}  // namespace

int compressToFile(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height,
                   uint32_t colorType, uint32_t quality) {
  return NjpgEncodeToFile(path, pixels, width, height, colorType, quality);
}

int compressToByte(uint8_t** block, int64_t* capacity, const uint8_t* pixels, uint32_t width,
                   uint32_t height, uint32_t colorType, uint32_t quality) {
  return NjpgEncodeToBuffer(block, capacity, pixels, width, height, colorType, quality);
}

// Converting first leaves less than half of the bytes to resize.
int resizeCompressToFile(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height,
                         uint32_t newWidth, uint32_t newHeight, uint32_t colorType,
                         uint32_t quality, uint32_t mode) {
  constexpr const char* kFunction = "resizeCompressToFile";
  const Size from{width, height}, to{newWidth, newHeight};
  if (!path || !pixels) return kGalleryLog.fail(0, kFunction, 645);
  if (!checkSizes(kFunction, 650, from, to)) return 0;
  if (from == to) return compressToFile(path, pixels, width, height, colorType, quality);

  // For 1000 x 1000 pixels, 4,000,000 bytes of RGBA become 1,500,000 of NV21 in the first buffer;
  // the second holds the image at its new size.
  Buffer<uint8_t> converted, resized;
  if (!allocateImage(converted, ColorType::Nv21, from, "[%s:%d] - fail csc buff malloc : %d",
                     kFunction, 700) ||
      !allocateImage(resized, ColorType::Nv21, to, kNoResizeBuffer, kFunction, 713)) {
    return 0;
  }
  rgba8888_to_cbcr21(width, height, pixels, converted.data());
  if (!resize(ResizeMode{mode}, ColorType::Nv21, converted.data(), from, resized.data(), to)) {
    return 0;
  }
  // The encoder reads only the resized image, so the full-size one is given up before encoding to
  // lower the peak memory use.
  converted.reset();
  // The pixels are NV21 by now, whatever colorType the caller passed.
  return compressToFile(path, resized.data(), newWidth, newHeight, NALVO_COLOR_NV21, quality);
}

int resizeCompressToByte(uint8_t** block, int64_t* capacity, const uint8_t* pixels, uint32_t width,
                         uint32_t height, uint32_t newWidth, uint32_t newHeight, uint32_t colorType,
                         uint32_t quality, uint32_t mode) {
  constexpr const char* kFunction = "resizeCompressToByte";
  const Size from{width, height}, to{newWidth, newHeight};
  if (!block || !pixels) return kGalleryLog.fail(0, kFunction, 765);
  if (!checkSizes(kFunction, 770, from, to)) return 0;
  if (from == to) return compressToByte(block, capacity, pixels, width, height, colorType, quality);

  const ColorType type{colorType};
  // The test depends on the layout: a YUV 4:2:0 image is refused for a bilinear mode, and any
  // other type unless its pixels take 4 bytes, so 2-byte RGB565 gives 0.
  if (isYuv420(type) ? !isBilinear(ResizeMode{mode}) : packedPixelSize(type) != 4) return 0;
  Buffer<uint8_t> resized;
  // Each step runs only if the one before succeeded, and the chain turns the encoder's result into
  // 1 or 0.
  return allocateImage(resized, type, to, kNoResizeBuffer, kFunction, 782) &&
         resize(ResizeMode{mode}, type, pixels, from, resized.data(), to) &&
         compressToByte(block, capacity, resized.data(), newWidth, newHeight, colorType, quality);
}
