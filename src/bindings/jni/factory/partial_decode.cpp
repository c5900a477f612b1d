// Decoding one rectangle of a JPEG, from a file, an array or a decode handle.
#include <algorithm>

#include "bindings/jni/factory/decode_call.h"
#include "bindings/jni/job_handles.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jni {
namespace {

// The fields stay signed as Java passes them, so a negative position can still be recognised and
// clamped.
struct JavaRect {
  jint x, y, width, height;

  Size size() const { return sizeFromJava(width, height); }
};

// In output pixels. The size is cut to the image's whatever the position, so the result may
// overhang.
JavaRect sampled(JavaRect rect, Size image, jint sampleSize) {
  // The empty rectangle makes the callers refuse the call, and the divisions below never see zero.
  if (sampleSize < 1) return {};
  // From a 4000x3000 image at 4, the rectangle (3000, -20, 2000, 5000) becomes (750, 0, 500, 750).
  // The sampled image is 1000 wide, so 250 columns overhang. A side shorter than the sample size
  // divides to 0 and makes the rectangle empty.
  return {std::max(rect.x, 0) / sampleSize, std::max(rect.y, 0) / sampleSize,
          std::min(rect.width, static_cast<jint>(image.width)) / sampleSize,
          std::min(rect.height, static_cast<jint>(image.height)) / sampleSize};
}

// The decoder leaves what overhangs the image unwritten.
bool decodeRect(DecInfo& job, const JavaPixels& pixels, JavaRect rect, jint sampleSize) {
  // Callers have already refused the empty rectangle that a sample size below 1 gives, so the
  // divisor here is at least 1.
  const Size scaled = api::sampledRoundingDown(imageSizeOf(job), sampleSize);
  const Size size = rect.size();
  // The position was clamped to zero or more by sampled, so these casts cannot wrap. The rectangle
  // reaches the decoder through the job, while the call below passes the size of the whole sampled
  // image.
  job.region = {1, static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y), size.width,
                size.height};
  // A rectangle may overhang, but it must start inside the image. At a sampled width of 1000, x =
  // 999 passes and x = 1000 fails. The output is measured against the rectangle, not against the
  // sampled image.
  return job.region.x < scaled.width && job.region.y < scaled.height &&
         pixels.holds(colorTypeOf(job), size) &&
         NALVODRUV_DecodeJPEG(&job, pixels.data(), scaled.width, scaled.height);
}

// Opens the call, reports the image and samples `rect`.
bool openPartial(DecodeCall& call, JavaRect& rect, bool toBitmap, bool hasOutput) {
  if (!call.open({.toBitmap = toBitmap, .jpegOnly = true}, hasOutput)) return false;
  const Size image = call.image().size();
  // The options are filled in before the rectangle is judged, so a caller whose rectangle is
  // refused still learns the image's size and type.
  call.options().setImageSize(image);
  if (toBitmap) setOutSize(call.options(), image);
  call.options().setMimeType(ImageType::Jpeg);
  // The caller's rectangle is replaced, so after this it counts output pixels and must not be
  // sampled a second time.
  rect = sampled(rect, image, call.settings().sampleSize);
  return !rect.size().empty() ||
         kDecoderLog.failPrinting(false, "incorrect rect size - x : %d, y : %d, w : %d, h : %d",
                                  rect.x, rect.y, rect.width, rect.height);
}

jobject decodeToNewBitmap(const JavaSource& source, JavaRect rect, jobject options) {
  DecodeCall call(source, options);
  if (!openPartial(call, rect, /*toBitmap=*/true, /*hasOutput=*/true)) return nullptr;
  // The bitmap gets the size of the sampled rectangle, because openPartial has already rewritten
  // `rect` by the time it is used here.
  return call.decodeToNewBitmap(rect.size(), [&](const JavaPixels& pixels) {
    return decodeRect(call.image().job(), pixels, rect, call.settings().sampleSize);
  });
}

jint decodeToSurface(const JavaSource& source, Surface out, JavaRect rect, jobject options) {
  DecodeCall call(source, options);
  if (!openPartial(call, rect, out.isBitmap(), out.object != nullptr)) return 0;
  // Only a bitmap has this property, and it is set before the pixels are locked for the decode.
  if (out.isBitmap()) setPremultiplied(call.env(), out.object, call.settings().premultiplied);
  const JavaPixels pixels(call.env(), out, kDecoderLog, kDecodeAccess);
  return decodeRect(call.image().job(), pixels, rect, call.settings().sampleSize);
}

jint decodeFromHandle(JNIEnv* env, jlong handle, Surface out, JavaRect rect, jint sampleSize) {
  constexpr AccessMessages kAccess{
      "PartialDecodeJPEGFromFile : AndroidBitmap_lockPixels() failed ! error=%d",
      "PartialDecodeJPEGToBuffer : GetDirectBufferAddress() failed ! error=%d"};
  // With a null output the handle is not ended, since EndingJob has not been built yet.
  if (!out.object) return 0;
  const EndingJob job(env, handle);
  if (!job.isJpeg()) return 0;
  // The call is open before the pixels are locked and lasts until the decode returns, so it spans
  // both.
  const JobCall call(*job);
  const JavaPixels pixels(env, out, kDecoderLog, kAccess);
  // A failed lock is settled before the rectangle is looked at, so the two errors are never
  // reported together.
  if (!pixels) return 0;
  rect = sampled(rect, imageSizeOf(*job), sampleSize);
  if (rect.size().empty()) return kDecoderLog.failPrinting(0, "Width and Height coudn't be Zero");
  return decodeRect(*job, pixels, rect, sampleSize);
}

}  // namespace

NALVO_EXPORT jobject FACTORY_NATIVE(nativePartialDecodeFile)(JNIEnv* env, jobject, jstring path,
                                                             jint x, jint y, jint width,
                                                             jint height, jobject options) {
  return decodeToNewBitmap({env, path}, {x, y, width, height}, options);
}

NALVO_EXPORT jobject FACTORY_NATIVE(nativePartialDecodeByteArray)(JNIEnv* env, jobject,
                                                                  jbyteArray data, jint offset,
                                                                  jint length, jint x, jint y,
                                                                  jint width, jint height,
                                                                  jobject options) {
  return decodeToNewBitmap({env, data, offset, length}, {x, y, width, height}, options);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativePartialDecodeByteArrayToBuffer)(
    JNIEnv* env, jobject, jbyteArray data, jobject buffer, jint offset, jint length, jint x, jint y,
    jint width, jint height, jobject options) {
  // Java passes the output before the offset and length, unlike the natives that return a bitmap;
  // the braces put the source's arguments back together.
  return decodeToSurface({env, data, offset, length}, ofBuffer(buffer), {x, y, width, height},
                         options);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativePartialDecodeByteArrayToBufferForBitmapPool)(
    JNIEnv* env, jobject, jbyteArray data, jobject bitmap, jint offset, jint length, jint x, jint y,
    jint width, jint height, jobject options) {
  return decodeToSurface({env, data, offset, length}, ofBitmap(bitmap), {x, y, width, height},
                         options);
}

NALVO_EXPORT jint FACTORY_NATIVE(PartialDecodeJPEGFromFile)(JNIEnv* env, jobject, jlong handle,
                                                            jobject bitmap, jint x, jint y,
                                                            jint width, jint height,
                                                            jint sampleSize) {
  // This and the native below differ only in the kind of surface; both end the handle whether or
  // not the decode succeeds.
  return decodeFromHandle(env, handle, ofBitmap(bitmap), {x, y, width, height}, sampleSize);
}

NALVO_EXPORT jint FACTORY_NATIVE(PartialDecodeJPEGToBuffer)(JNIEnv* env, jobject, jlong handle,
                                                            jobject buffer, jint x, jint y,
                                                            jint width, jint height,
                                                            jint sampleSize) {
  return decodeFromHandle(env, handle, ofBuffer(buffer), {x, y, width, height}, sampleSize);
}

}  // namespace nalvo::jni
