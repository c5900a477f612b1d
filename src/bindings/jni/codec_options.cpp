// Checking the library's option object, and reporting into it.
#include "bindings/jni/codec_options.h"

#include "bindings/jni/natives.h"

namespace nalvo::jni {
namespace {

// Jpeg, Bmp, Png and Wbmp have a type each, while Gif and AnimatedGif share one. Any other value
// gives nullptr, which setMimeType takes as a sign to leave the field as it is.
const char* mimeTypeOf(ImageType type) {
  switch (type) {
    case ImageType::Jpeg:
      return "image/jpeg";
    case ImageType::Bmp:
      return "image/bmp";
    case ImageType::Png:
      return "image/png";
    case ImageType::Gif:
    case ImageType::AnimatedGif:
      return "image/gif";
    case ImageType::Wbmp:
      return "image/wbmp";
    default:
      return nullptr;
  }
}

}  // namespace

bool CodecOptions::check(const char* wrongClass) const {
  if (isInstanceOf("com/nalvosoft/images/NxBitmapFactory$Options")) return true;
  // An object that tests false stops at the &&, so the log line is printed only for a real object
  // of another class.
  return *this && kDecoderLog.failPrinting(false, wrongClass);
}

// The loop stops at the first failed lookup, because JNI allows no further lookups while the
// exception from that one is pending.
bool CodecOptions::require(std::span<const OptionField> fields) const {
  for (const OptionField& field : fields) {
    if (find(field.name, field.type)) continue;
    // A field without a log line fails silently here.
    return field.missing && kDecoderLog.failPrinting(false, field.missing);
  }
  return true;
}

void CodecOptions::setImageSize(Size size) const {
  setInt("mWidth", static_cast<jint>(size.width));
  setInt("mHeight", static_cast<jint>(size.height));
}

void CodecOptions::setMimeType(ImageType type) const {
  if (const char* text = mimeTypeOf(type)) setText(kMimeTypeField.name, text);
}

void setOutSize(const JavaObject& options, Size size) {
  options.setInt("outWidth", static_cast<jint>(size.width));
  options.setInt("outHeight", static_cast<jint>(size.height));
}

}  // namespace nalvo::jni
