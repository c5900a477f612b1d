// The Njpg encoders: three ways to name the pixels, each into a file or a block.
#include <algorithm>

#include "jpeg/encode/api/output_target.h"
#include "jpeg/encode/input/layouts.h"
#include "nalvo/njpg.h"

using namespace nalvo::encode;

namespace {

using PlaneList = std::array<const uint8_t*, kMaxComponents>;

// The types whose chroma is one interleaved plane. The answer gives planeCountOf its count of 2,
// and it decides which color types the _NV functions accept.
bool isSemiPlanar(int32_t colorType) {
  return colorType == NALVO_COLOR_NV21 || colorType == NALVO_COLOR_NV12;
}

// Serves callers that pass separate planes without strides: the strides stay as describePicture
// set them for this width and color type.
int encodePlanes(const OutputTarget& target, const PlaneList& planes, int32_t width, int32_t height,
                 int32_t colorType, int32_t quality) {
  RawInfo picture = describePicture(nullptr, width, height, colorType);
  // Has to follow describePicture, whose result is a whole RawInfo that would replace the
  // pointers. The entire list is copied, so planes the caller did not name, such as the third in
  // {y, chroma}, become null.
  std::ranges::copy(planes, picture.planes);
  return target.encode(picture, quality);
}

// How many planes the caller's array may name; 0 for a color type that takes no strides here.
size_t planeCountOf(int32_t colorType) {
  if (colorType == NALVO_COLOR_I420) return 3;
  if (isSemiPlanar(colorType)) return 2;
  return colorType == NALVO_COLOR_RGBA8888 || colorType == NALVO_COLOR_BGRA8888 ? 1 : 0;
}

// Accepts either separate planes or one contiguous picture that starts at planes[0]. The color
// type and the plane pointers together decide which of the two it is.
int encodeStrided(const OutputTarget& target, const uint8_t* const* planes, const uint32_t* strides,
                  int32_t width, int32_t height, int32_t colorType, int32_t quality) {
  const size_t count = planeCountOf(colorType);
  // Tested before anything is read through planes or strides. A color type with a count of 0 ends
  // here too, so nothing is encoded for it.
  if (count == 0 || planes == nullptr || strides == nullptr) return 0;
  // One missing chroma pointer is enough to treat the picture as contiguous. I420 with {y, u,
  // null} is laid out from y alone, and u is ignored. Types with a single plane always take that
  // way.
  const bool separate = count > 1 && std::count(planes + 1, planes + count, nullptr) == 0;
  RawInfo picture = describePicture(separate ? nullptr : planes[0], width, height, colorType);
  if (separate) std::copy_n(planes, count, picture.planes);
  // For a contiguous picture only the first stride is the caller's; the others keep what
  // describePicture computed. Separate I420 planes take all three.
  std::copy_n(strides, separate ? count : 1, picture.strides);
  return target.encode(picture, quality);
}

}  // namespace

int NjpgEncodeToFile_Ex(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                        int32_t colorType, int32_t quality, int32_t* error) {
  // Returns before the encoder runs, so *error keeps the value it had. The same holds for the
  // early return of NjpgEncodeToBuffer_Ex.
  if (path == nullptr || width == 0 || height == 0) return 0;
  return OutputTarget::file(path).encode(describePicture(pixels, width, height, colorType), quality,
                                         error);
}

int NjpgEncodeToBuffer_Ex(uint8_t** block, int64_t* capacity, const uint8_t* pixels, int32_t width,
                          int32_t height, int32_t colorType, int32_t quality, int32_t* error) {
  if (pixels == nullptr || width == 0 || height == 0) return 0;
  // block and capacity are handed on as addresses, so the encoder is able to change both the
  // caller's pointer and the caller's size.
  return OutputTarget::memory(block, capacity)
      .encode(describePicture(pixels, width, height, colorType), quality, error);
}

int NjpgEncodeToFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t colorType, int32_t quality) {
  return NjpgEncodeToFile_Ex(path, pixels, width, height, colorType, quality, nullptr);
}

int NjpgEncodeToBuffer(uint8_t** block, int64_t* capacity, const uint8_t* pixels, int32_t width,
                       int32_t height, int32_t colorType, int32_t quality) {
  return NjpgEncodeToBuffer_Ex(block, capacity, pixels, width, height, colorType, quality, nullptr);
}

int NjpgEncodeToFile_YUV(const char* path, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                         int32_t width, int32_t height, int32_t colorType, int32_t quality) {
  return encodePlanes(OutputTarget::file(path), {y, u, v}, width, height, colorType, quality);
}

int NjpgEncodeToBuffer_YUV(uint8_t** block, int64_t* capacity, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, int32_t width, int32_t height, int32_t colorType,
                           int32_t quality) {
  // Any type but I420 gives 0 without touching the block. The && also reduces the encoder's result
  // to 0 or 1, whereas NjpgEncodeToFile_YUV returns it unchanged.
  return colorType == NALVO_COLOR_I420 &&
         encodePlanes(OutputTarget::memory(block, capacity), {y, u, v}, width, height, colorType,
                      quality);
}

int NjpgEncodeToFile_NV(const char* path, const uint8_t* y, const uint8_t* chroma, int32_t width,
                        int32_t height, int32_t colorType, int32_t quality) {
  // The type is tested first because the list names just two planes, which suits only a type with
  // interleaved chroma. As with every && here, the result becomes 0 or 1.
  return isSemiPlanar(colorType) &&
         encodePlanes(OutputTarget::file(path), {y, chroma}, width, height, colorType, quality);
}

int NjpgEncodeToBuffer_NV(uint8_t** block, int64_t* capacity, const uint8_t* y,
                          const uint8_t* chroma, int32_t width, int32_t height, int32_t colorType,
                          int32_t quality) {
  return isSemiPlanar(colorType) && encodePlanes(OutputTarget::memory(block, capacity), {y, chroma},
                                                 width, height, colorType, quality);
}

// The arrays are declared with three entries, but the color type sets how many are read: RGBA and
// BGRA use only planes[0] and strides[0].
int NjpgEncodeToFile2(const char* path, const uint8_t* const planes[3], const uint32_t strides[3],
                      int32_t width, int32_t height, int32_t colorType, int32_t quality) {
  return encodeStrided(OutputTarget::file(path), planes, strides, width, height, colorType,
                       quality);
}

int NjpgEncodeToBuffer2(uint8_t** block, int64_t* capacity, const uint8_t* const planes[3],
                        const uint32_t strides[3], int32_t width, int32_t height, int32_t colorType,
                        int32_t quality) {
  return encodeStrided(OutputTarget::memory(block, capacity), planes, strides, width, height,
                       colorType, quality);
}
