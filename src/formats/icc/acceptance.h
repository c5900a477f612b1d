// Opens ICC profiles with Little CMS, but refuses those that are not worth a transform.
#pragma once

#include <lcms2.h>

#include <cstdint>

// These bear the names of the functions that they wrap, so they must stay inside the namespace.
namespace nalvo::formats::icc {

// Null for a profile that is unreadable or refused.
cmsHPROFILE cmsOpenProfileFromMemTHR(cmsContext context, const void* bytes, uint32_t size);
cmsHPROFILE cmsOpenProfileFromMem(const void* bytes, uint32_t size);

}  // namespace nalvo::formats::icc
