// Decoding the whole JPEG of a decode handle, which ends the handle.
#include <algorithm>

#include "bindings/jni/factory/mid_point_array.h"
#include "bindings/jni/factory/strategy.h"
#include "bindings/jni/java_pixels.h"
#include "bindings/jni/java_source.h"
#include "bindings/jni/job_handles.h"
#include "bindings/jni/native_buffers.h"

namespace nalvo::jni {
namespace {

// Each native fixes one of these rules when it builds a WholeDecode, and isParallel turns the rule
// into a choice of decoder.
enum class Threads { Always, UnlessStronglyReduced, BySampledSides, BySampledArea };

struct WholeDecode {
  Size size;
  jint sampleSize;
  Threads threads;

  // A sample size below 1 settles for one thread at once, so neither sampledRoundingDown nor the
  // division below ever gets a zero or negative divisor.
  bool isParallel(Size image) const {
    if (sampleSize < 1) return false;
    const Size sampled = api::sampledRoundingDown(image, sampleSize);
    switch (threads) {
      case Threads::UnlessStronglyReduced:
        // The comparison is strict. From 4000x3000, an output of 500x375 gives 187,500 * 64 =
        // 12,000,000, which is not above the image's 12,000,000, so one thread decodes it;
        // 1000x750 goes to several.
        return isMildReduction(image, size);
      case Threads::BySampledSides:
        // A 4096x3072 image at sample size 4 gives 1024x768 = 786,432 pixels, enough for threads.
        // At 8 it stays on one thread however large it is, because repaysThreads stops at 7.
        return repaysThreads(sampled.area(), sampleSize);
      case Threads::BySampledArea:
        // The height is divided after the multiplication, so its remainder still counts. For
        // 3080x1023 at 4 this gives 770 * 1023 / 4 = 196,927, which reaches the 196,608 needed,
        // while 770 * 255 = 196,350 would not. The 64-bit operand keeps the product from wrapping.
        return repaysThreads(uint64_t{sampled.width} * image.height / sampleSize, sampleSize);
      default:
        return true;
    }
  }

  bool run(DecInfo& job, void* pixels) const {
    job.region = {};  // A region decoder's handle remembers its last rectangle.
    // The single-threaded decoder is not given the sample size; the output's width and height are
    // all it has to tell the reduction from.
    return isParallel(imageSizeOf(job))
               ? NALVODRUV_PDecodeJPEG(&job, pixels, size.width, size.height, sampleSize)
               : NALVODRUV_DecodeJPEG(&job, pixels, size.width, size.height);
  }

  bool run(JNIEnv* env, DecInfo& job, Surface out) const {
    // A cancel of the handle that comes while the pixels are being locked stops the decode too.
    const JobCall call(job);
    const JavaPixels pixels(env, out, kDecoderLog, kDecodeAccess);
    // The size check has to come first: the decoder gets a bare pointer and the dimensions, so
    // nothing after this point compares them with the memory behind it.
    return pixels.holds(colorTypeOf(job), size) && run(job, pixels.data());
  }
};

jint decodeToSurface(JNIEnv* env, jlong handle, Surface out, const WholeDecode& decode) {
  // This return comes before EndingJob exists, so a null output leaves the handle alive and Java
  // still has to end it.
  if (!out.object) return 0;
  const EndingJob job(env, handle);
  return job.isJpeg() && decode.run(env, *job, out);
}

}  // namespace

NALVO_EXPORT jint FACTORY_NATIVE(nativeDecodeJPEG)(JNIEnv* env, jobject, jlong handle,
                                                   jobject bitmap, jint width, jint height,
                                                   jint sampleSize) {
  return decodeToSurface(env, handle, ofBitmap(bitmap),
                         {sizeFromJava(width, height), sampleSize, Threads::Always});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGThumbnail)(JNIEnv* env, jobject, jlong handle,
                                                      jobject bitmap, jint width, jint height,
                                                      jint sampleSize) {
  return decodeToSurface(env, handle, ofBitmap(bitmap),
                         {sizeFromJava(width, height), sampleSize, Threads::UnlessStronglyReduced});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFile)(JNIEnv* env, jobject, jlong handle,
                                                     jobject bitmap, jint width, jint height,
                                                     jint sampleSize) {
  return decodeToSurface(env, handle, ofBitmap(bitmap),
                         {sizeFromJava(width, height), sampleSize, Threads::BySampledSides});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGThumbnailToBuffer)(JNIEnv* env, jobject, jlong handle,
                                                              jobject buffer, jint width,
                                                              jint height, jint sampleSize) {
  return decodeToSurface(env, handle, ofBuffer(buffer),
                         {sizeFromJava(width, height), sampleSize, Threads::BySampledSides});
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGThumbnailToNativeBuffer)(JNIEnv* env, jobject,
                                                                    jlong handle,
                                                                    jlongArray bufferArray,
                                                                    jint width, jint height,
                                                                    jint sampleSize) {
  if (handle == 0 || !bufferArray) return 0;
  const PinnedLongs buffers(env, bufferArray);
  // The array needs room for one address. This too is checked before EndingJob, so a call refused
  // here does not end the handle.
  if (!buffers.holds(1)) {
    return kDecoderLog.failPrinting(
        0,
        "DecodeJPEGFromFileIter4BDXToNativeBufferArrayForMidpoint : nativeHandleArray is wrong !");
  }
  const EndingJob job(env, handle);
  if (!job.isJpeg()) return 0;

  // The overload of run that takes bare pixels opens no JobCall, so this one covers both the
  // allocation and the decode.
  const JobCall call(*job);
  const WholeDecode decode{sizeFromJava(width, height), sampleSize, Threads::BySampledArea};
  Buffer<uint8_t> block = allocateNativeImage(colorTypeOf(*job), decode.size);
  if (!block) {
    return kDecoderLog.failPrinting(0, "DecodeJPEGThumbnailToNativeBuffer : Out of memory.");
  }
  // In NV12 the chroma follows one byte of luma per pixel: at 640x480 the fill starts at byte
  // 307,200 and runs to the end. It must come before the decode, which would otherwise have its
  // chroma overwritten.
  if (colorTypeOf(*job) == ColorType::Nv12) {
    std::fill(block.begin() + decode.size.area(), block.end(), kNeutralChroma);
  }
  // On failure `block` still owns the pixels and frees them on return, and the Java array is not
  // written.
  if (!decode.run(*job, block.data())) return 0;
  // Ownership passes to Java here; from now on nothing on this side frees the pixels.
  buffers[0] = toJava(block.release());
  return 1;
}

NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGGetMidpoint)(JNIEnv* env, jobject, jlong handle,
                                                        jobject bitmap, jbyteArray midPoints,
                                                        jint count, jint width, jint height,
                                                        jint sampleSize) {
  if (!bitmap) return 0;
  const EndingJob job(env, handle);
  const PinnedBytes array(env, midPoints);
  if (!job.isJpeg()) return 0;
  const JobCall call(*job);
  // The request must precede the decode, since it empties the slots and sets how many mid-points
  // to save. Without an array the job's slots are left alone and the decode runs as usual.
  if (midPoints && !requestMidPoints(*job, array, count)) return 0;
  const WholeDecode decode{sizeFromJava(width, height), sampleSize, Threads::UnlessStronglyReduced};
  if (!decode.run(env, *job, ofBitmap(bitmap))) return 0;
  // The slots belong to the job, so they are copied out while `job` is still in scope; its
  // destructor ends the handle.
  if (midPoints) storeMidPoints(*job, array, count);
  return 1;
}

}  // namespace nalvo::jni
