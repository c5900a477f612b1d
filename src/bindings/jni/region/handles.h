// The handles of the library's region decoder class. A JPEG's is a decode handle (job_handles.h), a
// PNG's is its row index, and an image that the platform decodes has a delegate.
#pragma once

#include "bindings/jni/natives.h"
#include "core/live_handles.h"
#include "nalvo/dec_info.h"
#include "nalvo/npng.h"

namespace nalvo::jni {

using PngIndexUse = LiveHandles<TileIndexHandle>::Use;
using DelegateUse = LiveHandles<DecInfo>::Use;

// Hold a live handle of their kind for one call; empty for any other handle.
PngIndexUse usePngIndex(jlong handle);
DelegateUse useDelegate(jlong handle);

// A delegate's PlatformRegionDecoder reference.
inline void* platformDecoderOf(const DelegateUse& delegate) {
  return delegate->attached.platformDecoder;
}

// The slots for a ColorSpace reference, which nothing fills yet. A null handle is logged.
NALVO_EXPORT jobject getJPEGColorSpace(const DecInfo* job);
NALVO_EXPORT jobject getPNGColorSpace(const TileIndexHandle* index);

}  // namespace nalvo::jni
