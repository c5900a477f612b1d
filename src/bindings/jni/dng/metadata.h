// Copying a DNG's metadata records into Java objects, field by field under the same names.
#pragma once

#include "bindings/jni/natives.h"
#include "nalvo/dng/metadata.h"

namespace nalvo::jni {

// These do nothing for a null object, and stop at the first Java exception, which stays pending.
NALVO_EXPORT void copyMetadataInfo(JNIEnv* env, jobject unused, jobject object,
                                   const CPNalvoDngMetadata* record);
NALVO_EXPORT void copyExifInfo(JNIEnv* env, jobject unused, jobject object,
                               const CPNalvoDngExif* record);

// Frees the blocks of the record, not the record.
NALVO_EXPORT void freeCPNalvoDngMetadata(CPNalvoDngMetadata* record);

}  // namespace nalvo::jni
