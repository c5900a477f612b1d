// Pixel memory that Java supplies, together with its size.
#pragma once

#include <jni.h>

#include <cstdint>

#include "bindings/api/image_source.h"
#include "core/image_types.h"
#include "platform/bitmap.h"

namespace nalvo::jni {

struct Surface {
  enum class Kind { Bitmap, DirectBuffer };

  Kind kind;
  jobject object;

  bool isBitmap() const { return kind == Kind::Bitmap; }
};

constexpr Surface ofBitmap(jobject bitmap) { return {Surface::Kind::Bitmap, bitmap}; }
constexpr Surface ofBuffer(jobject buffer) { return {Surface::Kind::DirectBuffer, buffer}; }

// The log line of a failed lock, and of a buffer that is not direct. Each takes the error code.
struct AccessMessages {
  const char* lock;
  const char* address = nullptr;
};

inline constexpr AccessMessages kDecodeAccess{
    "DecodeJPEGFromFile : AndroidBitmap_lockPixels() failed ! error=%d",
    "DecodeJPEGFromFile : GetDirectBufferAddress() failed ! error=%d"};
inline constexpr AccessMessages kPlainAccess{"AndroidBitmap_lockPixels() failed ! error=%d"};

// Keeps a bitmap locked while it lives. Decoders write packed rows whatever a bitmap's own shape,
// so only its number of bytes decides what fits.
class JavaPixels {
 public:
  JavaPixels(JNIEnv* env, Surface surface);
  // Logs a failure.
  JavaPixels(JNIEnv* env, Surface surface, const Logger& log, const AccessMessages& messages);
  ~JavaPixels();
  JavaPixels(const JavaPixels&) = delete;
  JavaPixels& operator=(const JavaPixels&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  uint8_t* data() const { return static_cast<uint8_t*>(data_); }

  // All zero for a buffer.
  const platform::BitmapInfo& info() const { return info_; }

  bool holds(CheckedSize bytes) const { return data_ && bytes.atMost(capacity_); }
  bool holds(ColorType type, Size size) const {
    return !size.empty() && holds(imageByteCount(type, size.width, size.height));
  }

 private:
  JNIEnv* env_;
  jobject locked_ = nullptr;
  void* data_ = nullptr;
  size_t capacity_ = 0;
  int error_ = platform::kBitmapOk;
  platform::BitmapInfo info_;
};

}  // namespace nalvo::jni
