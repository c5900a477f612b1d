// The pixels of an android.graphics.Bitmap. android/ forwards to the platform; host/ reaches the
// stand-in class of java/host/. Each function returns kBitmapOk or the platform's error code.
#pragma once

#include <jni.h>

#include <cstdint>

namespace nalvo::platform {

inline constexpr int kBitmapOk = 0;

// A bitmap may have any other format too.
enum class BitmapFormat : int32_t { None = 0, Rgba8888 = 1, Rgb565 = 4 };

struct BitmapInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;  // in bytes
  BitmapFormat format = BitmapFormat::None;
};

int getBitmapInfo(JNIEnv* env, jobject bitmap, BitmapInfo& info);
int lockBitmapPixels(JNIEnv* env, jobject bitmap, void*& pixels);
int unlockBitmapPixels(JNIEnv* env, jobject bitmap);

}  // namespace nalvo::platform
