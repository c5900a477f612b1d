// The library's own option object, NxBitmapFactory.Options.
#pragma once

#include <span>

#include "bindings/api/image_source.h"
#include "bindings/jni/java_object.h"

namespace nalvo::jni {

struct OptionField {
  const char* name;
  const char* type;
  const char* missing = nullptr;  // the log line, if it has one
};

class CodecOptions : public JavaObject {
 public:
  using JavaObject::JavaObject;

  // Whether the object is of the option class. Logs `wrongClass` for one of another.
  bool check(const char* wrongClass) const;

  // Whether it has all these fields. The first that is missing leaves its exception pending.
  bool require(std::span<const OptionField> fields) const;
  bool require(const OptionField& field) const { return require({&field, 1}); }

  // mWidth and mHeight, which callers also read as the size that they ask for.
  void setImageSize(Size size) const;

  // Writes nothing for an unknown type.
  void setMimeType(ImageType type) const;
};

inline constexpr OptionField kOutSizeFields[] = {
    {"outWidth", kIntType, "illegal option field outWidth"},
    {"outHeight", kIntType, "illegal option field outHeight"}};
inline constexpr OptionField kMimeTypeField{"outMimeType", kStringType,
                                            "illegal option field outMimeType"};
inline constexpr OptionField kDecodeHandleField{"mDecodeHandle", kLongType,
                                                "Illegal option field mDecodeHandle"};

// outWidth and outHeight, which the platform's options have as well.
void setOutSize(const JavaObject& options, Size size);

}  // namespace nalvo::jni
