// Opening, asking and releasing the handles of the library's region decoder class.
#include "bindings/jni/region/handles.h"

#include "bindings/jni/codec_options.h"
#include "bindings/jni/job_handles.h"
#include "bindings/jni/platform_road.h"
#include "formats/png/region.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jni {
namespace {

// Opens images for region decoding and answers for their handles until they are cleaned. An image
// goes to a platform delegate, a PNG tile index or a JPEG job, each kept in its own live table,
// and its number is stored in the Java instance. Natives that serve both delegates and jobs ask
// the delegate table first. Opening prepares the Java object before any native record, and a
// record is handed out only once its table has accepted it.
constexpr const char* kIllegalHandle = "Illegal handle\n";
// Given to jobs opened here and to those taken over from a decode handle, so that both kinds run
// with the same options.
constexpr uint32_t kRegionJobOptions = NALVO_OPTION_KEEP_STATE | NALVO_OPTION_HANDLE;

constinit LiveHandles<TileIndexHandle> livePngIndexes;
// A delegate is a job without a source, so it stays apart from the jobs that can be decoded.
constinit LiveHandles<DecInfo> liveDelegates;

// A NalvoBitmapRegionDecoderInternal with all the fields that will be written, or null.
Local<> newInstanceObject(JNIEnv* env, bool needsType, bool logs) {
  // Logs if asked and returns an empty reference, which makes openInstance give up before it has
  // opened the image.
  const auto fail = [&](const char* message) {
    if (logs) kDecoderLog.print("%s", message);
    return Local<>();
  };
  const JavaClass type(env, "com/nalvosoft/images/NalvoBitmapRegionDecoderInternal");
  if (!type) return fail("Can't find class NalvoBitmapDecoder\n");
  Local<> instance = type.allocate();
  const JavaObject object(env, instance.get());
  if (!object) return fail("Can't find an object of NalvoBitmapDecoder");
  if (!object.find("mHandle", kLongType)) return fail("Can't find field mHandle\n");
  if (needsType && !object.find("mType", kIntType)) return fail("Can't find field mType\n");
  return instance;
}

// A null handle means that opening failed, whatever the type says.
struct Opened {
  const void* handle = nullptr;
  ImageType type = ImageType::Jpeg;  // which a delegate claims too
};

Opened openDelegate(const JavaSource& source, const CodecOptions& options, Size size) {
  auto delegate = allocateRecord<DecInfo>();
  // Without a record there is nowhere to keep the reference, so the platform decoder isn't even
  // opened.
  jobject decoder = delegate ? PlatformRegionDecoder::open(source) : nullptr;
  if (!decoder) return {};
  // Belongs to each delegate, because belongsToPlatform lets through only images with a profile.
  delegate->header.hasIccProfile = 1;
  delegate->attached.platformDecoder = decoder;
  if (!liveDelegates.add(delegate.get())) {
    // No handle will ever lead to this decoder, so its global reference has to end here. The
    // record is still owned by `delegate`.
    PlatformRegionDecoder(source.env(), decoder).close();
    return {};
  }
  setOutSize(options, size);
  // The type keeps its default, so Java sees a JPEG.
  return {delegate.release()};
}

// A file's index reads a share of the file that the call opened.
Opened openPng(Location location, Buffer<uint8_t> copy) {
  TileIndexHandle* index =
      location.isPath() && location.opened
          ? formats::png::buildTileIndexOverFile(location.opened->share().release(),
                                                 NALVO_COLOR_RGBA8888)
          : onBuildTileIndexNPNG(location.data, location.length, copy ? npng_read_fn : nullptr,
                                 NALVO_COLOR_RGBA8888);
  if (!index) return {};
  if (!livePngIndexes.add(index)) {
    formats::png::destroyTileIndex(index);
    return {};
  }
  // The index takes the bytes over only after it is live; on the failures above, `copy` still owns
  // and frees them. From here on nativePNGClean frees them.
  index->ownedBytes = copy.release();
  return {index, ImageType::Png};
}

// The handle is published before the scan, so that another thread can cancel that, and held
// through it, so that another thread that ends it cancels the scan instead of freeing the job under
// it. Whichever thread ends the job frees it.
Opened openJpeg(api::OpenedImage& image, Buffer<uint8_t> copy, const CodecOptions& options) {
  DecInfo* job = publishJob(options.env(), image, std::move(copy));
  if (!job) return {};
  JobUse held = useJob(toJava(job));
  // Empty if the job has already been ended, in which case it has been freed too and must not be
  // touched.
  if (!held) return {};
  NALVODRUV_SetDecOption(job, kRegionJobOptions);
  options.setLong(kDecodeHandleField.name, toJava(job));
  // On success only the hold ends with this function; the job stays live until its handle is
  // cleaned.
  if (NALVODRUV_ScanHuffmanInfo(job) == 1) return {job};
  kDecoderLog.print("JPEG Scan fail\n");
  // Cleared before the job is ended, so that the options don't go on offering a number whose job
  // is gone.
  options.setLong(kDecodeHandleField.name, 0);
  // The result can be ignored: false means that another thread is ending the job and will free it.
  endJob(options.env(), held);
  return {};
}

Opened openInLibrary(const JavaSource& source, const CodecOptions& options) {
  constexpr uint32_t kSmallestSide = 16;
  // Cleared first, so that no failure below leaves an old handle in the options. It also stays 0
  // for a PNG, since only openJpeg writes one.
  options.setLong(kDecodeHandleField.name, 0);
  Buffer<uint8_t> copy = source.copyBytes();
  // An empty copy is a failure only for an array; a file goes on with its own location.
  if (!source.isFile() && !copy) return {};
  const Location location = copy ? Location{copy.data(), source.length()} : source.location();
  api::OpenedImage image;
  if (image.openInPlace(location, NALVO_COLOR_RGBA8888) != api::OpenedImage::Result::Opened) {
    return kDecoderLog.failPrinting(Opened{}, "Can't Create DecInfo");
  }

  const ImageType type = image.type();
  const Size size = image.size();
  // Either side can disqualify the image: 15 x 4000 is turned away, 16 x 16 is accepted.
  if ((type != ImageType::Jpeg && type != ImageType::Png) || size.width < kSmallestSide ||
      size.height < kSmallestSide) {
    return kDecoderLog.failPrinting(Opened{}, "Image File is not JPEG\n");
  }
  setOutSize(options, size);
  // The PNG road builds its index from the location, so the opened image has served only to tell
  // type and size. The JPEG road takes the job out of it.
  return type == ImageType::Png ? openPng(location, std::move(copy))
                                : openJpeg(image, std::move(copy), options);
}

jobject openInstance(const JavaSource& source, jobject optionObject) {
  JNIEnv* env = source.env();
  if (!source) return nullptr;
  Local<> instance = newInstanceObject(env, /*needsType=*/true, /*logs=*/source.isFile());
  const CodecOptions options(env, optionObject);
  if (!instance || !options.check("Illegal option object") ||
      !options.require(kDecodeHandleField) || !options.require(kOutSizeFields)) {
    return nullptr;
  }

  // Skips the probe on a platform that doesn't manage colour, where belongsToPlatform refuses
  // before it reads the facts.
  const ImageFacts facts = platformManagesColor() ? probeFacts(source.location()) : ImageFacts{};
  const Opened opened = belongsToPlatform(source.location(), facts)
                            ? openDelegate(source, options, facts.size)
                            : openInLibrary(source, options);
  if (!opened.handle) return nullptr;
  const JavaObject object(env, instance.get());
  object.setLong("mHandle", toJava(opened.handle));
  object.setInt("mType", static_cast<jint>(opened.type));
  return instance.release();
}

// The two member pointers must name the same side. A delegate has to be asked through Java,
// because openDelegate never writes the sides to its record.
jint askSide(JNIEnv* env, jlong handle, uint32_t DecInfo::*side,
             jint (PlatformRegionDecoder::*platformSide)() const) {
  if (const DelegateUse delegate = useDelegate(handle)) {
    return (PlatformRegionDecoder(env, platformDecoderOf(delegate)).*platformSide)();
  }
  const JobUse job = useJob(handle);
  return job ? static_cast<jint>(job.get()->*side) : kDecoderLog.failPrinting(0, kIllegalHandle);
}

// An unknown handle gives -1 here and no log line, while askSide gives 0.
jint askPngSide(jlong handle, uint32_t TileIndexHandle::*side) {
  const PngIndexUse index = usePngIndex(handle);
  return index ? static_cast<jint>(index.get()->*side) : -1;
}

}  // namespace

PngIndexUse usePngIndex(jlong handle) { return livePngIndexes.use(handle); }

DelegateUse useDelegate(jlong handle) { return liveDelegates.use(handle); }

// Lends the global reference that the job owns. Callers must not delete it, and may use it only
// while the job is held.
jobject getJPEGColorSpace(const DecInfo* job) {
  if (!job) return kDecoderLog.failPrinting(nullptr, kIllegalHandle);
  return static_cast<jobject>(job->attached.colorSpace);
}

jobject getPNGColorSpace(const TileIndexHandle* index) {
  if (!index) return kDecoderLog.failPrinting(nullptr, kIllegalHandle);
  return static_cast<jobject>(index->colorSpace);
}

NALVO_EXPORT jobject REGION_NATIVE(nativeNewInstance)(JNIEnv* env, jobject, jstring path,
                                                      jobject /*unused*/, jobject options) {
  return openInstance({env, path}, options);
}

NALVO_EXPORT jobject REGION_NATIVE(nativeNewInstanceBuffer)(JNIEnv* env, jobject, jbyteArray data,
                                                            jint offset, jint length,
                                                            jobject /*unused*/, jobject options) {
  return openInstance({env, data, offset, length}, options);
}

// Takes over a decode handle whose band decode has built the region map on its way.
NALVO_EXPORT jobject REGION_NATIVE(nativeNewInstanceWithOpt)(JNIEnv* env, jobject,
                                                             jobject /*unused*/, jlong handle) {
  // The instance gets the same number, not a second job. Cleaning it therefore ends the decode
  // handle as well, and only the first of the two to end it succeeds.
  const JobUse job = useJob(handle);
  if (!job || !job->jpeg.bandDecoder) return nullptr;
  Local<> instance = newInstanceObject(env, /*needsType=*/false, /*logs=*/true);
  if (!instance) return nullptr;
  NALVODRUV_SetDecOption(job.get(), kRegionJobOptions);
  JavaObject(env, instance.get()).setLong("mHandle", handle);
  return instance.release();
}

NALVO_EXPORT jobject REGION_NATIVE(nativeCreateBitmap)(JNIEnv* env, jobject, jlong handle,
                                                       jint isPng, jint width, jint height,
                                                       jint config) {
  // Both holds last until the return, so the color space that is passed on can't be deleted while
  // the bitmap is made. The one that doesn't apply looks up 0.
  const JobUse job = useJob(isPng ? 0 : handle);
  if (!isPng && !job) return nullptr;
  // As with a JPEG, a value that names no live index gets nothing; a null one still gets a bitmap.
  const PngIndexUse index = usePngIndex(isPng ? handle : 0);
  if (isPng && handle != 0 && !index) return nullptr;
  return createBitmap(env, width, height, BitmapConfig{config},
                      isPng ? getPNGColorSpace(index.get()) : getJPEGColorSpace(job.get()));
}

NALVO_EXPORT jint REGION_NATIVE(nativeGetWidth)(JNIEnv* env, jobject, jlong handle) {
  return askSide(env, handle, &DecInfo::imageWidth, &PlatformRegionDecoder::width);
}

NALVO_EXPORT jint REGION_NATIVE(nativeGetHeight)(JNIEnv* env, jobject, jlong handle) {
  return askSide(env, handle, &DecInfo::imageHeight, &PlatformRegionDecoder::height);
}

NALVO_EXPORT jint REGION_NATIVE(nativeGetPNGWidth)(JNIEnv*, jobject, jlong handle) {
  return askPngSide(handle, &TileIndexHandle::width);
}

NALVO_EXPORT jint REGION_NATIVE(nativeGetPNGHeight)(JNIEnv*, jobject, jlong handle) {
  return askPngSide(handle, &TileIndexHandle::height);
}

NALVO_EXPORT jint REGION_NATIVE(nativeClean)(JNIEnv* env, jobject, jlong handle) {
  if (const auto ended = liveDelegates.end(handle)) {
    // Owns the record from here and frees it on return, after close() has used the decoder stored
    // in it.
    const MallocPtr<DecInfo> delegate(ended->record);
    PlatformRegionDecoder(env, delegate->attached.platformDecoder).close();
    return 1;
  }
  return endJob(env, handle) ? 1 : kDecoderLog.failPrinting(0, kIllegalHandle);
}

NALVO_EXPORT jint REGION_NATIVE(nativePNGClean)(JNIEnv* env, jobject, jlong handle) {
  // The callback stops decodes that run on the index, so that ending it needn't wait for them to
  // finish their work.
  const auto ended = livePngIndexes.end(handle, formats::png::stopRegionDecodes);
  if (!ended) return 0;
  TileIndexHandle* index = ended->record;
  // Comes before the index is destroyed, because the reference is read from it.
  if (index->colorSpace) env->DeleteGlobalRef(getPNGColorSpace(index));
  // Declared before the index is destroyed but freed at the return, so the bytes that the index
  // was built over outlive it.
  const MallocPtr<void> bytes(index->ownedBytes);
  formats::png::destroyTileIndex(index);
  return 1;
}

}  // namespace nalvo::jni
