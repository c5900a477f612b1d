// The sizes of native buffers, and the natives that make and free them.
#include "bindings/jni/native_buffers.h"

#include <algorithm>

#include "bindings/jni/java_source.h"
#include "bindings/jni/natives.h"
#include "nalvo/utility.h"

namespace nalvo::jni {
namespace {

// Allocates and frees the heap blocks that Java holds as numbers. A block is sized by the larger
// of two counts, whole bytes a pixel and what the layout really takes, and comes back to free
// through recycleNativeBuffer. Both counts are checked before any memory is asked for.
constexpr int nominalPixelSize(ColorType type) {
  return type == ColorType::Rgb565 || isYuv420(type) ? 2 : 4;
}

Buffer<uint8_t> allocateLarger(CheckedSize first, CheckedSize second) {
  Buffer<uint8_t> block;
  const auto firstBytes = first.as<int32_t>(), secondBytes = second.as<int32_t>();
  // A count that doesn't fit 32 signed bits comes back empty: 32768 x 16384 pixels of 4 bytes make
  // 2^31, one too many.
  if (!firstBytes || !secondBytes || !block.allocateZeroed(std::max(*firstBytes, *secondBytes))) {
    return {};
  }
  return block;
}

}  // namespace

Buffer<uint8_t> allocateNativeImage(ColorType type, Size size) {
  if (size.empty()) return {};
  // For I420 at 1 x 1 the first count is 2, but three planes of one byte need 3, so the second
  // wins.
  return allocateLarger(CheckedSize(size.width) * size.height * nominalPixelSize(type),
                        imageByteCount(type, size.width, size.height));
}

NALVO_EXPORT int getBytePerPixel(const DecInfo* job) {
  return job ? nominalPixelSize(colorTypeOf(*job)) : 0;
}

// Callers ask for 2 bytes a pixel for 4:2:0 too, which needs more than that when a side is 1.
NALVO_EXPORT jlong FACTORY_NATIVE(createNativeBuffer)(JNIEnv*, jobject, jint width,
                                                      jint bytesPerPixel, jint height) {
  const Size size = sizeFromJava(width, height);
  if (size.empty() || bytesPerPixel < 1) return 0;
  Buffer<uint8_t> block = bytesPerPixel == nominalPixelSize(ColorType::I420)
                              ? allocateNativeImage(ColorType::I420, size)
                              : allocateLarger(CheckedSize(width) * height * bytesPerPixel, 0);
  return toJava(block.release());
}

NALVO_EXPORT void FACTORY_NATIVE(recycleNativeBuffer)(JNIEnv*, jobject, jlong buffer) {
  // free ignores null, so the 0 of a failed createNativeBuffer may be passed here.
  std::free(fromJava<void>(buffer));
}

}  // namespace nalvo::jni
