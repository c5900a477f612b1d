// The gallery's four decodes: from a file or an array, on one thread or several, by our decoders or
// by the platform's.
#include <cmath>

#include "bindings/api/gallery_decode.h"
#include "bindings/jni/codec_options.h"
#include "bindings/jni/gallery/bitmap_request.h"
#include "bindings/jni/platform_road.h"

namespace nalvo::jni {
namespace {

// What Java sees of an exception in the platform's decoder. It differs between the natives, and
// their callers' catch clauses rely on that.
enum class Thrown { AsItIs, AsIllegalArgument };

// One value per native: how many threads our decoder may use, and what askPlatform does with an
// exception for a recognised image and for a DNG.
struct Form {
  bool parallel;
  Thrown forImage;
  Thrown forDng;  // which reaches the platform only through an inBitmap's colour space
};

// The file natives let an exception for a recognised image through and the array natives convert
// it. For a DNG the threaded pair lets it through and the single-threaded pair converts it.
constexpr Form kFileForm{true, Thrown::AsItIs, Thrown::AsItIs};
constexpr Form kFileSingleForm{false, Thrown::AsItIs, Thrown::AsIllegalArgument};
constexpr Form kArrayForm{true, Thrown::AsIllegalArgument, Thrown::AsItIs};
constexpr Form kArraySingleForm{false, Thrown::AsIllegalArgument, Thrown::AsIllegalArgument};

constexpr Method kGetColorSpace{"getColorSpace", "()Landroid/graphics/ColorSpace;"};
constexpr Method kGetId{"getId", "()I"};
// The id that Android gives to ColorSpace.Named.SRGB.
constexpr jint kSrgbId = 0;

// The source and options are held by reference, so both must outlive the object. The request is
// read from the options during construction, before run has tested anything.
class GalleryDecode {
 public:
  GalleryDecode(const JavaSource& source, const JavaObject& options, Form form)
      : env_(source.env()), source_(source), options_(options), form_(form), wanted_(options) {}

  jobject run() {
    const bool boundsOnly = options_.has("inJustDecodeBounds", kBooleanType) &&
                            options_.getBoolean("inJustDecodeBounds");
    // A null format means a bitmap config that cannot be written; decode dereferences the format
    // later and relies on this return.
    if (!wanted_.format || !options_ || !source_) return nullptr;
    facts_ = probeFacts(source_.location());
    if (!boundsOnly && belongsToPlatform(source_.location(), facts_)) {
      jobject bitmap = askPlatform(form_.forImage);
      // A null bitmap is final unless the caller offered an inBitmap and no exception is pending.
      // In that one case our own decoders get a try.
      if (bitmap || !wanted_.offered || env_->ExceptionCheck()) return bitmap;
    }
    // The probe gave no usable size for an unrecognised image, so it is measured as a DNG, and one
    // that cannot be measured ends the call.
    if (isDng()) {
      const std::optional<Size> size = api::measureDng(source_.location());
      if (!size) return nullptr;
      facts_.size = *size;
    }
    // Bounds-only calls and real decodes both report the full size, before any sampling.
    setOutSize(options_, facts_.size);
    return boundsOnly || !options_ ? nullptr : decodeToBitmap();
  }

 private:
  // Whatever the probe does not recognise may be one.
  bool isDng() const { return facts_.type == ImageType::Unknown; }

  jobject askPlatform(Thrown thrown) const {
    Local<> bitmap = decodeOnPlatform(source_, options_.get());
    // JNI allows neither a class lookup nor a throw while an exception is pending, so the old one
    // is printed and cleared first. If the lookup fails, the exception from that lookup is what
    // Java sees.
    if (thrown == Thrown::AsIllegalArgument && env_->ExceptionCheck()) {
      env_->ExceptionDescribe();
      env_->ExceptionClear();
      const JavaClass type(env_, "java/lang/IllegalArgumentException");
      if (type) env_->ThrowNew(type.get(), "thrown from C code");
    }
    return bitmap.release();
  }

  // A negative sample size is passed on, to be refused for the size that it gives.
  jint sampleSize() const {
    const bool lenient = isDng() && !source_.isFile();
    // Zero reads as 1 for every source, which also keeps sampled from dividing by zero. A negative
    // value becomes 1 only for a DNG in an array.
    return wanted_.sampleSize == 0 || (lenient && wanted_.sampleSize < 0) ? 1 : wanted_.sampleSize;
  }

  // Sides round to the nearest pixel, with halves away from zero: 1001 at 2 is 500.5 and gives
  // 501, where integer division would give 500.
  jint sampled(uint32_t side) const {
    return static_cast<jint>(
        std::lround(static_cast<float>(side) / static_cast<float>(sampleSize())));
  }

  Local<> offeredColorSpace() const {
    const JavaObject offered(env_, wanted_.offered.get());
    // platformManagesColor is asked before the method is looked up, because older Android versions
    // have no getColorSpace on Bitmap.
    const bool hasOne = offered && platformManagesColor() && offered.has(kGetColorSpace);
    return hasOne ? offered.callObject(kGetColorSpace) : Local<>();
  }

  bool isWideGamut(jobject colorSpace) const {
    const JavaObject space(env_, colorSpace);
    // Every id other than sRGB's counts as wide, even that of a space whose gamut is no larger,
    // such as linear sRGB.
    return space.has(kGetId) && space.callInt(kGetId) != kSrgbId;
  }

  jobject decodeToBitmap() const {
    const jint width = sampled(facts_.size.width), height = sampled(facts_.size.height);
    const Size size = sizeFromJava(width, height);
    if (size.empty()) {
      return kGalleryNativeLog.failPrinting(
          nullptr, "not supported decoding size - width : %d, height : %d", width, height);
    }
    const Local<> colorSpace = offeredColorSpace();
    const bool wide = isWideGamut(colorSpace.get());
    // For a wide inBitmap the platform goes first. If it gives neither a bitmap nor an exception,
    // our decoder continues below.
    if (wide) {
      jobject bitmap = askPlatform(isDng() ? form_.forDng : form_.forImage);
      if (bitmap || env_->ExceptionCheck()) return bitmap;
    }
    // After the platform has failed on a wide inBitmap, the pixels go into a new bitmap and the
    // offered one is not reused.
    Local<> bitmap = wide ? newBitmap(env_, size, *wanted_.format)
                          : reuseOrCreateBitmap(env_, wanted_.offered.get(), size, *wanted_.format,
                                                colorSpace.get());
    return wanted_.fill(std::move(bitmap), size, kGalleryNativeLog,
                        [&](uint8_t* pixels) { return decode(pixels, size); });
  }

  bool decode(uint8_t* pixels, Size size) const {
    // The braces zero every field of the request, so those not set here reach the decoder as 0.
    DecodeRequest request{};
    request.sampleSize = sampleSize();
    request.colorType = static_cast<int32_t>(wanted_.format->colorType);
    request.imageType = static_cast<int32_t>(facts_.type);
    return api::decodeMeasured(source_.location(), pixels, size, request, form_.parallel);
  }

  JNIEnv* env_;
  const JavaSource& source_;
  const JavaObject& options_;
  Form form_;
  BitmapRequest wanted_;
  ImageFacts facts_;
};

jobject decode(const JavaSource& source, jobject optionObject, Form form) {
  if (source.isNull() || !optionObject) {
    kGalleryNativeLog.print("error %s or options is null", source.isFile() ? "path" : "inputbuf");
    return nullptr;
  }
  // The options class must be loadable before any of its fields are read through JavaObject.
  if (!JavaClass(source.env(), kPlatformOptionsClass)) {
    return kGalleryNativeLog.failPrinting(nullptr, "options_class is null");
  }
  const JavaObject options(source.env(), optionObject);
  // GalleryDecode is a temporary that refers to `options` and `source`; both last until run has
  // returned.
  return GalleryDecode(source, options, form).run();
}

}  // namespace

NALVO_EXPORT jobject GALLERY_NATIVE(nativeDecodeFile)(JNIEnv* env, jobject, jstring path,
                                                      jobject options) {
  return decode({env, path}, options, kFileForm);
}

NALVO_EXPORT jobject GALLERY_NATIVE(nativeDecodeFileST)(JNIEnv* env, jobject, jstring path,
                                                        jobject options) {
  return decode({env, path}, options, kFileSingleForm);
}

NALVO_EXPORT jobject GALLERY_NATIVE(nativeDecodeByteArray)(JNIEnv* env, jobject, jbyteArray data,
                                                           jint offset, jint length,
                                                           jobject options) {
  return decode({env, data, offset, length}, options, kArrayForm);
}

NALVO_EXPORT jobject GALLERY_NATIVE(nativeDecodeByteArrayST)(JNIEnv* env, jobject, jbyteArray data,
                                                             jint offset, jint length,
                                                             jobject options) {
  // The form is all that separates the natives of one source kind, so a change to decode reaches
  // all four.
  return decode({env, data, offset, length}, options, kArraySingleForm);
}

}  // namespace nalvo::jni
