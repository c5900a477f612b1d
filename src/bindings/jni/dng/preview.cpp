// The preview natives of the DNG class.
#include "bindings/jni/java_pixels.h"
#include "bindings/jni/java_source.h"
#include "bindings/jni/natives.h"
#include "nalvo/dng.h"

namespace nalvo::jni {
namespace {

// The result for a source that cannot be used: 0 for a file, NALVO_DNG_FAILED for a buffer. It
// covers that case alone. A bitmap that does not fit, for example, gives NALVO_DNG_FAILED for
// both.
jint failureOf(const JavaSource& source) { return source.isFile() ? 0 : NALVO_DNG_FAILED; }

// Stores the preview's size in the options, where decodePreview looks for it. On failure the
// fields keep their old values.
jint parsePreview(const JavaSource& source, jobject optionObject) {
  if (!source) return failureOf(source);
  uint32_t width = 0, height = 0;
  const jint result =
      source.isFile()
          ? parseDNGPreviewImageBuffer_FileName(source.path(), &width, &height)
          : parseDNGPreviewImageBuffer(source.bytes(), source.length(), &width, &height);
  if (result < 0) return result;
  const JavaObject options(source.env(), optionObject);
  // A write that raises an exception does not change the result. Java throws it once the native
  // returns.
  options.setInt("width", static_cast<jint>(width));
  options.setInt("height", static_cast<jint>(height));
  return result;
}

// Takes the size from the `width` and `height` fields, so parsePreview has to run first on the
// same option object, or the caller has to fill them in.
jint decodePreview(const JavaSource& source, jobject bitmap, jobject optionObject) {
  if (!source) return failureOf(source);
  const JavaObject options(source.env(), optionObject);
  const Size size = sizeFromJava(options.getInt("width"), options.getInt("height"));
  const JavaPixels pixels(source.env(), ofBitmap(bitmap));
  // The decoder is told the size but not the capacity of the memory, so this is what keeps it
  // inside the bitmap. A preview of 160 by 120 needs 76800 bytes at four per pixel.
  if (!pixels.holds(ColorType::Rgba8888, size)) return NALVO_DNG_FAILED;
  return source.isFile() ? decodeDNGPreviewImageBuffer_FileName(source.path(), pixels.data(),
                                                                size.width, size.height)
                         : decodeDNGPreviewImageBuffer(source.bytes(), source.length(),
                                                       pixels.data(), size.width, size.height);
}

}  // namespace

NALVO_EXPORT jint DNG_NATIVE(parseDNGPreviewImageBufferJNI)(JNIEnv* env, jobject, jbyteArray data,
                                                            jint length, jobject options) {
  return parsePreview({env, data, 0, length}, options);
}

NALVO_EXPORT jint DNG_NATIVE(parseDNGPreviewFileJNI)(JNIEnv* env, jobject, jstring path,
                                                     jobject options) {
  return parsePreview({env, path}, options);
}

NALVO_EXPORT jint DNG_NATIVE(DecodeDNGPreviewImageBufferJNI)(JNIEnv* env, jobject, jbyteArray data,
                                                             jobject bitmap, jint length,
                                                             jobject options) {
  return decodePreview({env, data, 0, length}, bitmap, options);
}

NALVO_EXPORT jint DNG_NATIVE(DecodeDNGPreviewFileJNI)(JNIEnv* env, jobject, jstring path,
                                                      jobject bitmap, jobject options) {
  return decodePreview({env, path}, bitmap, options);
}

}  // namespace nalvo::jni
