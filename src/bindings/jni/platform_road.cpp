// Deciding that Android decodes an image, and calling its decoders.
#include "bindings/jni/platform_road.h"

#include "formats/png/accessors.h"
#include "formats/png/open.h"
#include "nalvo/nalvo.h"
#include "nalvo/npng.h"
#include "nalvo/utility.h"

namespace nalvo::jni {
namespace {

// Decides whether Android's own decoders take an image, and calls them through JNI. The facts come
// from probeFacts or factsOf, belongsToPlatform judges them, and the decode or the region decoder
// is then reached through the descriptors below. Each SourceMethod has one entry for a path and
// one for a byte array, whose signatures must match the Java methods exactly.
constexpr SourceMethod kDecode{
    "android/graphics/BitmapFactory",
    {"decodeFile",
     "(Ljava/lang/String;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;"},
    {"decodeByteArray", "([BIILandroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;"}};

constexpr SourceMethod kOpenRegions{
    "android/graphics/BitmapRegionDecoder",
    {"newInstance", "(Ljava/lang/String;Z)Landroid/graphics/BitmapRegionDecoder;"},
    {"newInstance", "([BIIZ)Landroid/graphics/BitmapRegionDecoder;"}};

constexpr Method kDecodeRegion{
    "decodeRegion",
    "(Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;"};

bool hasIccProfile(Location location, const ImageFacts& facts) {
  // The probe's flag settles this for other types; a PNG has to be opened or parsed to find its
  // profile.
  if (facts.type != ImageType::Png) return facts.hasIccProfile;
  if (location.isPath() && location.opened) {
    // The reader gets its own share of the open file, and its fields are read only once open has
    // succeeded.
    formats::png::OpenPng file;
    return file.open(location.opened->share().release()) && npng_is_iccp(file.reader, file.info);
  }
  int32_t found = 0;
  parseNPNG_icc(location.data, static_cast<int32_t>(location.length), &found);
  return found != 0;
}

// NalvoGetImageInfoFromFile2, over the file that the call opened.
ImageFacts probeOpened(Location location) {
  constexpr Logger kProbeLog{"NALVO_STAT", LogPriority::Info, "[%s:%d]\n"};
  api::OpenedImage image;
  // A failed open gives default facts, which have no profile, so belongsToPlatform then answers
  // false.
  if (image.openInPlace(location, NALVO_COLOR_RGBA8888) != api::OpenedImage::Result::Opened) {
    return kProbeLog.fail(ImageFacts{}, "NalvoGetImageInfoFromFile2", 202);
  }
  return factsOf(image);
}

}  // namespace

ImageFacts probeFacts(Location location) {
  if (location.isPath() && location.opened) return probeOpened(location);
  Size size;
  uint32_t icc = 0, progressive = 0;
  const int type = location.isPath()
                       ? NalvoGetImageInfoFromFile2(location.path(), 0, 0, &size.width,
                                                    &size.height, &icc, &progressive)
                       : NalvoGetImageInfoFromBuffer2(static_cast<const uint8_t*>(location.data), 0,
                                                      location.length, &size.width, &size.height,
                                                      &icc, &progressive);
  return {ImageType{type}, size, icc != 0, progressive != 0};
}

ImageFacts factsOf(const api::OpenedImage& image) {
  const DecHeader& header = image.job().header;
  return {image.type(), image.size(), header.hasIccProfile != 0, header.progressive != 0};
}

bool platformManagesColor() {
  constexpr int kFirstManagedApiLevel = 28;
  return android_sdk_version() >= kFirstManagedApiLevel;
}

// The platform keeps all coefficients of a progressive image in memory, which we do not.
bool belongsToPlatform(Location location, const ImageFacts& facts) {
  constexpr int64_t kPixelsPerKilobyte = 64;
  // The version is tested first, so an older platform never pays for opening a PNG to look for a
  // profile.
  if (!platformManagesColor() || !hasIccProfile(location, facts)) return false;
  // Widened before multiplying, as the product may pass 32 bits. A progressive image of 4096 x
  // 4096 has 16,777,216 pixels and needs 262,144 kilobytes available; other images skip the memory
  // test.
  const int64_t pixels = int64_t{facts.size.width} * facts.size.height;
  return !facts.progressive || availableMemory() >= pixels / kPixelsPerKilobyte;
}

Local<> newPlatformOptions(JNIEnv* env, const PixelFormat& format, jint sampleSize,
                           bool premultiplied) {
  Local<> object = JavaClass(env, kPlatformOptionsClass).allocate();
  const JavaObject options(env, object.get());
  options.setInt("inSampleSize", sampleSize);
  options.setBoolean("inMutable", true);
  options.setBoolean("inPremultiplied", premultiplied);
  // The temporary config reference lives until the end of this statement, long enough for the
  // field to be set.
  options.setObject("inPreferredConfig", kConfigType, configObject(env, format).get());
  return object;
}

Local<> decodeOnPlatform(const JavaSource& source, jobject options) {
  return source.passTo(kDecode, options);
}

jobject PlatformRegionDecoder::open(const JavaSource& source) {
  constexpr jboolean kIsShareable = JNI_FALSE;
  const Local<> decoder = source.passTo(kOpenRegions, kIsShareable);
  // A local reference would end with the native call, while the delegate record keeps this one
  // between calls. Whoever takes it must call close().
  return decoder ? source.env()->NewGlobalRef(decoder.get()) : nullptr;
}

Local<> PlatformRegionDecoder::decodeRegion(jobject rect, jobject options) const {
  return decoder_.callObject(kDecodeRegion, rect, options);
}

void PlatformRegionDecoder::close() const {
  decoder_.callVoid({"recycle", "()V"});
  // Deleted last, because recycle is called through this reference. The object can't be used after
  // that.
  decoder_.env()->DeleteGlobalRef(decoder_.get());
}

}  // namespace nalvo::jni
