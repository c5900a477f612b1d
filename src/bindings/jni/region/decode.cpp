// The decodes of the library's region decoder class. They differ in the image (JPEG or PNG), in the
// output, and in whether the rectangle may overhang the image, as it may in the "Ex" forms.
#include "bindings/jni/region/decode.h"

#include <algorithm>

#include "bindings/api/region_clip.h"
#include "bindings/jni/job_handles.h"
#include "bindings/jni/native_buffers.h"
#include "bindings/jni/platform_road.h"
#include "bindings/jni/region/handles.h"
#include "nalvo/utility.h"

namespace nalvo::jni {
namespace {

// Decodes one rectangle of an open image into a bitmap, a direct buffer or a new native block. The
// natives pack their arguments into a Region; the decode they share then holds the handle, so that
// the job or index stays alive while pixels are written, and checks its arguments before decoding.
// Handles of platform delegates are served only where a new bitmap is returned. Result codes
// differ by road: clipping decodes give 1 for success, the plain PNG decode gives 0, and -1 is a
// refusal or a lack of memory.
constexpr jint kRefused = -1;
constexpr AccessMessages kAccess{
    "AndroidBitamp_lockPixels() failed ! error = %d\n",
    "nativeDoDecodeRegionToBuffer : GetDirectBufferAddress() failed ! error=%d"};

enum class Overhang { Refused, Clipped };

// A JPEG's rectangle counts pixels of the sampled image, and a PNG's those of the full one.
struct Region {
  // The order of the fields matters: the natives fill them by position, and the decodes unpack
  // them by position.
  jint x, y, width, height;
  jint config;
  jint sampleSize;

  Size size() const { return sizeFromJava(width, height); }
  uint64_t packedOrigin() const { return NALVO_PACK_PAIR(x, y); }
  uint64_t packedSize() const { return NALVO_PACK_PAIR(width, height); }

  // The other YUV layouts of the clipping forms take as many bytes as I420.
  ColorType colorType() const {
    // A config that is neither RGBA8888 nor RGB565 counts as I420 here, while decodePngToBitmap
    // takes it for RGBA8888.
    if (config == NALVO_REGION_RGBA8888) return ColorType::Rgba8888;
    return config == NALVO_REGION_RGB565 ? ColorType::Rgb565 : ColorType::I420;
  }

  bool suits(Size bounds, Overhang overhang) const {
    if (sampleSize < 1 || size().empty()) return false;
    // Clipped leaves the overhang to the clipping decode. Otherwise the far edges are summed in 64
    // bits: x = 2147483600 with width 100 would wrap to a negative number in 32 and seem to fit.
    // Touching the edge is allowed, so in an image 500 wide, x = 400 takes a width of 100 but not
    // 101.
    return overhang == Overhang::Clipped ||
           (x >= 0 && y >= 0 && int64_t{x} + width <= bounds.width &&
            int64_t{y} + height <= bounds.height);
  }
};

// An image 1001 pixels wide at sample size 2 is 500 wide here, so a JPEG rectangle may not reach a
// partial last column.
Size scaledSize(const DecInfo& job, const Region& region) {
  return api::sampledRoundingDown(imageSizeOf(job), region.sampleSize);
}

bool canDecode(const DecInfo* job, const Region& region, Overhang overhang) {
  return job && region.suits(scaledSize(*job, region), overhang);
}

// Leaves the rectangle, sample size and color type on the job, where they stay after the call. A
// band decoder goes on writing its earlier color type, which is why that is noted apart from the
// job.
void aimAt(DecInfo& job, const Region& region) {
  job.region = {1, static_cast<uint32_t>(region.x), static_cast<uint32_t>(region.y),
                region.size().width, region.size().height};
  job.sampleSize = region.sampleSize;
  job.colorType = static_cast<uint32_t>(region.colorType());
}

// Checks nothing itself on the unclipped road: the caller must hold the job, have passed
// canDecode, and bring a target large enough for the region.
jint decodeJpeg(DecInfo& job, void* pixels, const Region& region, Overhang overhang) {
  const auto [x, y, width, height, config, sampleSize] = region;
  if (overhang == Overhang::Clipped) {
    return DoDecodeRegionEx(pixels, &job, x, y, width, height, config, sampleSize);
  }
  aimAt(job, region);
  // The size of the whole sampled image, not of the rectangle, which is passed separately.
  const Size scaled = scaledSize(job, region);
  return NALVODRUV_DecodeRegion(&job, pixels, scaled.width, scaled.height, region.packedOrigin(),
                                region.packedSize(), sampleSize);
}

jint decodeJpegToBitmap(JNIEnv* env, jobject bitmap, jlong handle, const Region& region,
                        Overhang overhang) {
  // Held until the function returns, so a thread that ends the handle can't free the job during
  // the decode. A handle that isn't live gives a null job, which canDecode refuses.
  const JobUse job = useJpegJob(handle);
  if (!bitmap || !canDecode(job.get(), region, overhang)) return kRefused;
  const JavaPixels pixels(env, ofBitmap(bitmap), kDecoderLog, kAccess);
  // The rectangle already counts sampled pixels, so the bitmap needs exactly its size, with no
  // division. The job's settings are touched only after this check.
  if (!pixels.holds(region.colorType(), region.size())) return kRefused;
  return decodeJpeg(*job.get(), pixels.data(), region, overhang);
}

// Without clipping, success is 0.
jint decodePngToBitmap(JNIEnv* env, jobject bitmap, jlong handle, const Region& region,
                       Overhang overhang) {
  const auto [x, y, width, height, config, sampleSize] = region;
  // PNG indexes have a table of their own, so a JPEG's handle finds nothing here.
  const PngIndexUse held = usePngIndex(handle);
  TileIndexHandle* index = held.get();
  if (!bitmap || !index || !region.suits({index->width, index->height}, overhang)) return kRefused;
  const JavaPixels pixels(env, ofBitmap(bitmap), kDecoderLog, kAccess);
  const ColorType type = config == NALVO_REGION_RGB565 ? ColorType::Rgb565 : ColorType::Rgba8888;
  // Here the rectangle counts full pixels, so the bitmap must hold the sampled size: 400 x 300 at
  // sample size 2 needs 200 x 150. The suits call above has already ruled out a sample size below
  // 1.
  if (!pixels.holds(type, api::sampledRoundingDown(region.size(), sampleSize))) return kRefused;

  if (overhang == Overhang::Clipped) {
    return DoDecodeRegionPNGEx(pixels.data(), index, x, y, width, height, config, sampleSize);
  }
  const bool decoded = onDecodeNPNGSubset(index, pixels.data(), region.packedOrigin(),
                                          region.packedSize(), sampleSize);
  return decoded ? 0 : kRefused;
}

// Turns the sampled rectangle back into full pixels, which the platform's decoder expects. With x
// = 100, width = 50 and sample size 4, the left edge is 400 and the right edge (100 + 50) * 4 =
// 600.
jobject decodeByDelegate(JNIEnv* env, void* decoder, const Region& region,
                         const PixelFormat& format) {
  if (region.sampleSize < 1) return nullptr;
  // Multiplies in 64 bits and then clamps, so a far edge stops at the limit instead of wrapping:
  // 600,000,000 at sample size 4 becomes 2,147,483,647, not a negative number.
  const auto edge = [&](int64_t sampled) {
    return static_cast<jint>(
        std::clamp<int64_t>(sampled * region.sampleSize, INT32_MIN, INT32_MAX));
  };
  const Local<> rect = JavaClass(env, "android/graphics/Rect")
                           .construct("(IIII)V", edge(region.x), edge(region.y),
                                      edge(int64_t{region.x} + region.width),
                                      edge(int64_t{region.y} + region.height));
  const Local<> options =
      newPlatformOptions(env, format, region.sampleSize, /*premultiplied=*/true);
  Local<> bitmap = PlatformRegionDecoder(env, decoder).decodeRegion(rect.get(), options.get());
  setPremultiplied(env, bitmap.get(), true);
  return bitmap.release();
}

jobject decodeToNewBitmap(JNIEnv* env, jlong handle, const Region& region, Overhang overhang) {
  const PixelFormat* format = formatOf(region.colorType());
  if (!format) return nullptr;
  // Asked before the job table, because a delegate isn't in that one and useJpegJob would find
  // nothing.
  if (const DelegateUse delegate = useDelegate(handle)) {
    return decodeByDelegate(env, platformDecoderOf(delegate), region, *format);
  }
  // Spares a bitmap for a rectangle that would be refused. The job is held only for this
  // statement, so decodeJpegToBitmap looks the handle up and checks again; if the job has ended in
  // between, it refuses and the new bitmap isn't kept.
  if (!canDecode(useJpegJob(handle).get(), region, overhang)) return nullptr;
  Local<> bitmap = newBitmap(env, region.size(), *format);
  // Only 1 counts as success. A bitmap that couldn't be made is null, which the decode refuses
  // with -1.
  const bool decoded = decodeJpegToBitmap(env, bitmap.get(), handle, region, overhang) == 1;
  return keepOrRecycle(env, std::move(bitmap), decoded);
}

// Returns a new block and leaves `rgba` to the caller. The result is empty when there is no memory
// for the planes.
Buffer<uint8_t> convertToI420(const Buffer<uint8_t>& rgba, Size size) {
  Buffer<uint8_t> planes;
  if (planes.allocate(imageByteCount(ColorType::I420, size.width, size.height))) {
    argb88882Yuv420p(planes.data(), rgba.data(), size.width, size.height);
  }
  return planes;
}

// Puts the address of a new block in the first element of the array and returns 1. On any other
// result the element stays as it was and the block is freed here. After success the block belongs
// to Java, which gives it back through recycleNativeBuffer.
jint decodeToNativeBuffer(JNIEnv* env, const char* function, jlongArray bufferArray, jlong handle,
                          const Region& region, bool convertsToI420) {
  const JobUse held = useJpegJob(handle);
  DecInfo* job = held.get();
  if (!bufferArray || !job) return 0;
  const PinnedLongs buffers(env, bufferArray);
  if (!buffers.holds(1)) {
    return kDecoderLog.failPrinting(0, "%s : nativeHandleArray is wrong !", function);
  }
  Buffer<uint8_t> block = allocateNativeImage(region.colorType(), region.size());
  if (!block) return 0;

  const jint result = decodeJpeg(*job, block.data(), region, Overhang::Clipped);
  if (result != 1) return result;
  // Both blocks exist until the assignment frees the RGBA one: a region of 1000 x 1000 needs
  // 4,000,000 and 1,500,000 bytes at once.
  if (convertsToI420) block = convertToI420(block, region.size());
  if (!block) return 0;
  buffers[0] = toJava(block.release());
  return 1;
}

int resultCode(api::ClipResult result) {
  // Gives -1 for a lack of memory, 1 for Decoded, and 0 for any other outcome, through the
  // comparison's bool.
  return result == api::ClipResult::NoMemory ? kRefused : result == api::ClipResult::Decoded;
}

}  // namespace

// Takes a bare pointer and looks up no handle, so the caller must keep the job alive for the whole
// call.
int DoDecodeRegionEx(void* pixels, DecInfo* job, int32_t x, int32_t y, int32_t width,
                     int32_t height, uint32_t config, int32_t sampleSize) {
  if (!job) return kRefused;
  return resultCode(
      api::decodeClippedJpeg(*job, pixels, {x, y, width, height}, config, sampleSize));
}

int DoDecodeRegionPNGEx(void* pixels, TileIndexHandle* index, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t config, int32_t sampleSize) {
  if (!index) return kRefused;
  return resultCode(
      api::decodeClippedPng(*index, pixels, {x, y, width, height}, config, sampleSize));
}

NALVO_EXPORT jint REGION_NATIVE(nativeDoDecodeRegion)(JNIEnv* env, jobject, jobject bitmap,
                                                      jlong handle, jint x, jint y, jint width,
                                                      jint height, jint config, jint sampleSize) {
  return decodeJpegToBitmap(env, bitmap, handle, {x, y, width, height, config, sampleSize},
                            Overhang::Refused);
}

NALVO_EXPORT jint REGION_NATIVE(nativeDoDecodeRegionEx)(JNIEnv* env, jobject, jobject bitmap,
                                                        jlong handle, jint x, jint y, jint width,
                                                        jint height, jint config, jint sampleSize) {
  return decodeJpegToBitmap(env, bitmap, handle, {x, y, width, height, config, sampleSize},
                            Overhang::Clipped);
}

NALVO_EXPORT jobject REGION_NATIVE(nativeDoDecodeRegion2)(JNIEnv* env, jobject, jlong handle,
                                                          jint x, jint y, jint width, jint height,
                                                          jint config, jint sampleSize) {
  return decodeToNewBitmap(env, handle, {x, y, width, height, config, sampleSize},
                           Overhang::Refused);
}

NALVO_EXPORT jobject REGION_NATIVE(nativeDoDecodeRegionEx2)(JNIEnv* env, jobject, jlong handle,
                                                            jint x, jint y, jint width, jint height,
                                                            jint config, jint sampleSize) {
  return decodeToNewBitmap(env, handle, {x, y, width, height, config, sampleSize},
                           Overhang::Clipped);
}

NALVO_EXPORT jlong REGION_NATIVE(nativeDoDecodeRegionToBuffer)(JNIEnv* env, jobject, jobject buffer,
                                                               jlong handle, jint x, jint y,
                                                               jint width, jint height, jint config,
                                                               jint sampleSize) {
  const Region region{x, y, width, height, config, sampleSize};
  const JobUse held = useJpegJob(handle);
  DecInfo* job = held.get();
  // Refusals give 0 here, not the -1 of the bitmap forms.
  if (!buffer || !canDecode(job, region, Overhang::Refused)) return 0;
  const JavaPixels pixels(env, ofBuffer(buffer), kDecoderLog, kAccess);
  if (!pixels.holds(region.colorType(), region.size())) return 0;
  // Done after the buffer has been checked, so a refused call leaves the job's settings alone. The
  // decode below gets only the whole sampled size and finds the rectangle on the job.
  aimAt(*job, region);
  const Size scaled = scaledSize(*job, region);
  return NALVODRUV_DecodeJPEG(job, pixels.data(), scaled.width, scaled.height);
}

NALVO_EXPORT jint REGION_NATIVE(nativeDoDecodeRegionExToNativeBuffer)(
    JNIEnv* env, jobject, jlongArray buffers, jlong handle, jint x, jint y, jint width, jint height,
    jint config, jint sampleSize) {
  return decodeToNativeBuffer(env, "nativeDoDecodeRegionExToNativeBuffer", buffers, handle,
                              {x, y, width, height, config, sampleSize}, /*convertsToI420=*/false);
}

NALVO_EXPORT jint REGION_NATIVE(nativeDoDecodeRegionToNativeBuffer)(
    JNIEnv* env, jobject, jlongArray buffers, jlong handle, jint x, jint y, jint width, jint height,
    jint wantsYuv, jint sampleSize) {
  // Decodes to RGBA8888 whatever is wanted, since `wantsYuv` only adds a conversion afterwards.
  return decodeToNativeBuffer(env, "nativeDoDecodeRegionToNativeBuffer", buffers, handle,
                              {x, y, width, height, NALVO_REGION_RGBA8888, sampleSize},
                              wantsYuv != 0);
}

NALVO_EXPORT jint REGION_NATIVE(nativeDoDecodeRegionPNG)(JNIEnv* env, jobject, jobject bitmap,
                                                         jlong handle, jint x, jint y, jint width,
                                                         jint height, jint /*config*/,
                                                         jint sampleSize) {
  // The config from Java is ignored, so the bitmap must be able to hold RGBA8888.
  return decodePngToBitmap(env, bitmap, handle,
                           {x, y, width, height, NALVO_REGION_RGBA8888, sampleSize},
                           Overhang::Refused);
}

NALVO_EXPORT jint REGION_NATIVE(nativeDoDecodeRegionPNGEx)(JNIEnv* env, jobject, jobject bitmap,
                                                           jlong handle, jint x, jint y, jint width,
                                                           jint height, jint config,
                                                           jint sampleSize) {
  return decodePngToBitmap(env, bitmap, handle, {x, y, width, height, config, sampleSize},
                           Overhang::Clipped);
}

}  // namespace nalvo::jni
