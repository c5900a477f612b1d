// The handles of the library's region decoder class. A JPEG's is a decode handle (job_handles.h), a
// PNG's is its row index, and an image that the platform decodes has a delegate.
#pragma once

#include "bindings/jni/natives.h"
#include "nalvo/dec_info.h"
#include "nalvo/npng.h"

namespace nalvo::jni {

// Null for a handle that is not live, or of another kind.
TileIndexHandle* findPngIndex(jlong handle);

// The same for a delegate, whose PlatformRegionDecoder reference it gives.
void* findPlatformDecoder(jlong handle);

// The slots for a ColorSpace reference, which nothing fills yet. A null handle is logged.
NALVO_EXPORT jobject getJPEGColorSpace(const DecInfo* job);
NALVO_EXPORT jobject getPNGColorSpace(const TileIndexHandle* index);

}  // namespace nalvo::jni
