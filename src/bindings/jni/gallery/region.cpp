// The gallery's region decoder: ours for any format, or the platform's behind the same handle.
#include "nalvo/region.h"

#include "bindings/api/region_handle.h"
#include "bindings/jni/codec_options.h"
#include "bindings/jni/gallery/bitmap_request.h"
#include "bindings/jni/platform_road.h"
#include "nalvo/dng/metadata.h"

namespace nalvo::jni {
namespace {

using api::RegionDecoderUse;

// Opens, queries, cancels and recycles region decoders that Java holds as integer handles. Opening
// probes the source, picks the platform's decoder or the library's, and puts a platform record
// into the shared live set here. Later natives turn the handle into a RegionDecoderUse through
// that set before touching the record, then branch on its kind where the two differ. Recycling
// takes the record out of the set first and frees it afterwards, so a stale handle finds nothing
// and gives 0 or null.
constexpr Logger kLog{"NxBitmapRegionDecoderJNI"};

// The same set as the C functions', so that they know the platform's decoders too.
api::LiveRegionDecoders& liveDecoders() { return api::liveRegionDecoders(); }

bool isPlatform(const RegionDecoderHandle& decoder) {
  return decoder.kind == NALVO_REGION_PLATFORM;
}

RegionDecoderHandle* openOnPlatform(const JavaSource& source) {
  auto decoder = allocateRecord<RegionDecoderHandle>();
  if (!decoder) return nullptr;
  decoder->kind = NALVO_REGION_PLATFORM;
  decoder->handle = PlatformRegionDecoder::open(source);
  if (!decoder->handle) return nullptr;
  // Ownership passes to the set's user only once the record is registered. If add() fails, the
  // Java decoder is closed by hand, while the record itself goes with its smart pointer.
  if (liveDecoders().add(decoder.get())) return decoder.release();
  PlatformRegionDecoder(source.env(), decoder->handle).close();
  return nullptr;
}

// A file's decoder reads the file that the probe read.
RegionDecoderHandle* openInLibrary(const JavaSource& source, Size& size) {
  InstanceInfo info{};
  RegionDecoderHandle* decoder = nullptr;
  if (source.isFile()) {
    decoder = api::openRegionDecoderOverFile(source.location(), info);
  } else if (Buffer<uint8_t> copy = source.copyBytes()) {
    // The decoder outlives this call but the pinned array does not, so it reads from a private
    // copy. On success the copy is handed to the record, and release() frees it; on failure the
    // buffer frees it here.
    decoder = newInstanceByteArray(copy.data(), static_cast<int32_t>(copy.size()), &info);
    if (decoder) decoder->sourceCopy = copy.release();
  }
  size = sizeFromJava(info.width, info.height);
  return decoder;
}

// Ends a live decoder: its decodes are stopped and have returned before anything is freed.
jint release(JNIEnv* env, RegionDecoderUse& held) {
  // The kind is read while the use is still held, since end() takes that use over and the lambda
  // needs the answer.
  const bool platform = isPlatform(*held.get());
  const auto ended = liveDecoders().end(held, [platform](RegionDecoderHandle* decoder) {
    if (!platform) api::stopRegionDecodes(decoder);
  });
  // Without an ended record there is nothing for this call to free, so it reports 0.
  if (!ended) return 0;
  RegionDecoderHandle* decoder = ended->record;
  if (platform) {
    PlatformRegionDecoder(env, decoder->handle).close();
    NALVODRUV_OsFree(decoder);
    return 1;
  }
  // The copy is moved out of the record but stays alive in this local until after the return
  // expression has run. The library decoder is thus released while the bytes it was opened over
  // still exist.
  const MallocPtr<void> sourceCopy(std::exchange(decoder->sourceCopy, nullptr));
  return api::releaseRegionDecoder(decoder);
}

jlong open(const JavaSource& source, jobject optionObject) {
  JNIEnv* env = source.env();
  if (!source) return 0;
  ImageFacts facts = probeFacts(source.location());
  // On the platform's road the size reported to Java is the probe's. On the library's road
  // openInLibrary overwrites it with the size the decoder itself gave.
  RegionDecoderHandle* decoder = belongsToPlatform(source.location(), facts)
                                     ? openOnPlatform(source)
                                     : openInLibrary(source, facts.size);
  if (!decoder) return 0;
  setOutSize({env, optionObject}, facts.size);
  // With an exception pending Java would not receive the returned handle and could not recycle it,
  // so the new decoder is ended here instead.
  if (!env->ExceptionCheck()) return toJava(decoder);
  RegionDecoderUse held = liveDecoders().use(decoder);
  release(env, held);
  return 0;
}

jobject decodeInLibrary(RegionDecoderHandle& decoder, const JavaObject& rect,
                        const BitmapRequest& wanted) {
  // The edges are widened to 64 bits so that right - left cannot overflow, even for a rectangle
  // from the lowest to the highest int.
  const int64_t left = rect.getInt("left"), right = rect.getInt("right");
  const int64_t top = rect.getInt("top"), bottom = rect.getInt("bottom");
  // One test of rect covers the four reads above, because a missing field leaves an exception
  // pending. The sample size must be at least 1 before it divides below.
  if (!rect || !wanted.format || wanted.sampleSize < 1) return nullptr;
  // Division drops the remainder: edges 100 and 1123 at sample size 4 give 1023 / 4 = 255 columns.
  // A reversed rectangle, or one narrower than the sample size, gives an empty size and is
  // refused.
  const Size size =
      sizeFromJava((right - left) / wanted.sampleSize, (bottom - top) / wanted.sampleSize);
  // The OR has its top bit set when either side does, so one comparison finds a side too large for
  // a signed int.
  if (size.empty() || (size.width | size.height) > INT32_MAX) return nullptr;

  DecodeRequest request{};
  request.sampleSize = wanted.sampleSize;
  request.colorType = static_cast<int32_t>(wanted.format->colorType);
  Local<> bitmap = reuseOrCreateBitmap(wanted.env, wanted.offered.get(), size, *wanted.format);
  return wanted.fill(std::move(bitmap), size, kLog, [&](uint8_t* pixels) {
    // The output size is already divided by the sample size, while the edges are passed undivided.
    return decodeRegion2(&decoder, pixels, size.width, size.height, NALVO_PACK_PAIR(left, right),
                         NALVO_PACK_PAIR(top, bottom), &request);
  });
}

using Question = uint32_t (*)(const RegionDecoderHandle*);

// The use is held until the answer has been computed. A handle that is not live answers 0, which a
// caller cannot tell from a true 0.
jint ask(jlong handle, Question question) {
  const RegionDecoderUse decoder = liveDecoders().use(handle);
  return decoder ? static_cast<jint>(question(decoder.get())) : 0;
}

// Width and height of a platform decoder come from the Java object through platformSide; those of
// a library decoder come from the C function.
jint askSide(JNIEnv* env, jlong handle, Question side,
             jint (PlatformRegionDecoder::*platformSide)() const) {
  const RegionDecoderUse decoder = liveDecoders().use(handle);
  if (!decoder) return 0;
  return isPlatform(*decoder.get()) ? (PlatformRegionDecoder(env, decoder->handle).*platformSide)()
                                    : static_cast<jint>(side(decoder.get()));
}

}  // namespace

NALVO_EXPORT jlong GALLERY_REGION_NATIVE(nativeNewInstance)(JNIEnv* env, jobject, jstring path,
                                                            jobject options) {
  if (!path) return kLog.failPrinting(0, "error path : %s, ", "(null)");
  return open({env, path}, options);
}

NALVO_EXPORT jlong GALLERY_REGION_NATIVE(nativeNewInstanceByteArray)(JNIEnv* env, jobject,
                                                                     jbyteArray data, jint offset,
                                                                     jint length, jobject options) {
  return open({env, data, offset, length}, options);
}

NALVO_EXPORT jobject GALLERY_REGION_NATIVE(nativeDecodeRegion)(JNIEnv* env, jobject, jlong handle,
                                                               jobject rect, jobject optionObject) {
  // The use lasts until the function returns, so it covers the whole decode on either road.
  const RegionDecoderUse held = liveDecoders().use(handle);
  RegionDecoderHandle* decoder = held.get();
  if (!decoder || !rect || !optionObject) return nullptr;
  const JavaObject options(env, optionObject);
  if (!options.isInstanceOf(kPlatformOptionsClass)) {
    // The class test also fails when an exception is pending. Only a usable object of the wrong
    // class is logged; otherwise the exception is left to speak.
    return options ? kLog.failPrinting(nullptr, "Illegal option object") : nullptr;
  }
  const BitmapRequest wanted(options);
  if (!wanted.config) return nullptr;
  if (!isPlatform(*decoder)) return decodeInLibrary(*decoder, {env, rect}, wanted);
  return PlatformRegionDecoder(env, decoder->handle).decodeRegion(rect, optionObject).release();
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeGetWidth)(JNIEnv* env, jobject, jlong handle) {
  return askSide(env, handle, getWidth, &PlatformRegionDecoder::width);
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeGetHeight)(JNIEnv* env, jobject, jlong handle) {
  return askSide(env, handle, getHeight, &PlatformRegionDecoder::height);
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeGetCropOriginX)(JNIEnv*, jobject, jlong handle) {
  return ask(handle, getCropOriginX);
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeGetCropOriginY)(JNIEnv*, jobject, jlong handle) {
  return ask(handle, getCropOriginY);
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeGetCropSizeWidth)(JNIEnv*, jobject, jlong handle) {
  return ask(handle, getCropSizeWidth);
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeGetCropSizeHeight)(JNIEnv*, jobject, jlong handle) {
  return ask(handle, getCropSizeHeight);
}

NALVO_EXPORT jstring GALLERY_REGION_NATIVE(nativeGetMake)(JNIEnv* env, jobject, jlong handle) {
  // The text lives in the decoder.
  const RegionDecoderUse decoder = liveDecoders().use(handle);
  const char* make = decoder ? getExifMake(decoder.get()) : nullptr;
  // The slot's size bounds the search for the terminating zero, so a make that fills its slot is
  // still read within it.
  return make ? newString(env, textIn({make, sizeof(DngText)})).release() : nullptr;
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeRegionCancel)(JNIEnv*, jobject, jlong handle) {
  const RegionDecoderUse decoder = liveDecoders().use(handle);
  // A cancel may arrive after its decoder has gone; that gives 0, as does a platform decoder,
  // which is not cancelled here.
  return decoder && !isPlatform(*decoder.get()) ? decodeRegionCancel(decoder.get()) : 0;
}

NALVO_EXPORT jint GALLERY_REGION_NATIVE(nativeRecycle)(JNIEnv* env, jobject, jlong handle) {
  // A second recycle of the same handle finds no live decoder and returns 0, so nothing is freed
  // twice.
  RegionDecoderUse decoder = liveDecoders().use(handle);
  return decoder ? release(env, decoder) : 0;
}

}  // namespace nalvo::jni
