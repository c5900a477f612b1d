// The pixels of a bitmap on Android.
#include "platform/bitmap.h"

#include <android/bitmap.h>

namespace nalvo::platform {

// Forwards to the NDK's bitmap calls and returns their result codes unchanged. `info` is
// overwritten even on failure, from a record that starts zeroed.
int getBitmapInfo(JNIEnv* env, jobject bitmap, BitmapInfo& info) {
  AndroidBitmapInfo reported{};
  const int result = AndroidBitmap_getInfo(env, bitmap, &reported);
  info = {reported.width, reported.height, reported.stride, BitmapFormat{reported.format}};
  return result;
}

int lockBitmapPixels(JNIEnv* env, jobject bitmap, void*& pixels) {
  return AndroidBitmap_lockPixels(env, bitmap, &pixels);
}

// Must follow each successful lock, once the pixels are no longer used.
int unlockBitmapPixels(JNIEnv* env, jobject bitmap) {
  return AndroidBitmap_unlockPixels(env, bitmap);
}

}  // namespace nalvo::platform
