// The codec API's encode functions and the record that they take.
#include <algorithm>

#include "core/memory.h"
#include "jpeg/encode/api/last_error.h"
#include "jpeg/encode/drivers/drivers.h"
#include "jpeg/encode/drivers/parallel.h"
#include "jpeg/encode/input/layouts.h"
#include "jpeg/encode/state/log.h"
#include "nalvo/jpeg_encode.h"
#include "nalvo/os.h"

using namespace nalvo;
using namespace nalvo::encode;

// Checks the arguments of the codec API's encode calls and passes them to the drivers.
// NALVODRUV_CreateRawInfo builds a picture record with zeroed pixels, the encode functions take
// such a record, and NALVODRUV_DestroyRawInfo frees both blocks. The plain functions clamp the
// quality, while the P variants pass it on unchanged and use the band drivers for pictures that
// suitsBands accepts. Refused arguments set the last error.
int32_t debug_DruvCodecError = NALVO_ENCODE_OK;

namespace {

// One more than the encoder takes.
constexpr int32_t kLongestRecordSide = 50'000;

// What callers find in RawInfo.reserved of a new record.
constexpr int32_t kReservedDefault = 2;

bool isReadable(const RawInfo* raw) { return raw != nullptr && hasPixels(*raw); }

int refuseArguments(const char* function, int site) {
  setLastError(NALVO_ENCODE_BAD_ARGUMENT);
  return kEncodeLog.fail(0, function, site);
}

// 0 and negative values become 1, and 250 becomes 100.
int32_t clampedQuality(int32_t quality) { return std::clamp(quality, 1, 100); }

}  // namespace

RawInfo* NALVODRUV_CreateRawInfo(int32_t width, int32_t height, int32_t colorType) {
  if (width < 1 || height < 1) {
    setLastError(NALVO_ENCODE_BAD_GEOMETRY);
    return nullptr;
  }
  if (width > kLongestRecordSide || height > kLongestRecordSide) return nullptr;
  auto raw = allocateRecord<RawInfo>();
  if (!raw) {
    setLastError(NALVO_ENCODE_BAD_ARGUMENT);
    return nullptr;
  }
  // An unknown color type does not fail the call: the record becomes RGB565 and the last error is
  // set. A caller that needs its own type has to check the error even when the pointer is not
  // null.
  if (findLayout(colorType) == nullptr) {
    setLastError(NALVO_ENCODE_UNSUPPORTED_LAYOUT);
    colorType = NALVO_COLOR_RGB565;
  }
  Buffer<uint8_t> pixels;
  // Sized by the type chosen above. On failure the record is freed by its owner, raw.
  if (!pixels.allocateZeroed(imageByteCount(static_cast<ColorType>(colorType), width, height))) {
    return nullptr;
  }
  *raw = describePicture(pixels.release(), width, height, colorType);
  // Has to follow the assignment, which overwrites the whole record.
  raw->reserved = kReservedDefault;
  return raw.release();
}

void NALVODRUV_DestroyRawInfo(RawInfo* raw) {
  // The pixels go first, while the record that points to them still exists. A caller that puts its
  // own pointer into the record has that freed too.
  if (raw != nullptr) NALVODRUV_OsFree(raw->pixels);
  NALVODRUV_OsFree(raw);
}

int NALVODRUV_EncodeJpegToFile(RawInfo* raw, const char* path, int32_t quality) {
  if (!isReadable(raw) || !path) return refuseArguments("NALVODRUV_EncodeJpegToFile", 164);
  return ruv_enc_jpeg_to_file(raw, path, clampedQuality(quality));
}

int NALVODRUV_EncodeJpegToBuffer(RawInfo* raw, uint8_t** block, int64_t* capacity,
                                 int32_t quality) {
  // Here the block must already exist; the P variant checks just the pointer to it.
  if (!isReadable(raw) || !block || !*block || !capacity) {
    return refuseArguments("NALVODRUV_EncodeJpegToBuffer", 203);
  }
  return ruv_enc_jpeg_to_buffer(raw, block, capacity, clampedQuality(quality));
}

int NALVODRUV_PEncodeJpegToFile(RawInfo* raw, const char* path, int32_t quality) {
  if (!isReadable(raw) || !path) return refuseArguments("NALVODRUV_PEncodeJpegToFile", 256);
  return suitsBands(*raw) ? encodeBandsToFile(*raw, path, quality)
                          : ruv_enc_jpeg_to_file(raw, path, quality);
}

int NALVODRUV_PEncodeJpegToBuffer(RawInfo* raw, uint8_t** block, int64_t* capacity,
                                  int32_t quality) {
  if (!isReadable(raw) || !block || !capacity) {
    return refuseArguments("NALVODRUV_PEncodeJpegToBuffer", 471);
  }
  if (suitsBands(*raw) && *capacity >= 0) {
    return encodeBandsToBlock(*raw, *block, *capacity, quality);
  }
  // Clears the flag in the caller's own record, so a value left there does not reach the driver.
  raw->isBand = 0;
  return ruv_enc_jpeg_to_buffer(raw, block, capacity, quality);  // also refuses a negative capacity
}
