// The hook of the conformance test: compares two bitmaps and appends a line to the device's report.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "bindings/jni/java_pixels.h"
#include "bindings/jni/natives.h"
#include "bindings/jni/scoped.h"

namespace nalvo::jni {
namespace {

// Text is appended here by each run that gets as far as opening the report, so lines from earlier
// runs stay in place.
constexpr const char* kReportPath = "/sdcard/testresult/ConformanceTestResult.txt";
constexpr jint kDecodeComparison = 101;  // in place of a quality

// Over every byte, alpha included. Infinite for equal bytes.
double signalToNoise(const uint8_t* first, const uint8_t* second, jint count) {
  // One byte adds at most 255 * 255 = 65025, so a 32-bit sum could overflow after some 33,000
  // bytes; a double stays exact for every count a jint can hold.
  double squares = 0;
  for (jint index = 0; index < count; ++index) {
    const int difference = first[index] - second[index];
    squares += difference * difference;
  }
  // The root of the mean square is set against the full range of a byte: if every byte is off by
  // 51, this is 20 * log10(255 / 51), about 13.98 dB.
  return 20 * std::log10(255 / std::sqrt(squares / count));
}

}  // namespace

NALVO_EXPORT void FACTORY_NATIVE(CompareJPEG)(JNIEnv* env, jobject, jobject firstBitmap,
                                              jobject secondBitmap, jstring nameString,
                                              jint byteCount, jint quality, jlong speed,
                                              jlong firstValue, jlong secondValue,
                                              jint writesReport) {
  const PinnedText name(env, nameString);
  if (!name) return;
  const JavaPixels first(
      env, ofBitmap(firstBitmap), kDecoderLog,
      {"DecodeJPEGFromFile : AndroidBitmap_lockPixels(), pixels1 failed ! error=%d"});
  if (!first) return;
  const JavaPixels second(
      env, ofBitmap(secondBitmap), kDecoderLog,
      {"DecodeJPEGFromFile : AndroidBitmap_lockPixels(), pixels2 failed ! error=%d"});
  // signalToNoise has no bounds check of its own, so both bitmaps must hold byteCount bytes before
  // it runs.
  if (!first.holds(byteCount) || !second.holds(byteCount) || writesReport != 1) return;

  const FilePtr report(NALVODRUV_OsFopen(platform::systemFile(kReportPath).data(), "a"));
  if (!report) return kDecoderLog.print("resWriter Error!");
  const double psnr = signalToNoise(first.data(), second.data(), byteCount);
  // The two long values change meaning with the kind of line: a decode prints firstValue as a time
  // in milliseconds and leaves secondValue out, while an encode prints both as file sizes.
  if (quality == kDecodeComparison) {
    std::fprintf(report.get(),
                 "%s\tDecode Speed : %" PRId64 "ms\tSKIA Speed : %" PRId64 "ms\tPSNR : %lf\n",
                 name.get(), speed, firstValue, psnr);
  } else {
    std::fprintf(report.get(),
                 "%s\tEncode Speed : %" PRId64
                 " ms\tEncode Quality : %d\t"
                 "Origin File Size : %" PRId64
                 " Bytes\t"
                 "Encode File Size : %" PRId64 " Bytes\tPSNR : %lf\n",
                 name.get(), speed, quality, firstValue, secondValue, psnr);
  }
}

}  // namespace nalvo::jni
