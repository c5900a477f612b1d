// Mid-points as Java stores them: a 32-bit count, then that many MidPoint records byte for byte, of
// which an empty one is all zeros. An array may have one record more than a job has slots.
#pragma once

#include "bindings/jni/scoped.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jni {

// Asks the job's next decode to save `count` mid-points. False unless the array can take them.
bool requestMidPoints(DecInfo& job, const PinnedBytes& array, jint count);

// Writes what that decode saved.
void storeMidPoints(const DecInfo& job, const PinnedBytes& array, jint count);

// Fills the job's slots from the array at `offset`. Whether the records suit the image is for the
// decoder to say. False for a bad count, a short array or no memory.
bool loadMidPoints(DecInfo& job, const PinnedBytes& array, jint offset);

}  // namespace nalvo::jni
