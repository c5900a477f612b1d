// The six whole-image decodes of the bitmap factory: from a file or an array, into a new bitmap or
// a direct buffer, with or without the EXIF orientation.
#include <algorithm>

#include "bindings/jni/factory/decode_call.h"
#include "bindings/jni/factory/strategy.h"
#include "bindings/jni/platform_road.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/transform/rotate.h"

namespace nalvo::jni {
namespace {

constexpr const char* kBadOutputSize = "not supported decoding size";
// The signature picks the static overload that takes the source bitmap, the two target sides and
// the filter flag.
constexpr Method kCreateScaledBitmap{"createScaledBitmap",
                                     "(Landroid/graphics/Bitmap;IIZ)Landroid/graphics/Bitmap;"};

// Size is that of the pixels as they lie before the turn. No rotation counts as success without
// touching them.
bool turn(uint8_t* pixels, Size size, ColorType type, Rotation rotation) {
  return rotation == Rotation::None ||
         nalvo_rotate(pixels, size.width, size.height, static_cast<uint32_t>(type),
                      degreesOf(rotation));
}

// Tells the caller what the image is, and returns the turn that it needs.
Rotation reportImage(const DecodeCall& call) {
  const api::OpenedImage& image = call.image();
  // EXIF is read for a JPEG whose options ask for it; every other image goes through with
  // orientation 0.
  const bool oriented = call.settings().appliesOrientation && image.type() == ImageType::Jpeg;
  const Rotation rotation = rotationForOrientation(oriented ? image.readExifOrientation() : 0);
  // Java is told the sides after the turn, so the options describe the bitmap it will receive and
  // not the stored image.
  call.options().setImageSize(image.size().turned(rotation));
  setOutSize(call.options(), image.size().turned(rotation));
  call.options().setMimeType(image.type());
  return rotation;
}

// Before any turn. Empty when a side is below 1.
Size outputSize(const DecodeCall& call) {
  const DecodeSettings& settings = call.settings();
  const Size sampled = api::sampledToNearest(call.image().size(), settings.sampleSize);
  // Each side falls back on its own. For a 4000x3000 image with a sample size of 4, a requested
  // width of 500 and a height of 0 give 500x750, so the request need not keep the aspect ratio.
  const auto side = [](int64_t requested, int64_t otherwise) {
    return requested != 0 ? requested : otherwise;
  };
  return sizeFromJava(side(settings.requestedWidth, sampled.width),
                      side(settings.requestedHeight, sampled.height));
}

bool decodeAndTurn(const DecodeCall& call, const JavaPixels& pixels, Size size, Rotation rotation) {
  const DecodeSettings& settings = call.settings();
  // The PNG decoder either samples or resizes, and only a sample size of 1 makes it resize.
  const bool resizesPng = call.image().type() == ImageType::Png && settings.requestsSize();
  const jint sampleSize = resizesPng ? 1 : settings.sampleSize;
  // A file is decoded in parallel whatever its size; an array has to be large enough for the
  // threads to pay.
  const bool parallel = call.source().isFile() || repaysThreads(size.area(), sampleSize);
  // The order matters: the room is checked before the decoder writes, and the turn needs finished
  // pixels. decodeToBitmap creates its bitmap with the turned sides, yet the decoder fills it with
  // the unturned ones and the turn follows in the same memory; 400x300 and 300x400 both cover
  // 120,000 pixels.
  return pixels.holds(settings.colorType, size) &&
         call.image().decode(pixels.data(), size, sampleSize, parallel) &&
         turn(pixels.data(), size, settings.colorType, rotation);
}

// The platform stretches where our decoders fit, so an aspect ratio that differs within two
// decimals gives way to the image's own.
Size keepingAspect(Size image, Size requested) {
  // The cast cuts the ratio off after two decimals: 4000x3000 gives 133, and so does 802x600.
  const auto hundredths = [](Size size) {
    return static_cast<int64_t>(static_cast<float>(size.width) / size.height * 100);
  };
  // Equal hundredths leave the request alone. For a 4000x3000 image, 1000x600 gives 166 against
  // 133, so the height stays and the width becomes 1.33 * 600, which makes 798x600.
  if (hundredths(image) == hundredths(requested)) return requested;
  const auto width = static_cast<int64_t>(hundredths(image) / 100.0F * requested.height);
  // A very narrow image such as 5x1000 has 0 hundredths and would get a width of 0; the clamp
  // keeps it at 1, and the upper bound keeps it within a jint.
  return sizeFromJava(std::clamp<int64_t>(width, 1, INT32_MAX), requested.height);
}

bool turnBitmap(JNIEnv* env, jobject bitmap, Rotation rotation) {
  if (rotation == Rotation::None) return true;
  platform::BitmapInfo info;
  const bool known = platform::getBitmapInfo(env, bitmap, info) == platform::kBitmapOk;
  const PixelFormat* format = known ? formatOf(info.format) : nullptr;
  if (!format) return false;
  // The sides are passed swapped, height first, so the bitmap has its final shape before
  // fillBitmap hands out its pixels.
  if (isQuarterTurn(rotation)) reconfigure(env, bitmap, info.height, info.width, format->config);
  return fillBitmap(env, bitmap, kDecoderLog, kDecodeAccess, [&](const JavaPixels& pixels) {
    // The info was read before the reconfiguring, so this is still the old shape, which is how the
    // pixels lie until turn has run.
    const Size size{info.width, info.height};
    return pixels.holds(format->colorType, size) &&
           turn(pixels.data(), size, format->colorType, rotation);
  });
}

// Decodes with the platform's own decoder, then scales, then turns. The size is the one before the
// turn and counts only if the options request one; otherwise the platform's sampled result is kept
// as it comes.
jobject decodeThroughPlatform(const DecodeCall& call, Size size, Rotation rotation) {
  JNIEnv* env = call.env();
  const DecodeSettings& settings = call.settings();
  const PixelFormat* format = formatOf(settings.colorType);
  if (!format) return nullptr;

  const Size image = call.image().size();
  jint sampleSize = settings.sampleSize;
  if (settings.requestsSize()) {
    if (size.empty()) return kDecoderLog.failPrinting(nullptr, kBadOutputSize);
    // The sample size from the options gives way to one worked out from the image and the
    // requested sides. It uses the sides as requested, before keepingAspect may change the width.
    sampleSize = getSampleSize(image.width, image.height, size.width, size.height);
    size = keepingAspect(image, size);
  }
  const Local<> options = newPlatformOptions(env, *format, sampleSize, settings.premultiplied);
  Local<> bitmap = decodeOnPlatform(call.source(), options.get());
  // Sampling alone may already reach the wanted size, and then the second bitmap is spared.
  if (bitmap && settings.requestsSize() && size != api::sampledToNearest(image, sampleSize)) {
    bitmap = JavaClass(env, kBitmapClass)
                 .callStatic(kCreateScaledBitmap, bitmap.get(), static_cast<jint>(size.width),
                             static_cast<jint>(size.height), /*filter=*/JNI_FALSE);
  }
  // The turn has to follow the scaling, because size has the unturned sides. A null bitmap from
  // either step before it skips the turn and counts as a failure.
  const bool upright = bitmap && turnBitmap(env, bitmap.get(), rotation);
  return keepOrRecycle(env, std::move(bitmap), upright);
}

jobject decodeToBitmap(const JavaSource& source, jobject options, bool oriented) {
  DecodeCall call(source, options);
  // Null also answers a successful request for the bounds, so the caller must look at the options
  // to tell that from a failure.
  if (!call.open({.toBitmap = true, .oriented = oriented})) return nullptr;
  // This needs the opened image, and it runs before the size checks, so the options are filled
  // even when the decode is refused afterwards.
  const Rotation rotation = reportImage(call);
  const Size size = outputSize(call);
  if (belongsToPlatform(call.image().location(), factsOf(call.image()))) {
    return decodeThroughPlatform(call, size, rotation);
  }

  // These limits apply to the library's own decoders; a decode that belongs to the platform has
  // already returned.
  if (!isAcceptedSide(size.width) || !isAcceptedSide(size.height)) {
    return kDecoderLog.failPrinting(nullptr, kBadOutputSize);
  }
  // The new bitmap gets the turned sides, while decodeAndTurn works from the unturned ones and
  // does the turn itself.
  return call.decodeToNewBitmap(size.turned(rotation), [&](const JavaPixels& pixels) {
    return decodeAndTurn(call, pixels, size, rotation);
  });
}

// Returns 1 once the pixels are in the buffer, and 0 after a failure or a request for the bounds.
jint decodeToBuffer(const JavaSource& source, jobject buffer, jobject options) {
  DecodeCall call(source, options);
  // An array's bounds may be asked for without a buffer.
  if (!call.open({.oriented = true}, buffer || !source.isFile())) return 0;
  const Rotation rotation = reportImage(call);
  const Size size = outputSize(call);
  if (size.empty()) return kDecoderLog.failPrinting(0, kBadOutputSize);

  const JavaPixels pixels(call.env(), ofBuffer(buffer), kDecoderLog, kDecodeAccess);
  const ImageType type = call.image().type();
  // A buffer takes JPEG and BMP. Any other type returns 0, though its size and MIME type have been
  // reported by then.
  return (type == ImageType::Jpeg || type == ImageType::Bmp) &&
         decodeAndTurn(call, pixels, size, rotation);
}

}  // namespace

NALVO_EXPORT jobject FACTORY_NATIVE(nativeDecodeByteArray)(JNIEnv* env, jobject, jbyteArray data,
                                                           jint offset, jint length,
                                                           jobject options) {
  // The source is a temporary that lives until this whole expression ends. DecodeCall keeps a
  // reference to it, so the source has to outlast the call.
  return decodeToBitmap({env, data, offset, length}, options, /*oriented=*/false);
}

// In the oriented form the options class must have the orientation field, and the turn still
// depends on the NALVO_OPTION_EXIF_ROTATE bit in it.
NALVO_EXPORT jobject FACTORY_NATIVE(nativeDecodeByteArray2)(JNIEnv* env, jobject, jbyteArray data,
                                                            jint offset, jint length,
                                                            jobject options) {
  return decodeToBitmap({env, data, offset, length}, options, /*oriented=*/true);
}

NALVO_EXPORT jobject FACTORY_NATIVE(nativeDecodeFile)(JNIEnv* env, jobject, jstring path,
                                                      jobject options) {
  return decodeToBitmap({env, path}, options, /*oriented=*/false);
}

NALVO_EXPORT jobject FACTORY_NATIVE(nativeDecodeFile2)(JNIEnv* env, jobject, jstring path,
                                                       jobject options) {
  return decodeToBitmap({env, path}, options, /*oriented=*/true);
}

// Both buffer forms are oriented, and neither looks for inPremultiplied, which belongs to the
// bitmap forms.
NALVO_EXPORT jint FACTORY_NATIVE(nativeDecodeByteArrayToBuffer)(JNIEnv* env, jobject,
                                                                jbyteArray data, jobject buffer,
                                                                jint offset, jint length,
                                                                jobject options) {
  return decodeToBuffer({env, data, offset, length}, buffer, options);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeDecodeFileToBuffer)(JNIEnv* env, jobject, jstring path,
                                                           jobject buffer, jobject options) {
  return decodeToBuffer({env, path}, buffer, options);
}

}  // namespace nalvo::jni
