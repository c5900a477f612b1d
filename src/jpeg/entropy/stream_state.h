// Saving and restoring the entropy decoder between two MCUs. Snapshots, progressive scans,
// mid-points, chunk scanners and the hand-over all go through here.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Whole unread bytes are given back, so that two decoders at the same bit save the same state.
// While chunk records are replayed, this is the state that they stand for.
StreamState captureStream(const JpegInfo& jpeg);

// False when the source cannot be read from that offset, or the bit count is above 32.
[[nodiscard]] bool restoreStream(JpegInfo& jpeg, const StreamState& state);

// Begins a scan's data at the position of the StreamReader, which does not move. Once an MCU has
// been read, the reader must seek before it is used again.
void startStream(JpegInfo& jpeg);

// If the current MCU's column has a snapshot, writes it in that row of the table and returns it in
// `entry`, for the caller to mark valid. False when the table has no such entry.
[[nodiscard]] bool recordSnapshot(JpegInfo& jpeg, uint32_t row, EntropyState*& entry);

// If that column has a snapshot, resumes from it. False when it is missing or not valid.
[[nodiscard]] bool reloadSnapshot(JpegInfo& jpeg, uint32_t row);

}  // namespace nalvo::jpeg
