// An image as Java names it: a path, or a range of a byte array.
#pragma once

#include <cstring>

#include "bindings/api/image_source.h"
#include "bindings/jni/java_object.h"

namespace nalvo::jni {

using api::Location;

// A size from Java. It is empty when a side is below 1.
constexpr Size sizeFromJava(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return {};
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

// A static method of the platform in its two forms.
struct SourceMethod {
  const char* className;
  Method ofPath;
  Method ofBytes;
};

// Keeps the characters or the bytes pinned while it lives.
class JavaSource {
 public:
  JavaSource(JNIEnv* env, jstring path)
      : env_(env), path_(path), text_(env, path), bytes_(env, {}) {}
  JavaSource(JNIEnv* env, jbyteArray array, jint offset, jint length)
      : env_(env),
        isFile_(false),
        array_(array),
        offset_(offset),
        length_(length),
        text_(env, {}),
        bytes_(env, array) {}

  JNIEnv* env() const { return env_; }
  bool isFile() const { return isFile_; }
  bool isNull() const { return !path_ && !array_; }

  // False also for a range that is empty or not wholly inside its array.
  explicit operator bool() const { return location().data != nullptr; }

  Location location() const {
    if (isFile_) return {text_.get()};
    if (length_ < 1 || !bytes_.holds(CheckedSize(offset_) + length_)) return {};
    return {bytes_.data() + offset_, static_cast<uint32_t>(length_)};
  }
  const char* path() const { return text_.get(); }
  const uint8_t* bytes() const { return static_cast<const uint8_t*>(location().data); }
  uint32_t length() const { return location().length; }

  // For a decoder that outlives the call. Empty for a file, and when out of memory.
  Buffer<uint8_t> copyBytes() const {
    Buffer<uint8_t> copy;
    if (length() > 0 && copy.allocate(length())) std::memcpy(copy.data(), bytes(), length());
    return copy;
  }

  // Calls `method` with the caller's own arguments, followed by `last`.
  template <typename Argument>
  Local<> passTo(const SourceMethod& method, Argument last) const {
    const JavaClass type(env_, method.className);
    return isFile_ ? type.callStatic(method.ofPath, path_, last)
                   : type.callStatic(method.ofBytes, array_, offset_, length_, last);
  }

 private:
  JNIEnv* env_;
  bool isFile_ = true;
  jstring path_ = nullptr;
  jbyteArray array_ = nullptr;
  jint offset_ = 0;
  jint length_ = 0;
  PinnedText text_;
  PinnedBytes bytes_;
};

}  // namespace nalvo::jni
