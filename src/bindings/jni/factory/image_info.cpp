// The natives that look at an image without decoding it: its size and type, a decode handle, its
// EXIF record, and the preview of an ORW file.
#include "bindings/jni/codec_options.h"
#include "bindings/jni/java_source.h"
#include "bindings/jni/job_handles.h"
#include "nalvo/exif.h"
#include "nalvo/utility.h"

namespace nalvo::jni {
namespace {

constexpr const char* kWrongClass = "Illegal option object";

constexpr OptionField kSizeFields[] = {{"mWidth", kIntType, "Illegal option field mWidth"},
                                       {"mHeight", kIntType}};
// createDecodeHandle requires all of these before it opens the source, so an options object that
// lacks one fails without any image work.
constexpr OptionField kHandleFields[] = {
    {"inPreferredConfig", kIntType, "Illegal option field inPreferredConfig"},
    {"inQualityOverSpeed", kIntType, "Illegal option field inQualityOverSpeed"},
    kDecodeHandleField,
    {"inDecodeFromOption", kIntType, "Illegal option field inDecodeFromOption"},
    {"mWidth", kIntType, "Illegal option field mWidth"},
    {"mHeight", kIntType, "Illegal option field mHeight"},
    kMimeTypeField};
constexpr OptionField kExifFields[] = {{"mExifHandle", kLongType}, kMimeTypeField};

enum class Accept { AnyImage, JpegOnly };

// The test for an empty file applies to files alone; for an array, the source's own validity is
// enough.
bool isReadable(const JavaSource& source) {
  return source && (!source.isFile() || sizeOfOpened(source.file()) > 0);
}

bool wasOpened(api::OpenedImage::Result result) {
  return result == api::OpenedImage::Result::Opened ||
         kDecoderLog.failPrinting(false, "CreateDecInfo Error");
}

// The two modes differ in what they refuse: JpegOnly turns away everything but a JPEG, AnyImage
// just what was not recognised. A known type with an empty size is still refused, as a header that
// could not be parsed.
bool isAccepted(const JavaSource& source, ImageType type, Size size, Accept accept) {
  if (accept == Accept::JpegOnly ? type != ImageType::Jpeg : type == ImageType::Unknown) {
    return source.isFile()
               ? kDecoderLog.failPrinting(false, "File : %s isn't a jpeg file", source.path())
               : kDecoderLog.failPrinting(false, "Buffered input isn't a jpeg file");
  }
  return !size.empty() || kDecoderLog.failPrinting(false, "Parsing Error");
}

// The steps run from cheap to costly and stop at the first failure. The image is opened in place,
// so `source` has to outlive it. No caller of probe decodes pixels, which is why one fixed colour
// type serves them all.
bool probe(api::OpenedImage& image, const JavaSource& source, Accept accept) {
  return isReadable(source) &&
         wasOpened(image.openInPlace(source.location(), NALVO_COLOR_RGB565)) &&
         isAccepted(source, image.type(), image.size(), accept);
}

jint reportImageInfo(const JavaSource& source, jobject optionObject, Accept accept) {
  const CodecOptions options(source.env(), optionObject);
  // The JpegOnly natives neither require the out-size fields nor write them, so an options class
  // without those fields still works there.
  const bool setsOutSize = accept == Accept::AnyImage;
  api::OpenedImage image;
  // Every field is checked before the source is opened, and nothing is written until all the tests
  // pass. A failed call therefore leaves the options as they were.
  if (source.isNull() || !options.check(kWrongClass) || !options.require(kSizeFields) ||
      (setsOutSize && !options.require(kOutSizeFields)) || !options.require(kMimeTypeField) ||
      !probe(image, source, accept)) {
    return 0;
  }
  options.setImageSize(image.size());
  if (setsOutSize) setOutSize(options, image.size());
  options.setMimeType(image.type());
  return 1;
}

// The result is only 1 or 0; the handle itself travels back through the options.
jint createDecodeHandle(const JavaSource& source, jobject optionObject, bool readsFileWhole) {
  const CodecOptions options(source.env(), optionObject);
  if (source.isNull() || !options.check(kWrongClass) || !options.require(kHandleFields) ||
      !isReadable(source)) {
    return 0;
  }
  // The job outlives this call but the caller's hold on a Java array does not, so an array's bytes
  // are copied. A file may come back without a copy, hence the separate test for arrays.
  Buffer<uint8_t> copy = source.copyBytes();
  if (!source.isFile() && !copy) return kDecoderLog.failPrinting(0, "fail to make byte buffer");

  // The image reads from the copy when there is one. That is why the copy is later moved into
  // publishJob: the bytes must stay as long as the job that points at them.
  const Location location = copy ? Location{copy.data(), source.length()} : source.location();
  const uint32_t colorType = options.getInt("inPreferredConfig");
  // The caller's option bits are kept, and the handle bit is added to whatever they are.
  const uint32_t bits = options.getInt("inDecodeFromOption") | NALVO_OPTION_HANDLE;
  api::OpenedImage image;
  if (!wasOpened(readsFileWhole ? image.open(location, colorType, bits)
                                : image.openInPlace(location, colorType, bits))) {
    return 0;
  }

  const bool accepted = isAccepted(source, image.type(), image.size(), Accept::AnyImage);
  // A refused image is never published, and `copy` then frees its bytes on return.
  const DecInfo* job = accepted ? publishJob(source.env(), image, std::move(copy)) : nullptr;
  // This is written even for a null job, so a refused image replaces any handle that the options
  // held before. The returns above leave the field untouched.
  options.setLong(kDecodeHandleField.name, toJava(job));
  if (!job) return 0;
  // The size and type are read from `image` after publishJob has had it, so publishJob must leave
  // both readable.
  options.setImageSize(image.size());
  options.setMimeType(image.type());
  return 1;
}

// Whether the handle's job may give its EXIF for the source.
bool givesExif(const JavaSource& source, const JobUse& job) {
  // The job is tested first because the later terms dereference it. The source must be readable
  // even though type and size come from the job; it also supplies the path for the error message.
  return job && isReadable(source) &&
         isAccepted(source, imageTypeOf(*job.get()), imageSizeOf(*job.get()), Accept::JpegOnly);
}

// The record is never freed: Java may pass it to any number of encodes.
jint createExifHandle(const JavaSource& source, jlong handle, jobject optionObject) {
  const CodecOptions options(source.env(), optionObject);
  if (source.isNull() || !options.check(kWrongClass) || !options.require(kExifFields)) return 0;
  // Without a handle the EXIF is that of `image`.
  api::OpenedImage image;
  // `held` lives to the end of the function, so the job stays in use while its EXIF is read and
  // reported.
  const JobUse held = useJob(handle);
  // Handle 0 means that the source itself is probed. Any other handle must lead to a usable JPEG
  // job; if it does not, the call fails and never falls back to the source.
  DecInfo* job = handle == 0 ? (probe(image, source, Accept::JpegOnly) ? &image.job() : nullptr)
                 : givesExif(source, held) ? held.get()
                                           : nullptr;
  if (!job) return 0;
  const ExifInfo* exif = DRUVJ_CreatExifInfo(job);
  if (!exif) return kDecoderLog.failPrinting(0, "Exif Parsing Error");
  // Java receives the record's address as a long, and this is the only place where it is kept.
  options.setLong("mExifHandle", toJava(exif));
  options.setMimeType(ImageType::Jpeg);
  return 1;
}

jint findEmbeddedJpeg(const JavaSource& source, jintArray out) {
  const PinnedInts range(source.env(), out);
  api::OpenedImage image;
  // The array must have room for two ints, which is settled before the source is opened.
  if (!range.holds(2) || !probe(image, source, Accept::JpegOnly)) return 0;
  uint32_t offset = 0, length = 0;
  const int found = NALVODRUV_GetJpegOffset(&image.job(), &offset, &length);
  // The array is written only on success, offset first and length second, so a caller must look at
  // the result before reading it.
  if (found) {
    range[0] = static_cast<jint>(offset);
    range[1] = static_cast<jint>(length);
  }
  return found;
}

}  // namespace

NALVO_EXPORT jint FACTORY_NATIVE(nativeGetImageInfoFromBuffer)(JNIEnv* env, jobject,
                                                               jbyteArray data, jint offset,
                                                               jint length, jobject options) {
  // The JavaSource built from the braces is a temporary that lasts until reportImageInfo returns,
  // which covers the image opened in place on it.
  return reportImageInfo({env, data, offset, length}, options, Accept::AnyImage);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeGetImageInfoFromFile)(JNIEnv* env, jobject, jstring path,
                                                             jobject options) {
  return reportImageInfo({env, path}, options, Accept::AnyImage);
}

NALVO_EXPORT jint FACTORY_NATIVE(GetImageInfoFromBuffer)(JNIEnv* env, jobject, jbyteArray data,
                                                         jint offset, jint length,
                                                         jobject options) {
  return reportImageInfo({env, data, offset, length}, options, Accept::JpegOnly);
}

NALVO_EXPORT jint FACTORY_NATIVE(GetImageInfoFromFile)(JNIEnv* env, jobject, jstring path,
                                                       jobject options) {
  return reportImageInfo({env, path}, options, Accept::JpegOnly);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeCreateDecBufferInfo)(JNIEnv* env, jobject, jbyteArray data,
                                                            jint offset, jint length,
                                                            jobject options) {
  // Reading a file whole has no meaning for an array, whose bytes are copied in any case.
  return createDecodeHandle({env, data, offset, length}, options, /*readsFileWhole=*/false);
}

NALVO_EXPORT jint FACTORY_NATIVE(CreateDecodeInfoFromBuffer)(JNIEnv* env, jobject, jbyteArray data,
                                                             jint offset, jint length,
                                                             jobject options) {
  return createDecodeHandle({env, data, offset, length}, options, /*readsFileWhole=*/false);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeCreateDecFileInfo)(JNIEnv* env, jobject, jstring path,
                                                          jobject options, jint readWhole) {
  // Any nonzero value asks for the whole file to be read; zero opens it in place.
  return createDecodeHandle({env, path}, options, readWhole != 0);
}

NALVO_EXPORT jint FACTORY_NATIVE(CreateDecodeInfoFromFile)(JNIEnv* env, jobject, jstring path,
                                                           jobject options, jint readWhole) {
  return createDecodeHandle({env, path}, options, readWhole != 0);
}

NALVO_EXPORT jint FACTORY_NATIVE(nativeGetExifData)(JNIEnv* env, jobject, jstring path,
                                                    jlong handle, jobject options) {
  // The path matters even with a handle, since givesExif refuses a source that cannot be read.
  return createExifHandle({env, path}, handle, options);
}

NALVO_EXPORT jint FACTORY_NATIVE(GetExifData)(JNIEnv* env, jobject, jstring path, jlong handle,
                                              jobject options) {
  return createExifHandle({env, path}, handle, options);
}

NALVO_EXPORT jint FACTORY_NATIVE(GetJpegOffsetFromORWBuffer)(JNIEnv* env, jobject, jbyteArray data,
                                                             jint offset, jint length,
                                                             jintArray out) {
  return findEmbeddedJpeg({env, data, offset, length}, out);
}

NALVO_EXPORT jint FACTORY_NATIVE(GetJpegOffsetFromORWFile)(JNIEnv* env, jobject, jstring path,
                                                           jintArray out) {
  return findEmbeddedJpeg({env, path}, out);
}

}  // namespace nalvo::jni
