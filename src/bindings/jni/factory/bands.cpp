// Decoding the JPEG of a decode handle band by band into a bitmap or a direct buffer.
//
// A call whose output or band cannot serve leaves the handle alive for another try. Otherwise the
// handle ends with the decode.
#include <algorithm>

#include "bindings/jni/factory/margin_band.h"
#include "bindings/jni/factory/mid_point_array.h"
#include "bindings/jni/java_pixels.h"

namespace nalvo::jni {
namespace {

constexpr AccessMessages kBandAccess{
    "DecodeJPEGFromFileIter : AndroidBitmap_lockPixels() failed ! error=%d",
    "DecodeJPEGFromFileIterToBuffer : GetDirectBufferAddress() failed ! error=%d"};

// A progressive image takes several calls, of which only the first makes the decoder.
bool isFirstPreparation(const DecInfo& job) { return job.jpeg.bandDecoder == nullptr; }

// Any result but NALVO_BAND_FAILED keeps the handle for the calls that follow. A failure ends it.
jint prepare(EndingJob& job, Size size) {
  // Tested before the library call below, which makes the decoder. Later calls for a progressive
  // image must keep the region and color type that the first one settled.
  if (isFirstPreparation(*job)) {
    job->region = {};
    fixBandColorType(*job);
  }
  const jint result = NALVODRUV_PrepareJPEGIter(job.get(), size.width, size.height);
  return result == NALVO_BAND_FAILED ? result : job.keepAlive(result);
}

// One request of a decode without margins. `rows` is the height of this band, while `height`
// belongs to the whole output.
struct PlainBand {
  jint width, height;  // of the whole output
  jint mode;
  jint rows;

  bool startsBuffer() const { return (mode & NALVO_BAND_AT_BUFFER_START) != 0; }
};

// The rows that the output must have, and the number by which the log names that rule.
struct RowsNeeded {
  jint rows;
  int rule;
};

// Take an output of 1000 rows and a band of 64 written at the buffer's start. At row 960 only 40
// are to come, so 40 are needed by rule 1; at row 900 the full 64 are needed by rule 2. Without
// the start flag the band lands at its place in the whole image, so all 1000 are needed by rule 3.
RowsNeeded rowsNeeded(DecInfo& job, const PlainBand& band) {
  if (!band.startsBuffer()) return {band.height, 3};
  const int64_t toCome =
      std::max<int64_t>(int64_t{band.height} - NALVODRUV_GetCurOutputRow(&job), 0);
  return toCome < band.rows ? RowsNeeded{static_cast<jint>(toCome), 1} : RowsNeeded{band.rows, 2};
}

// Chroma planes start where they would in the whole image, even for a band at the buffer's start.
CheckedSize bytesNeeded(ColorType type, Size size, uint32_t rows) {
  // For NV12 at 100 by 80 with a band of 16 rows, the whole image takes 12000 bytes. Of its 40
  // chroma rows 8 are used, so 32 rows of 100 bytes come off and 8800 remain: 8000 for luma, then
  // 800 of chroma.
  const auto [width, height] = size;
  // A packed format has no later plane to reach, so the band's own rows are enough.
  if (!isPlanar(type)) return imageByteCount(type, width, rows);
  if (!isYuv420(type)) return imageByteCount(type, width, height);
  // Only the last plane can be cut short. In I420 the second chroma plane follows the first, which
  // therefore counts in full.
  const uint32_t lastPlaneStride = type == ColorType::I420 ? ceilDiv(width, 2) : roundUp(width, 2);
  // Without the min, more rows than the image has would make this unsigned difference wrap.
  const uint32_t unusedRows = ceilDiv(height, 2) - ceilDiv(std::min(rows, height), 2);
  return imageByteCount(type, width, height) - CheckedSize(lastPlaneStride) * unusedRows;
}

jint decodePlainBand(JNIEnv* env, jlong handle, Surface out, jint bufferRows,
                     const PlainBand& band) {
  if (!out.object) return NALVO_BAND_FAILED;
  // From here on a return ends the handle unless it goes through keepAlive. The null check above
  // comes earlier, so a missing output does not cost the caller the handle.
  EndingJob job(env, handle);
  if (!job.isJpeg()) return NALVO_BAND_FAILED;
  const JavaPixels pixels(env, out, kDecoderLog, kBandAccess);
  if (!pixels) return NALVO_BAND_FAILED;

  // A bitmap knows its own height, but for a buffer this is just the number the caller passed. The
  // byte count is therefore checked against the real memory further down.
  const jint outputRows = out.isBitmap() ? static_cast<jint>(pixels.info().height) : bufferRows;
  const RowsNeeded needed = rowsNeeded(*job, band);
  if (outputRows < needed.rows) {
    kDecoderLog.print("%s Iteration Buffer Height is error #%d : %d %d",
                      out.isBitmap() ? "DecodeJPEGFromFileIter" : "DecodeJPEGFromFileIterToBuffer",
                      needed.rule, needed.rows, outputRows);
    return job.keepAlive(NALVO_BAND_FAILED);
  }
  const Size size = sizeFromJava(band.width, band.height);
  if (band.rows < 1 || !pixels.holds(bytesNeeded(bandColorType(*job), size, needed.rows))) {
    return job.keepAlive(NALVO_BAND_FAILED);
  }

  const jint result = NALVODRUV_DecodeJPEGIter(job.get(), pixels.data(), size.width, size.height,
                                               band.mode, band.rows);
  // The handle lives on only while more bands are to come. The last band and a failed decode both
  // end it.
  return result == NALVO_BAND_MORE ? job.keepAlive(result) : result;
}

// A bitmap's own height says how many rows its band has.
jint decodeMarginBand(JNIEnv* env, jlong handle, Surface out, MarginBand band) {
  if (!out.object) return NALVO_BAND_FAILED;
  EndingJob job(env, handle);
  if (!job.isJpeg()) return NALVO_BAND_FAILED;
  const JavaPixels pixels(env, out, kDecoderLog, kBandAccess);
  if (!pixels) return NALVO_BAND_FAILED;

  // A bitmap has one margin row above the band and one below, so a height of 66 means a band of 64
  // rows. This replaces the 0 that the bitmap native passes.
  if (out.isBitmap()) band.rows = static_cast<jint>(pixels.info().height) - 2;
  if (!band.hasBandSizedOutput()) {
    kDecoderLog.print(
        "DecodeJPEGFromFileIter4BDX use FullBuffer is not supported is error #3 : %d %d",
        band.image.height, band.rows);
    return job.keepAlive(NALVO_BAND_FAILED);
  }
  const ColorType type = bandColorType(*job);
  if (!band.hasSoundRows() || !pixels.holds(type, band.sizeWithMargins(type))) {
    return job.keepAlive(NALVO_BAND_FAILED);
  }
  // Only logged: the decode goes ahead without mid points.
  if (band.choosesDecoder && !job->midPoints.slots[0]) {
    kDecoderLog.print("4BDX useMIDPoint is null");
  }

  const jint result = band.decode(*job, pixels.data());
  // The last band normally ends the handle. With NALVO_BAND_KEEP_REGION_MAP in the mode it stays
  // alive, and the caller must end it with a further call such as AbortJPEGFromFileIter.
  const bool leavesMap = result == NALVO_BAND_DONE && (band.mode & NALVO_BAND_KEEP_REGION_MAP);
  return result == NALVO_BAND_MORE || leavesMap ? job.keepAlive(result) : result;
}

}  // namespace

NALVO_EXPORT jint FACTORY_NATIVE(PrepareJPEGFromFileIter)(JNIEnv* env, jobject, jlong handle,
                                                          jint width, jint height) {
  EndingJob job(env, handle);
  return job.isJpeg() ? prepare(job, sizeFromJava(width, height)) : NALVO_BAND_FAILED;
}

NALVO_EXPORT jint FACTORY_NATIVE(PrepareJPEGFromFileIterMidpoint)(JNIEnv* env, jobject,
                                                                  jlong handle,
                                                                  jbyteArray midPoints, jint offset,
                                                                  jint width, jint height) {
  kDecoderLog.print("prepare called useMIDPoint");
  EndingJob job(env, handle);
  if (!job.isJpeg()) return NALVO_BAND_FAILED;
  // Missing mid points are logged and the preparation goes on. Given ones are loaded only before
  // the first preparation, because that creates the decoder, and a failed load ends the handle.
  if (!midPoints) {
    kDecoderLog.print("prepare useMIDPoint is null");
  } else if (isFirstPreparation(*job) && !loadMidPoints(*job, {env, midPoints}, offset)) {
    return NALVO_BAND_FAILED;
  }
  const jint result = prepare(job, sizeFromJava(width, height));
  // The division drops the remainder: an image 4000 wide gives 4 for a width of 1000 and 2 for
  // 1500. A width of 0 or less gives 1 and avoids dividing by zero. The record can be written even
  // after a failed prepare, since the handle ends only when `job` leaves scope.
  job->sampleSize = width > 0 ? static_cast<jint>(job->imageWidth) / width : 1;
  return result;
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFileIter)(JNIEnv* env, jobject, jlong handle,
                                                         jobject bitmap, jint width, jint height,
                                                         jint mode, jint bandRows) {
  // The 0 for the buffer's rows is not used, as a bitmap reports its own height.
  return decodePlainBand(env, handle, ofBitmap(bitmap), 0, {width, height, mode, bandRows});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFileIterToBuffer)(JNIEnv* env, jobject, jlong handle,
                                                                 jobject buffer, jint bufferRows,
                                                                 jint width, jint height, jint mode,
                                                                 jint bandRows) {
  return decodePlainBand(env, handle, ofBuffer(buffer), bufferRows,
                         {width, height, mode, bandRows});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFileIter4BDX)(JNIEnv* env, jobject, jlong handle,
                                                             jobject bitmap, jint width,
                                                             jint height, jint mode) {
  return decodeMarginBand(env, handle, ofBitmap(bitmap), {sizeFromJava(width, height), mode, 0});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFileIter4BDXToBuffer)(JNIEnv* env, jobject,
                                                                     jlong handle, jobject buffer,
                                                                     jint /*unused*/, jint width,
                                                                     jint height, jint mode,
                                                                     jint bandRows) {
  return decodeMarginBand(env, handle, ofBuffer(buffer),
                          {sizeFromJava(width, height), mode, bandRows});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFileIter4BDXToBufferMidpoint)(
    JNIEnv* env, jobject, jlong handle, jobject buffer, jint bandIndex, jint /*unused*/, jint width,
    jint height, jint mode, jint bandRows) {
  // Of the margin natives here, this is the one that sets choosesDecoder and passes a band index,
  // so it is also the one that can log missing mid points.
  return decodeMarginBand(
      env, handle, ofBuffer(buffer),
      {sizeFromJava(width, height), mode, bandRows, /*choosesDecoder=*/true, bandIndex});
}

NALVO_EXPORT jint FACTORY_NATIVE(AbortJPEGFromFileIter)(JNIEnv* env, jobject, jlong handle) {
  // Nothing here calls keepAlive, so the handle ends whatever the abort returns and must not be
  // used again.
  const EndingJob job(env, handle);
  return job.isJpeg() ? NALVODRUV_AbortJPEGIter(job.get()) : NALVO_BAND_FAILED;
}

}  // namespace nalvo::jni
