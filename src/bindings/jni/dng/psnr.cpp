// The DNG class's measure of how alike two pictures are.
#include <cmath>

#include "bindings/jni/java_pixels.h"
#include "bindings/jni/java_source.h"
#include "bindings/jni/natives.h"

namespace nalvo::jni {

// In decibels over red, green and blue; 0 on failure.
NALVO_EXPORT jfloat DNG_NATIVE(Psnr)(JNIEnv* env, jobject, jobject firstBitmap,
                                     jobject secondBitmap, jint width, jint height) {
  // Stands for two equal pictures, where the formula would divide by zero.
  constexpr jfloat kIdentical = 100;
  constexpr size_t kColors = 3, kPixelSize = 4;
  const Size size = sizeFromJava(width, height);
  const JavaPixels first(env, ofBitmap(firstBitmap)), second(env, ofBitmap(secondBitmap));
  if (!first.holds(ColorType::Rgba8888, size) || !second.holds(ColorType::Rgba8888, size)) return 0;

  const size_t count = size.area();
  uint64_t squares = 0;
  // Steps by byte offset, four at a time, and the inner loop stops after three, so alpha does not
  // count.
  for (size_t pixel = 0; pixel < count * kPixelSize; pixel += kPixelSize) {
    for (size_t color = pixel; color < pixel + kColors; ++color) {
      const int difference = first.data()[color] - second.data()[color];
      squares += difference * difference;
    }
  }
  if (squares == 0) return kIdentical;
  // If every color differs by 1, the mean is 1 and the result is about 48.13. If every color
  // differs by 255, the result is 0, the same as for a failure.
  const double meanSquare = static_cast<double>(squares) / static_cast<double>(count * kColors);
  return static_cast<jfloat>(10 * std::log10(255.0 * 255.0 / meanSquare));
}

}  // namespace nalvo::jni
