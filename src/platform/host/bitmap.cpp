// The pixels of a bitmap where there is no Android: the stand-in class keeps a direct buffer.
#include "platform/bitmap.h"

namespace nalvo::platform {
namespace {

constexpr int kBadParameter = -1;
constexpr int kJavaFailure = -2;

// Null, with no exception left pending, when the method is missing, throws or returns null.
jobject call(JNIEnv* env, jobject bitmap, const char* name, const char* signature) {
  jclass type = env->GetObjectClass(bitmap);
  jmethodID method = env->GetMethodID(type, name, signature);
  env->DeleteLocalRef(type);
  jobject result = method ? env->CallObjectMethod(bitmap, method) : nullptr;
  if (!env->ExceptionCheck()) return result;
  env->ExceptionClear();
  return nullptr;
}

}  // namespace

int getBitmapInfo(JNIEnv* env, jobject bitmap, BitmapInfo& info) {
  if (!bitmap) return kBadParameter;
  const auto description = static_cast<jintArray>(call(env, bitmap, "describe", "()[I"));
  if (!description) return kJavaFailure;
  jint values[4] = {};
  env->GetIntArrayRegion(description, 0, 4, values);
  env->DeleteLocalRef(description);
  const auto [width, height, stride, format] = values;
  info = {static_cast<uint32_t>(width), static_cast<uint32_t>(height),
          static_cast<uint32_t>(stride), BitmapFormat{format}};
  return kBitmapOk;
}

int lockBitmapPixels(JNIEnv* env, jobject bitmap, void*& pixels) {
  if (!bitmap) return kBadParameter;
  jobject buffer = call(env, bitmap, "lockPixels", "()Ljava/nio/ByteBuffer;");
  if (!buffer) return kJavaFailure;
  pixels = env->GetDirectBufferAddress(buffer);
  env->DeleteLocalRef(buffer);
  return kBitmapOk;
}

int unlockBitmapPixels(JNIEnv* env, jobject bitmap) {
  if (!bitmap) return kBadParameter;
  jobject buffer = call(env, bitmap, "unlockPixels", "()Ljava/nio/ByteBuffer;");
  if (!buffer) return kJavaFailure;
  env->DeleteLocalRef(buffer);
  return kBitmapOk;
}

}  // namespace nalvo::platform
