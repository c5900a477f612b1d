// An image as Java names it: a path, or a range of a byte array.
#pragma once

#include <cstring>
#include <optional>
#include <string>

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

// The length of a file opened for a native, as getFileSize() reckons it and with its log lines: 0
// for a file that did not open or is empty.
int64_t sizeOfOpened(const OpenedFile& file);

// A name by which an open leads to the very file that `file` holds, whatever its own name leads to
// by now: its descriptor's entry in /proc, once a look at that entry finds that file. It is for the
// platform's decoders, which take nothing but a name, within the call. Empty where there is no
// such entry.
std::string descriptorName(const OpenedFile& file);

// Keeps the characters or the bytes pinned while it lives. A file is opened once, by the first
// call that reads it, and every later one reads that file: no native opens the name again.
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

  // False also for a range that is empty or not wholly inside its array. It opens nothing.
  explicit operator bool() const {
    return isFile_ ? text_.get() != nullptr : inMemory().data != nullptr;
  }

  // A file's location carries the file, which it opens at the first call.
  Location location() const {
    if (!isFile_) return inMemory();
    return {text_.get(), 0, text_.get() ? &file() : nullptr};
  }
  const char* path() const { return text_.get(); }
  const uint8_t* bytes() const { return static_cast<const uint8_t*>(inMemory().data); }
  uint32_t length() const { return inMemory().length; }

  // The file, opened at the first call.
  const OpenedFile& file() const {
    if (!file_) file_.emplace(text_.get());
    return *file_;
  }

  // For a decoder that outlives the call. Empty for a file, and when out of memory.
  Buffer<uint8_t> copyBytes() const {
    Buffer<uint8_t> copy;
    if (length() > 0 && copy.allocate(length())) std::memcpy(copy.data(), bytes(), length());
    return copy;
  }

  // Calls `method` with the caller's own arguments, followed by `last`. A file is given by a name
  // of the file that this source opened, and where it has none the call is not made: its own name
  // may lead to another file by now.
  template <typename Argument>
  Local<> passTo(const SourceMethod& method, Argument last) const {
    const JavaClass type(env_, method.className);
    if (!isFile_) return type.callStatic(method.ofBytes, array_, offset_, length_, last);
    const std::string name = descriptorName(file());
    const Local<jstring> string = name.empty() ? Local<jstring>() : newString(env_, name);
    return string ? type.callStatic(method.ofPath, string.get(), last) : Local<>();
  }

 private:
  Location inMemory() const {
    if (isFile_ || length_ < 1 || !bytes_.holds(CheckedSize(offset_) + length_)) return {};
    return {bytes_.data() + offset_, static_cast<uint32_t>(length_)};
  }

  JNIEnv* env_;
  bool isFile_ = true;
  jstring path_ = nullptr;
  jbyteArray array_ = nullptr;
  jint offset_ = 0;
  jint length_ = 0;
  PinnedText text_;
  PinnedBytes bytes_;
  mutable std::optional<OpenedFile> file_;
};

}  // namespace nalvo::jni
