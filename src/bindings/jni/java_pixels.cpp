// Locking a bitmap, or finding the memory of a direct buffer.
#include "bindings/jni/java_pixels.h"

#include <algorithm>

namespace nalvo::jni {

// Finds the address and byte capacity of a bitmap or direct buffer. A bitmap is locked here and
// unlocked by the destructor, which acts only when locked_ was set after a successful lock.
JavaPixels::JavaPixels(JNIEnv* env, Surface surface) : env_(env) {
  if (env->ExceptionCheck()) return;
  if (!surface.isBitmap()) {
    if (!surface.object) return;
    data_ = env->GetDirectBufferAddress(surface.object);
    // JNI reports -1 for an unknown capacity, which would become a huge size_t.
    capacity_ = std::max<jlong>(env->GetDirectBufferCapacity(surface.object), 0);
    return;
  }
  error_ = platform::lockBitmapPixels(env, surface.object, data_);
  if (error_ != platform::kBitmapOk) {
    data_ = nullptr;
    return;
  }
  locked_ = surface.object;
  // If this fails, capacity stays 0 and holds() refuses any non-empty image.
  if (platform::getBitmapInfo(env, locked_, info_) == platform::kBitmapOk) {
    capacity_ = size_t{info_.stride} * info_.height;
  }
}

JavaPixels::JavaPixels(JNIEnv* env, Surface surface, const Logger& log,
                       const AccessMessages& messages)
    : JavaPixels(env, surface) {
  if (!data_) log.print(surface.isBitmap() ? messages.lock : messages.address, error_);
}

JavaPixels::~JavaPixels() {
  if (locked_) platform::unlockBitmapPixels(env_, locked_);
}

}  // namespace nalvo::jni
