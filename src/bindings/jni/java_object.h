// Fields and methods of Java objects, by name.
//
// JNI forbids nearly every call while an exception is pending. Everything here then does nothing
// and gives 0 or null, as it does for a null object, so a run of accesses needs one test at its
// end.
#pragma once

#include <jni.h>

#include <span>
#include <string_view>

#include "bindings/jni/scoped.h"

namespace nalvo::jni {

inline constexpr const char* kIntType = "I";
inline constexpr const char* kLongType = "J";
inline constexpr const char* kBooleanType = "Z";
inline constexpr const char* kBytesType = "[B";
inline constexpr const char* kStringType = "Ljava/lang/String;";

struct Method {
  const char* name;
  const char* signature;
};

class JavaObject {
 public:
  // Borrows the reference.
  JavaObject(JNIEnv* env, jobject object);

  // Whether there is an object and nothing has gone wrong.
  explicit operator bool() const { return class_ && !env_->ExceptionCheck(); }
  jobject get() const { return object_; }
  JNIEnv* env() const { return env_; }

  bool isInstanceOf(const char* className) const;

  // For members that may be absent: these leave no exception behind.
  bool has(const char* field, const char* type) const;
  bool has(Method method) const;

  // Like the accessors below, it leaves an exception pending for a missing field.
  jfieldID find(const char* field, const char* type) const;

  jint getInt(const char* field) const;
  jlong getLong(const char* field) const;
  bool getBoolean(const char* field) const;
  Local<> getObject(const char* field, const char* type) const;

  void setInt(const char* field, jint value) const;
  void setLong(const char* field, jlong value) const;
  void setBoolean(const char* field, bool value) const;
  void setObject(const char* field, const char* type, jobject value) const;
  void setText(const char* field, std::string_view text) const;

  template <typename... Arguments>
  void callVoid(Method method, Arguments... arguments) const {
    if (jmethodID id = find(method)) env_->CallVoidMethod(object_, id, arguments...);
    env_->ExceptionCheck();  // A checking VM insists on it after every call.
  }

  jint callInt(Method method) const;

  template <typename... Arguments>
  Local<> callObject(Method method, Arguments... arguments) const {
    jmethodID id = find(method);
    jobject result = id ? env_->CallObjectMethod(object_, id, arguments...) : nullptr;
    return {env_, env_->ExceptionCheck() ? nullptr : result};
  }

 private:
  jmethodID find(Method method) const;

  JNIEnv* env_;
  jobject object_;
  Local<jclass> class_;
};

class JavaClass {
 public:
  JavaClass(JNIEnv* env, const char* name)
      : env_(env), class_(env, env->ExceptionCheck() ? nullptr : env->FindClass(name)) {}

  explicit operator bool() const { return class_ && !env_->ExceptionCheck(); }
  jclass get() const { return class_.get(); }

  // An object whose fields are all zero: no constructor runs.
  Local<> allocate() const { return {env_, *this ? env_->AllocObject(get()) : nullptr}; }

  template <typename... Arguments>
  Local<> construct(const char* signature, Arguments... arguments) const {
    jmethodID id = *this ? env_->GetMethodID(get(), "<init>", signature) : nullptr;
    return resultOf(id ? env_->NewObject(get(), id, arguments...) : nullptr);
  }

  template <typename... Arguments>
  Local<> callStatic(Method method, Arguments... arguments) const {
    jmethodID id = *this ? env_->GetStaticMethodID(get(), method.name, method.signature) : nullptr;
    return resultOf(id ? env_->CallStaticObjectMethod(get(), id, arguments...) : nullptr);
  }

 private:
  Local<> resultOf(jobject result) const {
    return {env_, env_->ExceptionCheck() ? nullptr : result};
  }

  JNIEnv* env_;
  Local<jclass> class_;
};

// The text in a slot of a C record: up to its first zero byte, or all of it.
inline std::string_view textIn(std::span<const char> slot) {
  const std::string_view all(slot.data(), slot.size());
  return all.substr(0, all.find('\0'));
}

// A string from up to 256 bytes of a file. Each byte that is not valid UTF-8 becomes U+FFFD.
Local<jstring> newString(JNIEnv* env, std::string_view text);

}  // namespace nalvo::jni
