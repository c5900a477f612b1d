// What the gallery asks of a bitmap through the platform's BitmapFactory.Options.
#pragma once

#include "bindings/jni/bitmaps.h"
#include "bindings/jni/java_source.h"

namespace nalvo::jni {

inline constexpr Logger kGalleryNativeLog{"NxBitampFactory", LogPriority::Error};

struct BitmapRequest {
  explicit BitmapRequest(const JavaObject& options)
      : env(options.env()),
        config(options.getObject("inPreferredConfig", kConfigType)),
        format(formatOf(BitmapConfig{JavaObject(env, config.get()).getInt("nativeInt")})),
        sampleSize(options.has("inSampleSize", kIntType) ? options.getInt("inSampleSize") : 1),
        premultiplied(options.has("inPremultiplied", kBooleanType) &&
                      options.getBoolean("inPremultiplied")),
        offered(options.getObject("inBitmap", kBitmapType)) {}

  // Has `decode(uint8_t* pixels) -> bool` fill `bitmap`, and gives what the native returns.
  template <typename Decode>
  jobject fill(Local<> bitmap, Size size, const Logger& log, Decode decode) const {
    if (!bitmap) {
      return log.failPrinting(nullptr, "createBitmap fail - decWdt : %d, decHgt : %d", size.width,
                              size.height);
    }
    setPremultiplied(env, bitmap.get(), premultiplied);
    const bool filled =
        fillBitmap(env, bitmap.get(), log, kPlainAccess, [&](const JavaPixels& pixels) {
          return pixels.holds(format->colorType, size) && decode(pixels.data());
        });
    // A caller who offers a bitmap looks after recycling.
    return filled || !offered ? keepOrRecycle(env, std::move(bitmap), filled) : nullptr;
  }

  JNIEnv* env;
  Local<> config;
  const PixelFormat* format;  // null for a config that we cannot write
  jint sampleSize;
  bool premultiplied;
  Local<> offered;  // the inBitmap
};

}  // namespace nalvo::jni
