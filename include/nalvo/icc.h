/* Conversion of pixels from an ICC profile's colours to sRGB, in place.
 *
 * The layout is unusual: lines start `width` x 4 bytes apart, but each holds `width` triplets R, G,
 * B in its first `width` x 3 bytes. The rest of a line is left alone.
 *
 * Not every valid profile is taken. An RGB matrix profile is refused unless its three channels
 * share one curve, and also when that curve is a plain gamma, a formula or the sRGB table. */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** A transform that is kept for several conversions. One thread at a time may use it. The fields
 * are Little CMS handles. */
typedef struct ICCInfo {
  void* transform;
  void* inputProfile;
  void* outputProfile;
  void* spareProfile;
} ICCInfo;

/** Makes the transform from a profile, whose bytes are not kept. Returns null when the profile is
 * unreadable, refused or not RGB. Release with DestroyICCInfo and then NALVODRUV_OsFree. */
NALVO_API ICCInfo* CreateICCInfo(const uint8_t* profile, uint32_t size);

/** Converts `height` lines of `width` pixels. `x` and `y` are ignored. Does nothing for null. */
NALVO_API void TransformICCRegionImage(const ICCInfo* icc, uint8_t* pixels, uint32_t x, uint32_t y,
                                       uint32_t width, uint32_t height);

/** Converts one image, or nothing when CreateICCInfo would refuse the profile. Always returns 1. */
NALVO_API int TransformICCImage(uint8_t* pixels, const uint8_t* profile, uint32_t size,
                                uint32_t width, uint32_t height);

/** Releases what the record holds, but not the record. Returns 1, or 0 for null. */
NALVO_API int DestroyICCInfo(ICCInfo* icc);

NALVO_END_DECLS
