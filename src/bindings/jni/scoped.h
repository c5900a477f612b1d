// Scoped owners of what JNI lends: local references, the characters of a string, an array's
// elements. Each is empty when its Java object is null or an exception is pending.
#pragma once

#include <jni.h>

#include <span>
#include <type_traits>
#include <utility>

#include "core/checked.h"

namespace nalvo::jni {

// Wraps what JNI lends in objects whose destructors give it back, so that an early return cannot
// leak it. Each owner keeps the JNIEnv it was built with, which belongs to one thread, so it has
// to be destroyed on that thread. The pinning ones hold their string or array reference without
// owning it, and that reference has to outlive them because the release call names it again. Test
// an owner for emptiness before reading through it.
template <typename Reference = jobject>
class Local {
 public:
  Local() = default;
  Local(JNIEnv* env, jobject reference)
      : env_(env), reference_(static_cast<Reference>(reference)) {}
  Local(Local&& other) noexcept : env_(other.env_), reference_(other.release()) {}
  // The old reference goes to `other` and is deleted when that dies, not at once. Swapping also
  // makes self-assignment harmless.
  Local& operator=(Local&& other) noexcept {
    std::swap(env_, other.env_);
    std::swap(reference_, other.reference_);
    return *this;
  }
  ~Local() {
    if (reference_) env_->DeleteLocalRef(reference_);
  }

  explicit operator bool() const { return reference_ != nullptr; }
  Reference get() const { return reference_; }
  // Leaves this owner empty, so its destructor deletes nothing and the caller has to hand the
  // reference on or delete it.
  [[nodiscard]] Reference release() { return std::exchange(reference_, nullptr); }

 private:
  JNIEnv* env_ = nullptr;
  Reference reference_ = nullptr;
};

// In modified UTF-8.
class PinnedText {
 public:
  PinnedText(JNIEnv* env, jstring string) : env_(env), string_(string) {
    // JNI forbids this call while an exception is pending. It returns null when it fails, which
    // leaves the owner empty.
    if (string && !env->ExceptionCheck()) text_ = env->GetStringUTFChars(string, nullptr);
  }
  ~PinnedText() {
    if (text_) env_->ReleaseStringUTFChars(string_, text_);
  }
  PinnedText(const PinnedText&) = delete;
  PinnedText& operator=(const PinnedText&) = delete;

  explicit operator bool() const { return text_ != nullptr; }
  const char* get() const { return text_; }

 private:
  JNIEnv* env_;
  jstring string_;
  const char* text_ = nullptr;
};

// Changes to the elements reach the Java array when the scope ends.
template <typename Array, typename Element, Element* (JNIEnv::*kPin)(Array, jboolean*),
          void (JNIEnv::*kRelease)(Array, Element*, jint)>
class PinnedArray {
 public:
  PinnedArray(JNIEnv* env, Array array) : env_(env), array_(array) {
    if (!array || env->ExceptionCheck()) return;
    const size_t length = env->GetArrayLength(array);
    // The length is kept only when pinning succeeds, so a failed pin has size 0 as well as null
    // data.
    if (Element* elements = (env->*kPin)(array, nullptr)) elements_ = {elements, length};
  }
  ~PinnedArray() {
    // Mode 0 copies the elements back and frees the buffer. The test is on the pointer and not the
    // size, so a pinned array of length 0 is released too.
    if (elements_.data()) (env_->*kRelease)(array_, elements_.data(), 0);
  }
  PinnedArray(const PinnedArray&) = delete;
  PinnedArray& operator=(const PinnedArray&) = delete;

  // Counts elements, not bytes. An overflowed or negative count fails, and so does an unpinned
  // array, even for a count of 0.
  bool holds(CheckedSize count) const { return data() && count.atMost(size()); }
  Element* data() const { return elements_.data(); }
  size_t size() const { return elements_.size(); }
  Element& operator[](size_t index) const { return elements_[index]; }

 private:
  JNIEnv* env_;
  Array array_;
  std::span<Element> elements_;
};

using PinnedBytes = PinnedArray<jbyteArray, jbyte, &JNIEnv::GetByteArrayElements,
                                &JNIEnv::ReleaseByteArrayElements>;
using PinnedInts =
    PinnedArray<jintArray, jint, &JNIEnv::GetIntArrayElements, &JNIEnv::ReleaseIntArrayElements>;
using PinnedLongs = PinnedArray<jlongArray, jlong, &JNIEnv::GetLongArrayElements,
                                &JNIEnv::ReleaseLongArrayElements>;
using PinnedDoubles = PinnedArray<jdoubleArray, jdouble, &JNIEnv::GetDoubleArrayElements,
                                  &JNIEnv::ReleaseDoubleArrayElements>;

}  // namespace nalvo::jni
