// Fields and methods of Java objects, and strings from untrusted bytes.
#include "bindings/jni/java_object.h"

#include <array>
#include <bit>
#include <cstdint>

namespace nalvo::jni {
namespace {

// Reaches Java fields and methods by name and builds Java strings from raw bytes. Accessors go
// through find(), which yields null for an unusable object or a missing member, so they skip the
// JNI access and give a zero value. A failed lookup leaves its exception pending, which turns
// later accesses into no-ops; has() instead clears it through foundOrForgotten. Text takes a
// separate path: newString decodes UTF-8 one character at a time with firstCharacter and writes
// UTF-16 units.
bool foundOrForgotten(JNIEnv* env, bool found) {
  if (!found) env->ExceptionClear();
  return found;
}

struct Character {
  uint32_t code;
  size_t length;  // in bytes
};

// Needs a non-empty text. The count of leading one bits in the first byte gives the length, and
// each later byte adds six bits: E2 82 AC has length 3 and becomes 2, then 0x82, then 0x20AC. Bad
// input consumes one byte, so decoding resumes at the very next one.
Character firstCharacter(std::string_view text) {
  constexpr Character kInvalid{0xFFFD, 1};
  constexpr uint32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<uint8_t>(text[0]);
  const size_t length = std::countl_one(lead);
  if (length == 0) return {lead, 1};
  if (length < 2 || length > 4 || length > text.size()) return kInvalid;

  uint32_t code = lead & (0x7F >> length);
  for (const uint8_t next : text.substr(1, length - 1)) {
    if (std::countl_one(next) != 1) return kInvalid;
    code = code << 6 | (next & 0x3F);
  }
  const bool isSurrogate = code >= 0xD800 && code <= 0xDFFF;
  // The table rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach. Surrogates are not characters in UTF-8.
  const bool valid = code >= kSmallestOfLength[length] && code <= 0x10FFFF && !isSurrogate;
  return valid ? Character{code, length} : kInvalid;
}

}  // namespace

JavaObject::JavaObject(JNIEnv* env, jobject object)
    : env_(env),
      object_(object),
      class_(env, object && !env->ExceptionCheck() ? env->GetObjectClass(object) : nullptr) {}

bool JavaObject::isInstanceOf(const char* className) const {
  const JavaClass type(env_, className);
  // The object is tested after the class lookup, so a class that was not found, with its exception
  // pending, does not reach IsInstanceOf as null.
  return *this && env_->IsInstanceOf(object_, type.get());
}

bool JavaObject::has(const char* field, const char* type) const {
  // The object is tested first, so an exception that was already pending is not cleared here.
  return *this && foundOrForgotten(env_, find(field, type) != nullptr);
}

bool JavaObject::has(Method method) const {
  return *this && foundOrForgotten(env_, find(method) != nullptr);
}

jfieldID JavaObject::find(const char* field, const char* type) const {
  return *this ? env_->GetFieldID(class_.get(), field, type) : nullptr;
}

jmethodID JavaObject::find(Method method) const {
  return *this ? env_->GetMethodID(class_.get(), method.name, method.signature) : nullptr;
}

jint JavaObject::getInt(const char* field) const {
  jfieldID id = find(field, kIntType);
  return id ? env_->GetIntField(object_, id) : 0;
}

jlong JavaObject::getLong(const char* field) const {
  jfieldID id = find(field, kLongType);
  return id ? env_->GetLongField(object_, id) : 0;
}

bool JavaObject::getBoolean(const char* field) const {
  jfieldID id = find(field, kBooleanType);
  return id && env_->GetBooleanField(object_, id);
}

Local<> JavaObject::getObject(const char* field, const char* type) const {
  jfieldID id = find(field, type);
  return {env_, id ? env_->GetObjectField(object_, id) : nullptr};
}

void JavaObject::setInt(const char* field, jint value) const {
  if (jfieldID id = find(field, kIntType)) env_->SetIntField(object_, id, value);
}

void JavaObject::setLong(const char* field, jlong value) const {
  if (jfieldID id = find(field, kLongType)) env_->SetLongField(object_, id, value);
}

void JavaObject::setBoolean(const char* field, bool value) const {
  if (jfieldID id = find(field, kBooleanType)) env_->SetBooleanField(object_, id, value);
}

void JavaObject::setObject(const char* field, const char* type, jobject value) const {
  if (jfieldID id = find(field, type)) env_->SetObjectField(object_, id, value);
}

void JavaObject::setText(const char* field, std::string_view text) const {
  // If the string cannot be created, the pending exception makes setObject do nothing, and the
  // field keeps its old value.
  setObject(field, kStringType, newString(env_, text).get());
}

jint JavaObject::callInt(Method method) const {
  jmethodID id = find(method);
  const jint result = id ? env_->CallIntMethod(object_, id) : 0;
  return env_->ExceptionCheck() ? 0 : result;
}

Local<jstring> newString(JNIEnv* env, std::string_view text) {
  if (env->ExceptionCheck()) return {};
  // No character takes more units of UTF-16 than it took bytes.
  std::array<jchar, 256> units{};
  jsize count = 0;
  // The cut at 256 bytes may split a character; the bytes left of it become U+FFFD one by one.
  for (text = text.substr(0, units.size()); !text.empty();) {
    const auto [code, length] = firstCharacter(text);
    text.remove_prefix(length);
    if (code <= 0xFFFF) {
      units[count++] = static_cast<jchar>(code);
    } else {
      // A code above 0xFFFF takes a surrogate pair: 0x1F600 gives 0xD83D and 0xDE00.
      units[count++] = static_cast<jchar>(0xD800 + ((code - 0x10000) >> 10));
      units[count++] = static_cast<jchar>(0xDC00 + (code & 0x3FF));
    }
  }
  // The count is passed explicitly, so no terminator is needed.
  return {env, env->NewString(units.data(), count)};
}

}  // namespace nalvo::jni
