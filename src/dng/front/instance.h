// The region functions behind the gallery's instances.
#pragma once

#include <cstdint>

#include "nalvo/dng/functions.h"

namespace nalvo::dng {

class DngSource;

// DngNewInstanceFile over `file`, which may be open already; `path` names it in the source record.
int32_t newFileInstance(const DngSource& file, const char* path, InstanceInfo* info);

// For whoever ends a handle: its region decodes fail from now on, and those that run now stop,
// as destroying it does.
void stopRegionDecodes(void* handle);

// DngDecodeRegion2Buf for a caller that must tell a region decoded whole from a cancelled one,
// which the DNG layer reports as decoded. The handle is held throughout, so that a destroy that
// comes meanwhile cannot make a cancelled decode look whole.
bool decodeWholeRegion(uint64_t vertical, uint64_t horizontal, DecodeRequest& request, void* handle,
                       DngRdSource* source, uint8_t* pixels);

// Three of these share their names with entry points but not their results, so all of them are
// exported with C++ linkage.
namespace typed {

// Leave a handle in the record. NALVO_DNG_INVALID for a source that cannot be opened or is no
// usable DNG; unlike the entry point they also refuse warps, which reach beyond any region.
NALVO_API int32_t parseDNGImageBuffer_for_RD(const void* buffer, uint32_t length, decInfo& info);
NALVO_API int32_t parseDNGImageFile_for_RD(const char* path, decInfo& info);

// NALVO_DNG_ERROR_UNKNOWN for a source that cannot be opened. A handle made from a file reads
// the file that it opened, and `path` then only names it.
NALVO_API int32_t decodeDNGImageBuffer_for_RD(const void* buffer, uint32_t length, uint8_t* pixels,
                                              decInfo& info);
NALVO_API int32_t decodeDNGImageFile_for_RD(const char* path, uint8_t* pixels, decInfo& info);

// Returns 1.
NALVO_API int32_t cancelDecoding_for_RD(decInfo& info);

}  // namespace typed
}  // namespace nalvo::dng
