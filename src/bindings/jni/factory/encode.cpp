// The five encodes: a bitmap or raw pixels, resized or not, into a file or a byte array.
#include <optional>

#include "bindings/api/resize_mode.h"
#include "bindings/jni/bitmaps.h"
#include "bindings/jni/codec_options.h"
#include "bindings/jni/java_source.h"
#include "core/bytes.h"
#include "nalvo/jpeg_encode.h"
#include "nalvo/transform/color.h"

namespace nalvo::jni {
namespace {

constexpr const char* kNoConversionBlock = "[%s:%d] - fail csc buff malloc : %d";
constexpr const char* kNoResizeBlock = "[%s:%d] - fail resize buff malloc : %d";

// Pixels on their way to the encoder: Java's own at first, then those of each step.
struct Picture {
  // Points into Java's pixels or into the owned block below, so whichever it is must outlive the
  // encoding.
  const uint8_t* pixels;
  Size size;
  ColorType type;
  // Empty until the first transform; from then on it keeps alive the block that pixels points
  // into.
  Buffer<uint8_t> owned = {};
};

// Exactly one is set.
struct Destination {
  jstring path = nullptr;
  jbyteArray array = nullptr;
};

// The target sides and the mode come from Java unchecked; encodeBitmap and applyResize test the
// sides, and modeOrDefault the mode.
struct Resize {
  const char* function;  // for the log
  jint width, height, mode;
  // Given by the file form alone, which converts to NV21 first so as to resize fewer bytes.
  std::optional<Size> source = {};
};

// Replaces the picture by one that `write(uint8_t* target)` makes from it.
template <typename Write>
bool transform(Picture& picture, ColorType type, Size size, const Resize& resize,
               const char* noMemory, Write write) {
  constexpr int kSite = 4182;
  // The new block stays apart from the picture until write has finished, because write still reads
  // the old pixels.
  Buffer<uint8_t> block;
  // A count beyond 32 bits leaves this empty, and the log then shows -1: RGBA at 30000x20000 needs
  // 2,400,000,000 bytes, more than the 2,147,483,647 that fit.
  const auto bytes = imageByteCount(type, size.width, size.height).as<int32_t>();
  if (!bytes || !block.allocateZeroed(*bytes)) {
    return kDecoderLog.failPrinting(false, noMemory, resize.function, kSite, bytes.value_or(-1));
  }
  write(block.data());
  // Braced initialisers run from left to right, so data() is read before the block is moved away.
  // The assignment also drops the previous owned block, after which pointers into it are dead.
  picture = {block.data(), size, type, std::move(block)};
  return true;
}

void expandRgb565(const Picture& picture, uint8_t* rgba) {
  for (size_t index = 0; index < picture.size.area(); ++index, rgba += 4) {
    // A pixel is two bytes, low byte first, with 5 bits of red at the top, 6 of green and 5 of
    // blue.
    const uint32_t pixel = loadLe16(picture.pixels + 2 * index);
    const uint32_t red = pixel >> 11, green = pixel >> 5 & 0x3F, blue = pixel & 0x1F;
    // The high bits are repeated in the low ones so that the full range is reached: red 31 becomes
    // 248 | 7 = 255, where a plain shift would stop at 248. Red 16 becomes 128 | 4 = 132.
    rgba[0] = red << 3 | red >> 2;
    rgba[1] = green << 2 | green >> 4;
    rgba[2] = blue << 3 | blue >> 2;
    rgba[3] = UINT8_MAX;
  }
}

// An unknown mode falls back to bilinear and does not fail the encode. The test relies on the mode
// constants running without gaps from bilinear to Lanczos.
api::ResizeMode modeOrDefault(jint mode) {
  const bool known = mode >= NALVO_RESIZE_BILINEAR && mode <= NALVO_RESIZE_LANCZOS;
  return known ? static_cast<api::ResizeMode>(mode) : api::ResizeMode::Bilinear;
}

// Runs up to three transforms in a fixed order: RGB565 to RGBA, RGBA to NV21 when a source size is
// given, then the scaling. A failure in any of them ends the encode.
bool applyResize(Picture& picture, const Resize& resize) {
  const Size from = resize.source.value_or(picture.size);
  const Size to = sizeFromJava(resize.width, resize.height);
  // Negative sides from Java end here as empty sizes, and a source larger than the bitmap is
  // refused before anything reads past its pixels.
  if (from.empty() || to.empty() || !from.fitsIn(picture.size)) return false;
  if (from == to) return true;

  picture.size = from;
  // The three lambdas hold the picture by reference and look at it when they run, so each sees the
  // pixels and type that the step before it left. Capturing copies would make them read the
  // original bitmap.
  const auto expand = [&](uint8_t* target) { expandRgb565(picture, target); };
  const auto toNv21 = [&](uint8_t* target) {
    rgba8888_to_cbcr21(from.width, from.height, picture.pixels, target);
  };
  const auto scale = [&](uint8_t* target) {
    api::resize(modeOrDefault(resize.mode), picture.type, picture.pixels, from, target, to);
  };
  // The NV21 conversion reads four bytes per pixel, so RGB565 must be widened first. Without a
  // source size, such a picture is scaled and encoded as RGBA.
  if (picture.type == ColorType::Rgb565 &&
      !transform(picture, ColorType::Rgba8888, from, resize, kNoConversionBlock, expand)) {
    return false;
  }
  // NV21 takes 12 bits per pixel against 32: a 1000x800 source shrinks from 3,200,000 bytes to
  // 1,200,000 before it is scaled.
  if (resize.source &&
      !transform(picture, ColorType::Nv21, from, resize, kNoConversionBlock, toNv21)) {
    return false;
  }
  // The type is read here, after the conversions, so the target block is sized for the current
  // format and not for the bitmap's.
  return transform(picture, picture.type, to, resize, kNoResizeBlock, scale);
}

// The encoder may replace its block, which a Java array cannot be.
jint encodeToArray(JNIEnv* env, RawInfo& raw, jbyteArray array, jint quality) {
  uint8_t* block = nullptr;
  int64_t length = 0;
  const bool encoded = NALVODRUV_PEncodeJpegToBuffer(&raw, &block, &length, quality);
  // Takes the block before any test, so it is freed on every way out, a failed encode included.
  const MallocPtr<uint8_t> owner(block);
  // A JPEG longer than the array is refused whole: the result is 0 and nothing is copied. This
  // also keeps the cast to jsize below within range.
  if (!encoded || length > env->GetArrayLength(array)) return 0;
  env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<jbyte*>(block));
  return env->ExceptionCheck() ? 0 : static_cast<jint>(length);
}

jint encode(const Picture& picture, Destination to, jint quality, const CodecOptions& options,
            bool optimalHuffman) {
  // Zeroed, so exif stays null unless the options carry a handle.
  RawInfo raw{};
  raw.width = static_cast<int32_t>(picture.size.width);
  raw.height = static_cast<int32_t>(picture.size.height);
  // The field is not const, hence the cast; the pixels are lent to the encoder for the length of
  // the call.
  raw.pixels = const_cast<uint8_t*>(picture.pixels);
  raw.colorType = static_cast<int32_t>(picture.type);
  raw.optimalHuffman = optimalHuffman;
  // The Java long carries the address of a native ExifInfo, which is borrowed here and not freed.
  if (options.has("mExifHandle", kLongType)) {
    raw.exif = fromJava<const ExifInfo>(options.getLong("mExifHandle"));
  }

  // The array form returns the JPEG's length in bytes; the file form returns what the encoder
  // reports, or 0 if the path cannot be read.
  if (to.array) return encodeToArray(options.env(), raw, to.array, quality);
  const PinnedText path(options.env(), to.path);
  return path ? NALVODRUV_PEncodeJpegToFile(&raw, path.get(), quality) : 0;
}

jint encodeBitmap(JNIEnv* env, jobject bitmap, Destination to, jint quality, jobject optionObject,
                  std::optional<Resize> resize = {}) {
  if (!bitmap || (!to.path && !to.array)) {
    return kDecoderLog.failPrinting(0, "fail to load bitmap or filename");
  }
  // Zero sides are caught early so that the log can show them; negative ones pass this test and
  // fail in applyResize.
  if (resize && (resize->width == 0 || resize->height == 0)) {
    return kDecoderLog.failPrinting(0, "resize width : %d, height : %d", resize->width,
                                    resize->height);
  }
  platform::BitmapInfo info;
  if (const int error = platform::getBitmapInfo(env, bitmap, info); error != platform::kBitmapOk) {
    return kDecoderLog.failPrinting(0, "fail to get android bitmap info=%d", error);
  }
  const PixelFormat* format = formatOf(info.format);
  const CodecOptions options(env, optionObject);
  // The options may be null, but an object that is given has to pass the check.
  if (!format || (optionObject && !options.check("Illegal option object"))) return 0;

  // Must stay in scope until encode returns, because without a resize the picture points straight
  // into these pixels.
  const JavaPixels pixels(env, ofBitmap(bitmap), kDecoderLog, kPlainAccess);
  Picture picture{pixels.data(), {info.width, info.height}, format->colorType};
  // The room is checked first, since applyResize reads the pixels by the size that the bitmap
  // claims.
  if (!pixels.holds(picture.type, picture.size) || (resize && !applyResize(picture, *resize))) {
    return 0;
  }
  // Unlike the fields of a decode, this one may be missing, which counts as 0.
  const bool optimize =
      options.has("inOptimizeCoding", kIntType) && options.getInt("inOptimizeCoding") != 0;
  return encode(picture, to, quality, options, optimize);
}

}  // namespace

NALVO_EXPORT jint FACTORY_NATIVE(nativeEncodeByteArray)(JNIEnv* env, jobject, jobject bitmap,
                                                        jbyteArray out, jint /*unused*/,
                                                        jint quality, jobject options) {
  return encodeBitmap(env, bitmap, {.array = out}, quality, options);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeResizeEncodeByteArray)(JNIEnv* env, jobject, jobject bitmap,
                                                              jbyteArray out, jint /*unused*/,
                                                              jint width, jint height, jint mode,
                                                              jint quality, jobject options) {
  // __func__ is taken here so that the log names this entry point and not the shared helper.
  return encodeBitmap(env, bitmap, {.array = out}, quality, options,
                      Resize{__func__, width, height, mode});
}

// The unnamed ints hold their places in the Java signature; without them the arguments that follow
// would shift.
NALVO_EXPORT jint FACTORY_NATIVE(nativeEncodeFile)(JNIEnv* env, jobject, jobject bitmap,
                                                   jstring path, jint /*unused*/, jint /*unused*/,
                                                   jint quality, jobject options) {
  return encodeBitmap(env, bitmap, {.path = path}, quality, options);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeResizeEncodeFile)(JNIEnv* env, jobject, jobject bitmap,
                                                         jstring path, jint sourceWidth,
                                                         jint sourceHeight, jint width, jint height,
                                                         jint mode, jint quality, jobject options) {
  // The source size is set even when its sides are 0, and an empty source makes applyResize fail,
  // so the caller must give real sides that fit in the bitmap.
  return encodeBitmap(
      env, bitmap, {.path = path}, quality, options,
      Resize{__func__, width, height, mode, sizeFromJava(sourceWidth, sourceHeight)});
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeEncodeFileFromByte)(JNIEnv* env, jobject,
                                                           jbyteArray pixelArray, jstring path,
                                                           jint width, jint height, jint quality,
                                                           jobject optionObject) {
  if (!pixelArray || !path) return kDecoderLog.failPrinting(0, "fail to load data or filename");
  const CodecOptions options(env, optionObject);
  if (optionObject && !options.check("illegal option object")) return 0;
  // Raw pixels do not describe themselves, so the format comes from the options, or is taken as
  // RGBA8888 if the field is missing.
  const ColorType type = options.has("inPreferredConfig", kIntType)
                             ? static_cast<ColorType>(options.getInt("inPreferredConfig"))
                             : ColorType::Rgba8888;
  const Size size = sizeFromJava(width, height);
  const PinnedBytes pixels(env, pixelArray);
  // Width and height are the caller's word, so the array must prove long enough: 100x50 in RGBA
  // needs 20,000 bytes.
  if (size.empty() || !pixels.holds(imageByteCount(type, size.width, size.height))) return 0;
  // The picture borrows the pinned array and owns nothing, so the pin has to last until encode
  // returns. This form does not look at inOptimizeCoding.
  return encode({reinterpret_cast<const uint8_t*>(pixels.data()), size, type}, {.path = path},
                quality, options, /*optimalHuffman=*/false);
}

}  // namespace nalvo::jni
