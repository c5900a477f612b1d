// Mid-points: the state of a sequential decoder at the start of an iMCU row, in the form that
// callers store.
#pragma once

#include <cstdint>

#include "jpeg/state/jpeg_info.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {

// The slots in use. Callers may name a larger count than there are slots.
std::span<MidPoint*> midPointSlots(DecInfo& job);

// Whether a record, which may come from anywhere, describes a place in this decoder's image.
bool belongsTo(const MidPoint& point, const JpegInfo& jpeg);

// Moves a fresh decoder there. False when the record does not belong or the source fails.
[[nodiscard]] bool resumeAt(JpegInfo& jpeg, const MidPoint& point);

// Switches recording on while a slot that was asked for is still free.
void startRecordingMidPoints(DecInfo& job);

// Only a single decoder that reads a whole sequential image passes states worth keeping.
bool canRecordMidPoints(const JpegInfo& jpeg);

// The row hook of such a decode: fills the slots at evenly spaced rows.
void recordMidPointWhenDue(JpegInfo& jpeg);

// Saves the decoder's state into the job's next free slot or, when none was asked for, as its
// current mid-point, which the caller then takes. Returns 1, or 0 when out of memory.
NALVO_EXPORT int SAVE_MID_POINT(JpegInfo* jpeg);

// Resumes at the job's current mid-point and frees it. Returns 1 or 0.
NALVO_EXPORT int LOAD_MID_POINT(JpegInfo* jpeg);

// Does nothing.
NALVO_EXPORT void SetMidPoint();

}  // namespace nalvo::jpeg
