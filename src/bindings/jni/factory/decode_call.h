// The opening that the whole and the partial decodes share: options, source, probe and bounds.
#pragma once

#include "bindings/jni/bitmaps.h"
#include "bindings/jni/codec_options.h"
#include "bindings/jni/java_source.h"

namespace nalvo::jni {

struct DecodeSettings {
  ColorType colorType = ColorType::Rgba8888;
  uint32_t jobOptions = 0;
  jint requestedWidth = 0;  // 0 asks for the image's side divided by the sample size
  jint requestedHeight = 0;
  jint sampleSize = 1;  // at least 1
  bool boundsOnly = false;
  bool premultiplied = false;
  bool appliesOrientation = false;

  bool requestsSize() const { return requestedWidth != 0 || requestedHeight != 0; }
};

struct DecodeForm {
  bool toBitmap = false;  // only these forms read inPremultiplied
  bool oriented = false;  // only these read orientation
  bool jpegOnly = false;
};

class DecodeCall {
 public:
  DecodeCall(const JavaSource& source, jobject options)
      : source_(source), options_(source.env(), options) {}

  // False when nothing is left to decode: after a failure, and after reporting the bounds.
  bool open(DecodeForm form, bool hasOutput = true);

  JNIEnv* env() const { return source_.env(); }
  const JavaSource& source() const { return source_; }
  const CodecOptions& options() const { return options_; }
  const DecodeSettings& settings() const { return settings_; }
  const api::OpenedImage& image() const { return image_; }

  // Makes the bitmap that the options ask for, and has `decode(const JavaPixels&)` fill it.
  template <typename Decode>
  jobject decodeToNewBitmap(Size size, Decode decode) const {
    const PixelFormat* format = formatOf(settings_.colorType);
    Local<> bitmap = format ? newBitmap(env(), size, *format) : Local<>();
    if (!bitmap) return kDecoderLog.failPrinting(nullptr, "createBitmap fail");
    setPremultiplied(env(), bitmap.get(), settings_.premultiplied);
    const bool filled = fillBitmap(env(), bitmap.get(), kDecoderLog, kDecodeAccess, decode);
    return keepOrRecycle(env(), std::move(bitmap), filled);
  }

 private:
  bool readSettings(DecodeForm form);
  bool openImage();

  const JavaSource& source_;
  CodecOptions options_;
  DecodeSettings settings_;
  api::OpenedImage image_;
};

}  // namespace nalvo::jni
