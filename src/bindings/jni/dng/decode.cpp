// The size queries and decodes of the DNG class, whole or by region, and their cancel.
//
// The option object's `handle` names a region decoder from its parse until it is finalized, and the
// record of a whole-image decode while that runs.
#include <algorithm>

#include "bindings/jni/java_pixels.h"
#include "bindings/jni/java_source.h"
#include "bindings/jni/natives.h"
#include "core/atomic.h"
#include "core/live_handles.h"
#include "dng/front/instance.h"
#include "dng/pipeline/stage_context.h"
#include "nalvo/dng.h"

namespace nalvo::jni {
namespace {

constexpr const char* kHandleField = "handle";

// Each with the copy of the file that it was opened on, since an array is pinned for one call only.
// A decode holds both until it returns.
constinit LiveHandles<void, Buffer<uint8_t>> regionDecoders;
// The records are locals of decode(), so each is listed only while decodeWhole runs and has to be
// ended before that stack frame goes away.
constinit LiveHandles<decInfo> runningDecodes;

// Pairs a Java field name with the member that holds its value, so that one table can serve both
// writeFields and readFields.
template <typename Value>
struct IntField {
  const char* name;
  Value decInfo::*member;
};

// Written by a size query and read back by a decode.
constexpr IntField<uint32_t> kImageFields[] = {
    {"width", &decInfo::width},
    {"height", &decInfo::height},
    {"FileBlackLevelRepeatRows", &decInfo::FileBlackLevelRepeatRows},
    {"FileBlackLevelRepeatCols", &decInfo::FileBlackLevelRepeatCols},
    {"SamplesPerPixel", &decInfo::SamplesPerPixel}};
// These travel one way: parse writes them and decode does not read them back.
constexpr IntField<int32_t> kCropFields[] = {{"mCropOriginX", &decInfo::mCropOriginX},
                                             {"mCropOriginY", &decInfo::mCropOriginY},
                                             {"mCropWidth", &decInfo::mCropWidth},
                                             {"mCropHeight", &decInfo::mCropHeight}};
// Read from the option object by decode. With UseInfo set they have to pass hasSoundRepeats
// together with the file's own repeats.
constexpr IntField<uint32_t> kUserRepeatFields[] = {
    {"UserBlackLevelRepeatRows", &decInfo::UserBlackLevelRepeatRows},
    {"UserBlackLevelRepeatCols", &decInfo::UserBlackLevelRepeatCols}};
constexpr IntField<int32_t> kDecodeFields[] = {
    {"UseInfo", &decInfo::UseInfo}, {"rd_t", &decInfo::rd_t}, {"rd_b", &decInfo::rd_b},
    {"rd_l", &decInfo::rd_l},       {"rd_r", &decInfo::rd_r}, {"count_nr", &decInfo::count_nr}};

void writeFields(const JavaObject& options, const auto& fields, const decInfo& info) {
  for (const auto& field : fields) {
    options.setInt(field.name, static_cast<jint>(info.*field.member));
  }
}

// A negative Java int wraps when the member is unsigned: -1 becomes 4294967295. Later checks such
// as hasSoundRepeats then turn it down as too large.
void readFields(const JavaObject& options, const auto& fields, decInfo& info) {
  for (const auto& field : fields) info.*field.member = options.getInt(field.name);
}

// Pins both level arrays for the length of the call. parse writes into them and decode reads from
// them, both with fixed counts, so areComplete has to hold before either touches the data.
struct Levels {
  Levels(JNIEnv* env, jdoubleArray blackArray, jdoubleArray whiteArray)
      : black(env, blackArray), white(env, whiteArray) {}

  bool areComplete() const {
    return black.size() >= NALVO_DNG_BLACK_LEVELS && white.size() >= NALVO_DNG_WHITE_LEVELS;
  }

  PinnedDoubles black, white;
};

// There are no region decoders over files.
bool usesRegionDecoder(const JavaSource& source, const JavaObject& options) {
  // For a file the flag is not even read, and the image is handled whole.
  return !source.isFile() && options.getBoolean("bRegionDecoder");
}

// Parses a private copy of the bytes and lists the decoder together with it, because decodeRegion
// reads the file again in later calls, when the Java array is no longer pinned.
jint openRegionDecoder(const JavaSource& source, decInfo& info) {
  Buffer<uint8_t> copy = source.copyBytes();
  if (!copy) return NALVO_DNG_FAILED;
  const jint result = parseDNGImageBuffer_for_RD(copy.data(), source.length(), &info);
  // Without a handle there is nothing to list: the copy is freed on return and the parser's result
  // is passed on. If listing fails, no later call could name the decoder, so it is finalized at
  // once.
  if (!info.handle || regionDecoders.add(info.handle, std::move(copy))) return result;
  finalizeHandle(&info);
  return NALVO_DNG_FAILED;
}

// The decodes that run are stopped, and have returned before the decoder and its copy are freed.
bool finalizeRegionDecoder(jlong handle) {
  const auto ended = regionDecoders.end(handle, dng::stopRegionDecodes);
  // A handle that is not in the list, such as one already finalized, stops here, so a repeated
  // call frees nothing twice.
  if (!ended) return false;
  decInfo info{};
  info.handle = ended->record;
  finalizeHandle(&info);
  return true;
}

jint parse(const JavaSource& source, const Levels& levels, jobject optionObject) {
  JNIEnv* env = source.env();
  const JavaObject options(env, optionObject);
  const bool byRegion = usesRegionDecoder(source, options);
  // The exception check stands after the pins and the read of bRegionDecoder, so that anything
  // they raised ends the call before parsing starts.
  if (!source || !levels.areComplete() || env->ExceptionCheck()) return NALVO_DNG_FAILED;

  decInfo info{};
  const jint result = byRegion ? openRegionDecoder(source, info)
                      : source.isFile()
                          ? parseDNGImage(source.path(), &info)
                          : parseDNGImageBuffer(source.bytes(), source.length(), &info);
  // Without an option object the result alone is returned, and the level arrays stay untouched
  // too.
  if (result < 0 || !optionObject) return result;
  writeFields(options, kImageFields, info);
  writeFields(options, kCropFields, info);
  options.setLong(kHandleField, toJava(info.handle));
  // If a field could not be written, Java may never learn the handle, so a region decoder opened
  // above is closed again. When none was opened, the list does not know the handle and the call
  // does nothing.
  if (!options) {
    finalizeRegionDecoder(toJava(info.handle));
    return NALVO_DNG_FAILED;
  }
  std::copy_n(info.fileBlackLevel, NALVO_DNG_BLACK_LEVELS, levels.black.data());
  std::copy_n(info.fileWhiteLevel, NALVO_DNG_WHITE_LEVELS, levels.white.data());
  return result;
}

// Each of the four repeats must lie between 1 and 8. A 2 by 2 pattern passes, while a single 0 or
// 9 fails them all. decode asks for this only when UseInfo is set.
bool hasSoundRepeats(const decInfo& info) {
  constexpr uint32_t kLargestRepeat = 8;
  const auto [fewest, most] =
      std::minmax({info.UserBlackLevelRepeatRows, info.UserBlackLevelRepeatCols,
                   info.FileBlackLevelRepeatRows, info.FileBlackLevelRepeatCols});
  return fewest >= 1 && most <= kLargestRepeat;
}

// The bitmap must have room for the full width by height, and for the region as well unless that
// is empty. The bounds are widened to 64 bits before subtracting: rd_r of 2147483647 with rd_l of
// -1 gives 2147483648 instead of overflowing an int.
bool holdsOutput(const JavaPixels& pixels, const decInfo& info) {
  const Size region = sizeFromJava(int64_t{info.rd_r} - info.rd_l, int64_t{info.rd_b} - info.rd_t);
  return pixels.holds(ColorType::Rgba8888, {info.width, info.height}) &&
         (region.empty() || pixels.holds(ColorType::Rgba8888, region));
}

jint decodeRegion(jlong handle, uint8_t* pixels, decInfo& info) {
  // Holding this keeps the decoder and its copy alive until the function returns, even if another
  // thread finalizes the handle meanwhile.
  const auto decoder = regionDecoders.use(handle);
  if (!decoder) return NALVO_DNG_FAILED;
  info.handle = decoder.get();
  const Buffer<uint8_t>& file = decoder.notes();
  return decodeDNGImageBuffer_for_RD(file.data(), static_cast<uint32_t>(file.size()), pixels,
                                     &info);
}

// While the decode runs, the `handle` field holds the address of its record, which is how a cancel
// from another thread finds it. The record is listed before the field names it, and the former
// value is put back afterwards.
jint decodeWhole(const JavaSource& source, const JavaObject& options, uint8_t* pixels,
                 decInfo& info) {
  if (!runningDecodes.add(&info)) return NALVO_DNG_FAILED;
  const jlong before = options.getLong(kHandleField);
  options.setLong(kHandleField, toJava(&info));
  const jint result = source.isFile()
                          ? decodeDNGImage(source.path(), pixels, &info)
                          : decodeDNGImageBuffer(source.bytes(), source.length(), pixels, &info);
  options.setLong(kHandleField, before);
  // The record leaves the list before the flag is read. A cancel has therefore either set the flag
  // by now or no longer finds the record.
  runningDecodes.end(toJava(&info));
  // A cancel that found the decode fails it, even where it came once the pixels were written.
  const bool cancelled = loadRelaxed(info.cancel) == dng::kCancelled;
  // Only success is turned into failure. Any other result is returned as the decoder gave it.
  return result == NALVO_DNG_OK && cancelled ? NALVO_DNG_FAILED : result;
}

jint decode(const JavaSource& source, jobject bitmap, const Levels& levels, jobject optionObject) {
  if (!source || !levels.areComplete()) return NALVO_DNG_FAILED;
  const JavaObject options(source.env(), optionObject);
  decInfo info{};
  // The size comes back from the Java object and may have changed since the parse, so it is
  // checked against the bitmap below before anything is written.
  readFields(options, kImageFields, info);
  readFields(options, kUserRepeatFields, info);
  readFields(options, kDecodeFields, info);
  std::copy_n(levels.black.data(), NALVO_DNG_BLACK_LEVELS, info.userBlackLevel);
  std::copy_n(levels.white.data(), NALVO_DNG_WHITE_LEVELS, info.userWhiteLevel);
  const bool byRegion = usesRegionDecoder(source, options);
  const jlong handle = options.getLong(kHandleField);
  // Tested after all the reads, so that one that failed ends the decode before its value is used.
  if (!options || (info.UseInfo && !hasSoundRepeats(info))) return NALVO_DNG_FAILED;

  const JavaPixels pixels(source.env(), ofBitmap(bitmap));
  if (!holdsOutput(pixels, info)) return NALVO_DNG_FAILED;
  return byRegion ? decodeRegion(handle, pixels.data(), info)
                  : decodeWhole(source, options, pixels.data(), info);
}

// Gives cancelDecoding_for_RD the record it expects, empty but for the decoder, so that visit can
// call it with the listed pointer.
void cancelRegionDecoder(void* decoder) {
  decInfo info{};
  info.handle = decoder;
  cancelDecoding_for_RD(&info);
}

}  // namespace

NALVO_EXPORT jint DNG_NATIVE(parseDNGImageBufferJNI)(JNIEnv* env, jobject, jbyteArray data,
                                                     jint length, jdoubleArray black,
                                                     jdoubleArray white, jobject options) {
  return parse({env, data, 0, length}, {env, black, white}, options);
}

NALVO_EXPORT jint DNG_NATIVE(parseDNGImageJNI)(JNIEnv* env, jobject, jstring path,
                                               jdoubleArray black, jdoubleArray white,
                                               jobject options) {
  return parse({env, path}, {env, black, white}, options);
}

NALVO_EXPORT jint DNG_NATIVE(DecodeDNGImageBufferJNI)(JNIEnv* env, jobject, jbyteArray data,
                                                      jobject bitmap, jint length,
                                                      jdoubleArray black, jdoubleArray white,
                                                      jobject options) {
  return decode({env, data, 0, length}, bitmap, {env, black, white}, options);
}

NALVO_EXPORT jint DNG_NATIVE(DecodeDNGImageJNI)(JNIEnv* env, jobject, jstring path, jobject bitmap,
                                                jdoubleArray black, jdoubleArray white,
                                                jobject options) {
  return decode({env, path}, bitmap, {env, black, white}, options);
}

NALVO_EXPORT jint DNG_NATIVE(cancelDecodingDNGImageBufferJNI)(JNIEnv* env, jobject,
                                                              jobject options) {
  // The field may name a running whole-image decode or a region decoder, so both lists are tried
  // in turn. A zero return says that one was found and told to stop, not that it has stopped.
  const jlong handle = JavaObject(env, options).getLong(kHandleField);
  const bool found = runningDecodes.visit(handle, NDngCancelDecoding) ||
                     regionDecoders.visit(handle, cancelRegionDecoder);
  return found ? 0 : NALVO_DNG_FAILED;
}

NALVO_EXPORT jint DNG_NATIVE(finalizeRegionDecoderHandle)(JNIEnv* env, jobject,
                                                          jobject optionObject) {
  const JavaObject options(env, optionObject);
  // The field is cleared only if this call ended a region decoder. If it names a running
  // whole-image decode, it is left alone. The return value is 0 either way.
  if (finalizeRegionDecoder(options.getLong(kHandleField))) options.setLong(kHandleField, 0);
  return 0;
}

}  // namespace nalvo::jni
