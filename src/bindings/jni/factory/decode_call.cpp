// Reading a decode's options and opening its source.
#include "bindings/jni/factory/decode_call.h"

#include <algorithm>

#include "nalvo/utility.h"

namespace nalvo::jni {
namespace {

constexpr OptionField kRequestFields[] = {
    {"inPreferredConfig", kIntType, "illegal option field inPreferredConfig"},
    {"inQualityOverSpeed", kIntType, "illegal option field inQualityOverSpeed"},
    {"inDecodeFromOption", kIntType, "illegal option field inDecodeFromOption"},
    {"mWidth", kIntType, "illegal option field mWidth"},
    {"mHeight", kIntType}};
// This field and inPremultiplied stay out of the tables because readSettings requires them of some
// forms only; an options class without them still serves the other forms.
constexpr OptionField kOrientationField{"orientation", kIntType,
                                        "illegal option field orientation"};
constexpr OptionField kPremultipliedField{"inPremultiplied", kBooleanType,
                                          "illegal option field_premultiplied"};
constexpr OptionField kSamplingFields[] = {
    {"inSampleSize", kIntType},
    {"inJustDecodeBounds", kBooleanType, "illegal option field inJustDecodeBounds"}};

}  // namespace

bool DecodeCall::readSettings(DecodeForm form) {
  // The chain stops at the first field that is missing, and no setting is read until all the
  // fields this form needs are known to exist.
  const bool complete = options_.check("illegal option object") &&
                        options_.require(kRequestFields) && options_.require(kOutSizeFields) &&
                        (!form.oriented || options_.require(kOrientationField)) &&
                        options_.require(kMimeTypeField) &&
                        (!form.toBitmap || options_.require(kPremultipliedField)) &&
                        options_.require(kSamplingFields);
  if (!complete) return false;
  // A sample size of 0 or less becomes 1, since it serves as a divisor later. The two optional
  // flags test the form first, so a field that was not required is not read either.
  settings_ = {.colorType = static_cast<ColorType>(options_.getInt("inPreferredConfig")),
               .jobOptions = static_cast<uint32_t>(options_.getInt("inDecodeFromOption")),
               .requestedWidth = options_.getInt("mWidth"),
               .requestedHeight = options_.getInt("mHeight"),
               .sampleSize = std::max(options_.getInt("inSampleSize"), 1),
               .boundsOnly = options_.getBoolean("inJustDecodeBounds"),
               .premultiplied = form.toBitmap && options_.getBoolean(kPremultipliedField.name),
               .appliesOrientation = form.oriented && (options_.getInt(kOrientationField.name) &
                                                       NALVO_OPTION_EXIF_ROTATE) != 0};
  return true;
}

bool DecodeCall::openImage() {
  using Result = api::OpenedImage::Result;
  const Location location = source_.location();
  const auto colorType = static_cast<uint32_t>(settings_.colorType);
  // An array is opened in place, and so is a file when just its bounds are wanted.
  const bool readsFile = source_.isFile() && !settings_.boundsOnly;
  // An empty file, or one whose size cannot be had, ends here without a message.
  if (readsFile && sizeOfOpened(source_.file()) < 1) return false;

  const Result result = readsFile ? image_.open(location, colorType, settings_.jobOptions)
                                  : image_.openInPlace(location, colorType, settings_.jobOptions);
  // Two of the failures get a line in the log; any other result that is not Opened returns false
  // silently.
  if (result == Result::NoMemory) kDecoderLog.print("fail to malloc file buffer");
  if (result == Result::NoJob) kDecoderLog.print("fail to create decodinf info");
  return result == Result::Opened;
}

bool DecodeCall::open(DecodeForm form, bool hasOutput) {
  // This comes first because the steps below read from both the options object and the source.
  if (source_.isNull() || !options_.get() || !hasOutput) {
    return kDecoderLog.failPrinting(false, "parameter is null");
  }
  if (!readSettings(form) || !openImage()) return false;

  const ImageType type = image_.type();
  // The bounds are the stored sides, with no EXIF turn, since that is worked out after a
  // successful open. They come before the type check, so an Unknown type is reported here and not
  // refused. False then makes the caller stop without decoding.
  if (settings_.boundsOnly) {
    setOutSize(options_, image_.size());
    options_.setMimeType(type);
    return false;
  }
  // A jpegOnly form refuses everything but JPEG; the others refuse just what could not be
  // recognised.
  if (form.jpegOnly ? type != ImageType::Jpeg : type == ImageType::Unknown) {
    return kDecoderLog.failPrinting(false, "not supported file type");
  }
  return !image_.size().empty() || kDecoderLog.failPrinting(false, "not supported image size");
}

}  // namespace nalvo::jni
