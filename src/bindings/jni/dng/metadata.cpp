// The metadata, EXIF and XMP natives of the DNG class.
#include "bindings/jni/dng/metadata.h"

#include "bindings/jni/java_source.h"
#include "core/bytes.h"
#include "dng/front/exif_fields.h"
#include "nalvo/dng.h"

namespace nalvo::jni {
namespace {

// An array that is too short raises Java's own exception.
void writeBytes(JNIEnv* env, jobject array, const void* bytes, size_t count) {
  // The array is null when the Java field is empty or when no array could be made, and then there
  // is nowhere to copy to.
  if (!array || count == 0) return;
  env->SetByteArrayRegion(static_cast<jbyteArray>(array), 0, static_cast<jsize>(count),
                          static_cast<const jbyte*>(bytes));
}

// Copies into the array that the Java object already holds and does not create one, so a null
// field stays null.
void fillArrayField(const JavaObject& object, const char* field, const void* bytes, size_t count) {
  writeBytes(object.env(), object.getObject(field, kBytesType).get(), bytes, count);
}

// Makes a new array of the note's exact size, unlike fillArrayField, since the length differs from
// file to file.
void setMakerNote(const JavaObject& metadata, const CPNalvoDngMetadata& record) {
  JNIEnv* env = metadata.env();
  // This tests whether the count fits a jsize, not whether it is zero. A note of 0 bytes gives an
  // empty array, while a count above 2147483647 gives no array and the field is set to null.
  const auto size = CheckedSize(record.mMakerNoteSize).as<jsize>();
  const Local<> note(env, metadata && size ? env->NewByteArray(*size) : nullptr);
  writeBytes(env, note.get(), record.mMakerNote, record.mMakerNoteSize);
  metadata.setObject("mMakerNote", kBytesType, note.get());
}

// The copy functions return nothing, so a pending exception is the only sign that one of them
// failed.
jint unlessThrown(JNIEnv* env, jint result) {
  return env->ExceptionCheck() ? NALVO_DNG_FAILED : result;
}

}  // namespace

void copyMetadataInfo(JNIEnv* env, jobject /*unused*/, jobject object,
                      const CPNalvoDngMetadata* record) {
  const JavaObject metadata(env, object);
  if (!metadata || !record) return;
  metadata.setBoolean("mHasBaseOrientation", record->mHasBaseOrientation);
  // The cast to 32 bits keeps the sign when the value is widened to a Java long: the bits
  // 0xFFFFFFFF arrive as -1, not as 4294967295.
  metadata.setLong("mBaseOrientation", static_cast<int32_t>(record->mBaseOrientation));
  metadata.setBoolean("mIsMakerNoteSafe", record->mIsMakerNoteSafe);
  metadata.setInt("mImageWidth", static_cast<jint>(record->mImageWidth));
  metadata.setInt("mImageHeight", static_cast<jint>(record->mImageHeight));
  metadata.setInt("mCropOriginX", record->mCropOriginX);
  metadata.setInt("mCropOriginY", record->mCropOriginY);
  metadata.setInt("mCropWidth", record->mCropWidth);
  metadata.setInt("mCropHeight", record->mCropHeight);
  // Written whatever becomes of the note itself, so a reader can meet a nonzero size beside a null
  // mMakerNote and should test the array.
  metadata.setLong("mMakerNoteSize", record->mMakerNoteSize);
  setMakerNote(metadata, *record);
  fillArrayField(metadata, "mEmbeddedXMPDigest", record->mEmbeddedXMPDigest,
                 sizeof record->mEmbeddedXMPDigest);
  metadata.setBoolean("mXMPinSidecar", record->mXMPinSidecar);
  metadata.setBoolean("mXMPisNewer", record->mXMPisNewer);
  metadata.setText("mSourceMIME", textIn(record->mSourceMIME));
}

// The table from exifFields drives the copy: each row gives a Java field name, a kind, and the
// offset and size of the value in the record. A member without a row is not copied.
void copyExifInfo(JNIEnv* env, jobject /*unused*/, jobject object, const CPNalvoDngExif* record) {
  const JavaObject exif(env, object);
  if (!exif || !record) return;
  for (const dng::ExifField& field : dng::exifFields()) {
    // Offsets count bytes from the start of the record, hence the cast to a char pointer before
    // adding.
    const char* value = reinterpret_cast<const char*>(record) + field.offset;
    switch (field.kind) {
      case dng::ExifField::Kind::Text:
        exif.setText(field.name, textIn({value, field.size}));
        break;
      case dng::ExifField::Kind::Number:
        // Loads 32 bits without looking at field.size, so a row of kind Number or Flag has to name
        // a four-byte member.
        exif.setLong(field.name, loadLe32(value));
        break;
      case dng::ExifField::Kind::Flag:
        exif.setBoolean(field.name, loadLe32(value) != 0);
        break;
      case dng::ExifField::Kind::Bytes:
        // The Java object must already hold an array of at least field.size bytes here, as none is
        // made for it.
        fillArrayField(exif, field.name, value, field.size);
        break;
    }
  }
}

// The sizes decide whether there is a block to free, not the pointers. Size and pointer are both
// reset as they are read, so a second call on the same record frees nothing.
void freeCPNalvoDngMetadata(CPNalvoDngMetadata* record) {
  if (!record) return;
  if (std::exchange(record->mMakerNoteSize, 0) != 0) {
    std::free(std::exchange(record->mMakerNote, nullptr));
  }
  if (std::exchange(record->iptcSize, 0) != 0) std::free(std::exchange(record->iptcBlock, nullptr));
}

NALVO_EXPORT jint DNG_NATIVE(parseMetadataJNI)(JNIEnv* env, jobject, jbyteArray data, jint length,
                                               jobject metadataObject, jobject firstExifObject,
                                               jobject secondExifObject) {
  const JavaSource source(env, data, 0, length);
  if (!source) return NALVO_DNG_FAILED;
  // Zeroed so that the free below finds sizes of 0 if the parser gives up before filling them in.
  CPNalvoDngMetadata metadata{};
  CPNalvoDngExif firstExif{}, secondExif{};
  const jint result =
      parseMetadata(source.bytes(), source.length(), &metadata, &firstExif, &secondExif);
  // After a failed parse the Java objects keep what they held.
  if (result >= 0) {
    copyMetadataInfo(env, nullptr, metadataObject, &metadata);
    copyExifInfo(env, nullptr, firstExifObject, &firstExif);
    copyExifInfo(env, nullptr, secondExifObject, &secondExif);
  }
  // Runs after a failed parse too, since blocks may have been allocated by then. It has to follow
  // the copy, which still reads the maker note.
  freeCPNalvoDngMetadata(&metadata);
  return unlessThrown(env, result);
}

NALVO_EXPORT jint DNG_NATIVE(parseExifInfoJNI)(JNIEnv* env, jobject, jbyteArray data, jint length,
                                               jobject exifObject) {
  const JavaSource source(env, data, 0, length);
  if (!source) return NALVO_DNG_FAILED;
  CPNalvoDngExif exif{};
  const jint result = parseExifInfo(source.bytes(), source.length(), &exif);
  if (result >= 0) copyExifInfo(env, nullptr, exifObject, &exif);
  return unlessThrown(env, result);
}

NALVO_EXPORT jint DNG_NATIVE(parseXMPBufferJNI)(JNIEnv* env, jobject, jbyteArray data, jint length,
                                                jlongArray offsetArray, jintArray sizeArray,
                                                jobject exifObject) {
  const JavaSource source(env, data, 0, length);
  const PinnedLongs offset(env, offsetArray);
  const PinnedInts size(env, sizeArray);
  // The parser gets bare pointers to one offset and one size, so each array must have an element
  // before the call.
  if (!source || !offset.holds(1) || !size.holds(1)) return NALVO_DNG_FAILED;
  CPNalvoDngExif exif{};
  const jint result =
      parseXMPBuffer(source.bytes(), source.length(), offset.data(), size.data(), &exif);
  // The exif object is filled only when the parse succeeded, and an exception raised while filling
  // it turns the result into a failure below.
  if (result >= 0) copyExifInfo(env, nullptr, exifObject, &exif);
  return unlessThrown(env, result);
}

}  // namespace nalvo::jni
