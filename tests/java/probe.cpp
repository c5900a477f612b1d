// The natives of com.nalvosoft.tests.Probe: what Java tests need to see of the C side.
#include <dlfcn.h>
#include <jni.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "bindings/jni/dng/metadata.h"
#include "core/export.h"
#include "core/image_types.h"
#include "nalvo/gallery.h"
#include "nalvo/jpeg_decode.h"
#include "support/log_capture.h"

// Java tests reach native decoders, logs and heap figures through these functions, which copy byte
// arrays in, make the call and copy the result into a new array. The helpers in the first unnamed
// namespace do the copying and sizing. Replacement of files during opens is controlled through
// symbols looked up at run time, so this library also loads where they are absent. The sanitizer
// function is weak for the same reason: its address is null unless a sanitizer runtime supplies
// it, and heapInUse tests that before calling.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace {

// The array must not be null, as its length is read first. An empty array gives an empty vector.
std::vector<uint8_t> contentsOf(JNIEnv* env, jbyteArray array) {
  std::vector<uint8_t> bytes(env->GetArrayLength(array));
  env->GetByteArrayRegion(array, 0, bytes.size(), reinterpret_cast<jbyte*>(bytes.data()));
  return bytes;
}

// The bytes are copied, so the caller may free or reuse its buffer as soon as this returns.
jbyteArray newArray(JNIEnv* env, const void* bytes, size_t count) {
  jbyteArray array = env->NewByteArray(count);
  env->SetByteArrayRegion(array, 0, count, static_cast<const jbyte*>(bytes));
  return array;
}

// decodeJpeg sizes its buffer with this before decoding, whereas decode uses it afterwards to
// learn how much to copy.
size_t byteCount(jint colorType, jint width, jint height) {
  return nalvo::imageByteCount(static_cast<nalvo::ColorType>(colorType), width, height)
      .as()
      .value();
}

}  // namespace

NALVO_EXPORT jstring Java_com_nalvosoft_tests_Probe_takeLog(JNIEnv* env, jclass) {
  // Created by the first call and kept for later ones, so successive calls take from the same
  // capture.
  static nalvo::test::LogCapture capture;
  std::string text;
  // Lines "a" and "b" become "a\nb\n". With nothing captured, Java gets an empty string, not null.
  for (const std::string& line : capture.take()) text += line + "\n";
  return env->NewStringUTF(text.c_str());
}

// The caller must know that `count` bytes are readable at the address; nothing here can check it.
NALVO_EXPORT jbyteArray Java_com_nalvosoft_tests_Probe_bytesAt(JNIEnv* env, jclass, jlong address,
                                                               jint count) {
  return newArray(env, reinterpret_cast<const void*>(address), count);
}

NALVO_EXPORT jbyteArray Java_com_nalvosoft_tests_Probe_decodeJpeg(JNIEnv* env, jclass,
                                                                  jbyteArray jpeg, jint colorType,
                                                                  jint width, jint height) {
  const std::vector<uint8_t> file = contentsOf(env, jpeg);
  std::vector<uint8_t> pixels(byteCount(colorType, width, height));
  // The job is given pointers into `file`, which therefore has to outlive it. The result is kept
  // in `decoded` so that the job is destroyed on success and failure alike.
  DecInfo* job = NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, file.data(), file.size(), colorType, 0);
  const bool decoded = NALVODRUV_DecodeJPEG(job, pixels.data(), width, height);
  NALVODRUV_DestroyDecInfo(job);
  return decoded ? newArray(env, pixels.data(), pixels.size()) : nullptr;
}

NALVO_EXPORT jbyteArray Java_com_nalvosoft_tests_Probe_decode(JNIEnv* env, jclass, jbyteArray image,
                                                              jint colorType, jint sampleSize) {
  const std::vector<uint8_t> file = contentsOf(env, image);
  // Zeroed first, with only the colour type and sample size set. The width and height used below
  // are those that the decoder writes into it.
  DecodeRequest request{};
  request.colorType = colorType;
  request.sampleSize = sampleSize;
  uint8_t* pixels = decodeByteArray(file.data(), file.size(), &request);
  if (!pixels) return nullptr;
  // Divides and rounds to the nearest whole number, halves upwards. A side of 203 at sample size 2
  // gives (406 + 2) / 4 = 102, and at 8 it gives (406 + 8) / 16 = 25.
  const auto sampled = [&](jint side) { return (2 * side + sampleSize) / (2 * sampleSize); };
  jbyteArray array =
      newArray(env, pixels, byteCount(colorType, sampled(request.width), sampled(request.height)));
  std::free(pixels);
  return array;
}

NALVO_EXPORT jboolean Java_com_nalvosoft_tests_Probe_copyExif(JNIEnv* env, jclass, jbyteArray bytes,
                                                              jobject exif) {
  CPNalvoDngExif record{};
  // The bytes are laid over the C record as they are, so Java must send exactly its size and
  // layout. Another length returns false and leaves the Java object untouched.
  if (env->GetArrayLength(bytes) != sizeof record) return false;
  env->GetByteArrayRegion(bytes, 0, sizeof record, reinterpret_cast<jbyte*>(&record));
  nalvo::jni::copyExifInfo(env, nullptr, exif, &record);
  return true;
}

NALVO_EXPORT jlong Java_com_nalvosoft_tests_Probe_heapInUse(JNIEnv*, jclass) {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks that malloc maps separately are not in uordblks, so hblkhd has to be added or big
  // pixel buffers would go unseen.
  return heap.uordblks + heap.hblkhd;
}

// Through the library that the tests' JVM preloads (replacing_opens.cpp). False without it.
NALVO_EXPORT jboolean Java_com_nalvosoft_tests_Probe_replaceAfterOpens(JNIEnv* env, jclass,
                                                                       jstring path,
                                                                       jbyteArray replacement) {
  using Arm = void (*)(const char*, const void*, size_t);
  const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "nalvoTestReplaceAfterOpens"));
  if (!arm) return false;
  // A null path disarms, and `replacement` is not looked at, so it may be null too.
  if (!path) {
    arm(nullptr, nullptr, 0);
    return true;
  }
  const std::vector<uint8_t> bytes = contentsOf(env, replacement);
  const char* name = env->GetStringUTFChars(path, nullptr);
  // The hook copies both the name and the bytes while it is armed, so they can be released
  // straight afterwards.
  arm(name, bytes.data(), bytes.size());
  env->ReleaseStringUTFChars(path, name);
  return true;
}

namespace {

// A count that the preloaded library keeps, or -1 without it.
jint countOfReplacing(const char* name) {
  using Count = int (*)();
  // Both names looked up here take no arguments and return int, which the cast relies on.
  const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, name));
  return count ? count() : -1;
}

}  // namespace

// Here -1 has a second cause besides a missing library: a replacement that could not be written or
// renamed.
NALVO_EXPORT jint Java_com_nalvosoft_tests_Probe_opensOfReplaced(JNIEnv*, jclass) {
  return countOfReplacing("nalvoTestOpensOfReplaced");
}

NALVO_EXPORT jint Java_com_nalvosoft_tests_Probe_inheritableOpensOfReplaced(JNIEnv*, jclass) {
  return countOfReplacing("nalvoTestInheritableOpensOfReplaced");
}
