// Making, reusing and recycling Java bitmaps.
#include "bindings/jni/bitmaps.h"

namespace nalvo::jni {
namespace {

// Calls the methods of Java's Bitmap through JNI, and translates between the names that a pixel
// format has in native code, in Java and in the platform's bitmap info. The formatOf() functions
// share one search over the two known formats, and their null means a format that bitmaps here do
// not support. reuseOrCreateBitmap() builds on the rest: it reshapes an offered bitmap that is
// large enough, or else makes a new one.
constexpr Method kValueOf{"valueOf", "(Ljava/lang/String;)Landroid/graphics/Bitmap$Config;"};
constexpr Method kCreate{"createBitmap",
                         "(IILandroid/graphics/Bitmap$Config;)Landroid/graphics/Bitmap;"};
constexpr Method kCreateInColorSpace{
    "createBitmap",
    "(IILandroid/graphics/Bitmap$Config;ZLandroid/graphics/ColorSpace;)Landroid/graphics/Bitmap;"};
constexpr Method kReconfigure{"reconfigure", "(IILandroid/graphics/Bitmap$Config;)V"};
constexpr Method kRecycle{"recycle", "()V"};
constexpr Method kSetPremultiplied{"setPremultiplied", "(Z)V"};

// `name` picks the member to compare, so one loop serves all three kinds of code. The result
// points to a constant and needs no release.
template <typename Code>
const PixelFormat* findFormat(Code PixelFormat::*name, Code code) {
  for (const PixelFormat* format : {&kRgba8888Format, &kRgb565Format}) {
    if (format->*name == code) return format;
  }
  return nullptr;
}

// A null bitmap fails silently, a missing method with the message `missing`.
bool canCall(const JavaObject& bitmap, Method method, const char* missing) {
  return bitmap && (bitmap.has(method) || kDecoderLog.failPrinting(false, missing));
}

}  // namespace

const PixelFormat* formatOf(ColorType colorType) {
  return findFormat(&PixelFormat::colorType, colorType);
}

const PixelFormat* formatOf(BitmapConfig config) {
  return findFormat(&PixelFormat::config, config);
}

const PixelFormat* formatOf(platform::BitmapFormat bitmapFormat) {
  return findFormat(&PixelFormat::bitmapFormat, bitmapFormat);
}

Local<> configObject(JNIEnv* env, const PixelFormat& format) {
  const Local<jstring> name = newString(env, format.configName);
  // Bitmap.Config.valueOf() finds the constant by its name, such as RGB_565.
  return JavaClass(env, "android/graphics/Bitmap$Config").callStatic(kValueOf, name.get());
}

jobject createBitmap(JNIEnv* env, jint width, jint height, BitmapConfig config,
                     jobject colorSpace) {
  const PixelFormat* format = formatOf(config);
  if (!format) return nullptr;
  const JavaClass bitmap(env, kBitmapClass);
  const Local<> constant = configObject(env, *format);
  // release() hands the local reference to the caller, here and below.
  if (!colorSpace) return bitmap.callStatic(kCreate, width, height, constant.get()).release();
  return bitmap
      .callStatic(kCreateInColorSpace, width, height, constant.get(), /*hasAlpha=*/JNI_TRUE,
                  colorSpace)
      .release();
}

void reconfigure(JNIEnv* env, jobject bitmap, jint width, jint height, BitmapConfig config) {
  const JavaObject object(env, bitmap);
  const PixelFormat* format = formatOf(config);
  // An unknown config leaves the bitmap as it is, without a message.
  if (canCall(object, kReconfigure, "error reconfigure!") && format) {
    object.callVoid(kReconfigure, width, height, configObject(env, *format).get());
  }
}

int recycleBitmap(JNIEnv* env, jobject bitmap) {
  const JavaObject object(env, bitmap);
  if (!canCall(object, kRecycle, "error recycling!")) return 0;
  object.callVoid(kRecycle);
  return 1;
}

void setPremultiplied(JNIEnv* env, jobject bitmap, bool premultiplied) {
  JavaObject(env, bitmap).callVoid(kSetPremultiplied, static_cast<jboolean>(premultiplied));
}

Local<> newBitmap(JNIEnv* env, Size size, const PixelFormat& format, jobject colorSpace) {
  return {env, createBitmap(env, static_cast<jint>(size.width), static_cast<jint>(size.height),
                            format.config, colorSpace)};
}

Local<> reuseOrCreateBitmap(JNIEnv* env, jobject offered, Size size, const PixelFormat& format,
                            jobject colorSpace) {
  // With an exception pending, most JNI calls are not allowed.
  if (env->ExceptionCheck()) return {};
  platform::BitmapInfo info;
  // `info` is read only after the query has succeeded. Pixels are compared, not sides, so a 200 x
  // 50 bitmap can serve 100 x 100, both being 10,000. The product is taken in 64 bits so that it
  // cannot wrap.
  const bool suits =
      offered && platform::getBitmapInfo(env, offered, info) == platform::kBitmapOk &&
      info.format == format.bitmapFormat && uint64_t{info.width} * info.height >= size.area();
  if (!suits) return newBitmap(env, size, format, colorSpace);
  if (Size{info.width, info.height} != size) {
    reconfigure(env, offered, static_cast<jint>(size.width), static_cast<jint>(size.height),
                format.config);
  }
  // Null if reshaping threw. Otherwise the result is a new local reference, so that deleting it
  // leaves the caller's `offered` valid.
  return {env, env->ExceptionCheck() ? nullptr : env->NewLocalRef(offered)};
}

}  // namespace nalvo::jni
