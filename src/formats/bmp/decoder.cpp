// The BMP entry point: plans a decode and hands it to the decoder for the file's kind of pixels.
#include "formats/bmp/decoder.h"

#include "formats/bmp/rows.h"
#include "formats/bmp/run_length.h"
#include "formats/common/integer_power.h"
#include "formats/common/pixel_store.h"
#include "nalvo/bmp.h"

using namespace nalvo;
using namespace nalvo::formats;

namespace {

// Run-length pixels go through putPixel, which stores nothing for Rgb565Alpha, so that pair is
// refused here instead of ending as a success with an untouched buffer.
bool hasWriter(ColorType type, bool runLength) {
  return isCommonRgb(type) || type == ColorType::Argb8888 ||
         (type == ColorType::Rgb565Alpha && !runLength);
}

// The record keeps its size before turning, so the target is turned first and the fit is worked
// out in the picture's own orientation.
bool planOutput(BMPDecInfo& bmp, const DecInfo& job, Size target, void* out) {
  const Rotation rotation = rotationOf(job);
  const Size fitted = fitSize(bmp.header.size, target.turned(rotation), fitOf(job));
  // A packed picture takes a buffer of just its own size, turned the caller's way. Otherwise it is
  // centred in the whole target.
  const Size buffer = fitOf(job) == Fit::Packed ? fitted.turned(rotation) : target;
  const uint32_t pixelSize = packedPixelSize(bmp.colorType);
  if (fitted.empty() || !(CheckedSize(buffer.area()) * pixelSize).as<ptrdiff_t>()) return false;

  bmp.output = fitted;
  bmp.oneToOne = fitted == bmp.header.size;
  bmp.placement = placeCentered(out, buffer, fitted, pixelSize, rotation);
  return true;
}

bool prepareRows(BMPDecInfo& bmp) {
  const bmp::Header& header = bmp.header;
  // decodeRunLength reads its data by itself and needs only a palette to look its codes up in. A
  // 24-bit header marked as RLE8 arrives with a count of 0 and is refused.
  if (header.runLength) return header.paletteCount > 0;
  return bmp.rows.open(*bmp.io, header.pixelOffset, header.rowBytes) &&
         (bmp.oneToOne || bmp.sampler.prepare(header.size, bmp.output));
}

auto decoderFor(uint32_t bitCount) {
  switch (bitCount) {
    case 1:
      return DRUVI_BMP_Decode1bitBMP;
    case 4:
      return DRUVI_BMP_Decode4bitBMP;
    case 8:
      return DRUVI_BMP_Decode8bitBMP;
    case 16:
      return DRUVI_BMP_Decode16bitBMP;
    case 24:
      return DRUVI_BMP_Decode24bitBMP;
    // readColors lets through only 1, 4, 8, 16, 24 and 32, so what is left here is 32.
    default:
      return DRUVI_BMP_Decode32bitBMP;
  }
}

// A scaled run-length picture fills the buffer whatever its proportions.
bool decodeRunLengthPicture(const BMPDecInfo& bmp, const DecInfo& job, Size target, void* out) {
  if (bmp.oneToOne || fitOf(job) == Fit::Packed) {
    return bmp::decodeRunLength(bmp, bmp.output, bmp.placement);
  }
  const Rotation rotation = rotationOf(job);
  const Size whole = target.turned(rotation);
  return bmp::decodeRunLength(
      bmp, whole, placeCentered(out, target, whole, packedPixelSize(bmp.colorType), rotation));
}

}  // namespace

BMPDecInfo* DRUVI_BMP_Initialize(DecInfo* job, uint32_t outWidth, uint32_t outHeight, void* out) {
  if (!job || !job->io || !out) return nullptr;
  auto bmp = tryMake<BMPDecInfo>();
  if (!bmp) return nullptr;
  bmp->io = job->io;
  bmp->colorType = colorTypeOf(*job);
  // The order counts: the writer check and the plan use what readHeader fills in, and prepareRows
  // uses the planned size.
  if (!bmp::readHeader(*job->io, bmp->header) ||
      !hasWriter(bmp->colorType, bmp->header.runLength) ||
      !planOutput(*bmp, *job, {outWidth, outHeight}, out) || !prepareRows(*bmp)) {
    return nullptr;
  }
  // The job is changed only after the last check, so a refusal leaves it as it was. Its slot
  // merely borrows the record, which the caller must release with DRUVI_BMP_DeleteDecInfo.
  job->outputWidth = bmp->output.width;
  job->outputHeight = bmp->output.height;
  job->format.decoder = bmp.get();
  return bmp.release();
}

void DRUVI_BMP_DeleteDecInfo(BMPDecInfo* bmp) { delete bmp; }

int NALVODRUVI_DecodeBMP(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight) {
  const std::unique_ptr<BMPDecInfo, DeleteWith<DRUVI_BMP_DeleteDecInfo>> bmp(
      DRUVI_BMP_Initialize(job, outWidth, outHeight, out));
  if (!bmp) return 0;
  // Declared after `bmp`, so it runs first on the way out and the slot never points to a freed
  // record.
  const ScopeExit clearSlot([job] { NALVODRUVI_AbortBMPIter(job); });

  if (bmp->header.runLength) return decodeRunLengthPicture(*bmp, *job, {outWidth, outHeight}, out);
  // A file cut before its first row would leave the caller's old pixels to be shown as the picture.
  return decoderFor(bmp->header.bitCount)(bmp.get(), bmp->placement.firstPixel,
                                          bmp->output.height) > 0;
}

int NALVODRUVI_AbortBMPIter(DecInfo* job) {
  if (!job) return 0;
  job->format.decoder = nullptr;
  return 1;
}

int32_t druv_pow(int32_t base, int32_t exponent) { return integerPower(base, exponent); }
