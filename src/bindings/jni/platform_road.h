// The images that Android's own decoders take over, because they manage colour and we do not.
#pragma once

#include "bindings/jni/bitmaps.h"
#include "bindings/jni/java_source.h"

namespace nalvo::jni {

inline constexpr const char* kPlatformOptionsClass = "android/graphics/BitmapFactory$Options";

struct ImageFacts {
  ImageType type = ImageType::Unknown;
  Size size;
  bool hasIccProfile = false;  // of a JPEG; a PNG is asked only when it matters
  bool progressive = false;
};

ImageFacts probeFacts(Location location);
ImageFacts factsOf(const api::OpenedImage& image);

// Whether the platform is recent enough to manage colour.
bool platformManagesColor();

// Whether the image has a profile that the platform would apply, and the platform can afford it.
bool belongsToPlatform(Location location, const ImageFacts& facts);

// A BitmapFactory.Options for a mutable bitmap.
Local<> newPlatformOptions(JNIEnv* env, const PixelFormat& format, jint sampleSize,
                           bool premultiplied);

// BitmapFactory's decode.
Local<> decodeOnPlatform(const JavaSource& source, jobject options);

// A global reference to a BitmapRegionDecoder, which close() ends.
class PlatformRegionDecoder {
 public:
  // The reference, or null.
  static jobject open(const JavaSource& source);

  PlatformRegionDecoder(JNIEnv* env, void* reference)
      : decoder_(env, static_cast<jobject>(reference)) {}

  jint width() const { return decoder_.callInt({"getWidth", "()I"}); }
  jint height() const { return decoder_.callInt({"getHeight", "()I"}); }
  Local<> decodeRegion(jobject rect, jobject options) const;
  void close() const;

 private:
  JavaObject decoder_;
};

}  // namespace nalvo::jni
