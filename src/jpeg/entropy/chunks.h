// Chunk records. A scanner decodes the data from a guessed byte on; Huffman codes fall into step
// after a few symbols, so from some MCU on its records are true. The main decoder, on reaching the
// very bit at which a record ends, can take the DC differences that follow without decoding.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Completes the next record, whose DC differences are written, with where the stream stands.
void closeChunkRecord(JpegInfo& jpeg);

// While searching: starts the replay if a record ends where the stream stands.
void searchChunkRecords(JpegInfo& jpeg);

// While replaying: takes one MCU from its record, storing its DC terms unless `blocks` is null.
// False when that was the last record and the stream cannot be resumed after it, or when a stored
// DC term is impossible.
[[nodiscard]] bool replayChunkRecord(JpegInfo& jpeg, Block* const* blocks);

// Goes back to reading the stream, if records were being followed. False as above.
[[nodiscard]] bool leaveChunkRecords(JpegInfo& jpeg);

}  // namespace nalvo::jpeg
