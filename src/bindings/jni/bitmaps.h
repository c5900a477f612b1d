// Making, reusing and recycling Java bitmaps.
#pragma once

#include "bindings/jni/java_object.h"
#include "bindings/jni/java_pixels.h"
#include "bindings/jni/natives.h"

namespace nalvo::jni {

inline constexpr const char* kBitmapClass = "android/graphics/Bitmap";
inline constexpr const char* kBitmapType = "Landroid/graphics/Bitmap;";
inline constexpr const char* kConfigType = "Landroid/graphics/Bitmap$Config;";

// The nativeInt of a Bitmap.Config. Java may pass any number.
enum class BitmapConfig : jint { Rgb565 = 3, Argb8888 = 5 };

// One of the two pixel formats of a bitmap, under each of its names.
struct PixelFormat {
  ColorType colorType;
  BitmapConfig config;
  platform::BitmapFormat bitmapFormat;
  const char* configName;
};

inline constexpr PixelFormat kRgba8888Format{ColorType::Rgba8888, BitmapConfig::Argb8888,
                                             platform::BitmapFormat::Rgba8888, "ARGB_8888"};
inline constexpr PixelFormat kRgb565Format{ColorType::Rgb565, BitmapConfig::Rgb565,
                                           platform::BitmapFormat::Rgb565, "RGB_565"};

// Null for any other format.
const PixelFormat* formatOf(ColorType colorType);
const PixelFormat* formatOf(BitmapConfig config);
const PixelFormat* formatOf(platform::BitmapFormat bitmapFormat);

// The constant of Bitmap.Config.
Local<> configObject(JNIEnv* env, const PixelFormat& format);

// A new mutable bitmap, or null. The colour space may be null.
NALVO_EXPORT jobject createBitmap(JNIEnv* env, jint width, jint height, BitmapConfig config,
                                  jobject colorSpace);

// Gives a bitmap another shape; its memory keeps its bytes.
NALVO_EXPORT void reconfigure(JNIEnv* env, jobject bitmap, jint width, jint height,
                              BitmapConfig config);

// Returns 1, or 0 when the bitmap has no such method.
NALVO_EXPORT int recycleBitmap(JNIEnv* env, jobject bitmap);

void setPremultiplied(JNIEnv* env, jobject bitmap, bool premultiplied);

Local<> newBitmap(JNIEnv* env, Size size, const PixelFormat& format, jobject colorSpace = nullptr);

// `offered`, reshaped, when it has the format and enough pixels; else a new bitmap.
Local<> reuseOrCreateBitmap(JNIEnv* env, jobject offered, Size size, const PixelFormat& format,
                            jobject colorSpace = nullptr);

// Runs `decode(const JavaPixels&) -> bool` on the locked bitmap.
template <typename Decode>
bool fillBitmap(JNIEnv* env, jobject bitmap, const Logger& log, const AccessMessages& messages,
                Decode decode) {
  const JavaPixels pixels(env, ofBitmap(bitmap), log, messages);
  return pixels && decode(pixels);
}

// What a native returns: the bitmap, or null after recycling one that may be half written.
inline jobject keepOrRecycle(JNIEnv* env, Local<> bitmap, bool keep) {
  if (keep) return bitmap.release();
  recycleBitmap(env, bitmap.get());
  return nullptr;
}

}  // namespace nalvo::jni
