// The state of the Huffman decoder: as it runs, and as it is saved between two MCUs.
#pragma once

#include <array>
#include <cstdint>

#include "jpeg/state/huffman_tables.h"

namespace nalvo::jpeg {

// What carries over from one MCU to the next, apart from the place in the stream.
struct CodingState {
  std::array<int16_t, kMaxComponents> dc{};  // predictors, in scan order
  uint32_t endOfBandRun = 0;
  uint16_t restartCountdown = 0;  // MCUs before the next restart marker
  uint8_t nextRestart = 0;        // the number, 0 to 7, that it should have
  uint8_t pendingMarker = 0;      // read from the stream but not yet dealt with
  bool outOfData = false;         // an MCU ran into a marker; those that follow read nothing

  bool operator==(const CodingState&) const = default;
};

// Everything from which a scan resumes. See jpeg/entropy/stream_state.h.
struct StreamState {
  uint32_t offset = 0;     // in the source, of the first byte that is not in `bitBuffer`
  uint32_t bitBuffer = 0;  // unread bits, at the low end
  uint32_t bitCount = 0;   // at most 32
  CodingState coding;

  bool operator==(const StreamState&) const = default;
};

// The part of the bit reader that lives in registers while MCUs are decoded.
struct BitCursor {
  uint64_t bits = 0;                  // the next bit is the highest
  uint64_t count = 0;                 // of valid bits, padding included
  const uint8_t* next = nullptr;      // the first byte that is not counted yet
  const uint8_t* plainEnd = nullptr;  // `next` passes no 0xFF before here, and can load 8 bytes
};

// The bytes in reach of the bit reader: a whole memory source, or the StreamReader's block.
struct EntropyWindow {
  const uint8_t* end = nullptr;
  const uint8_t* floor = nullptr;  // bytes from here on may be given back
  int64_t endOffset = 0;           // of `end` in the source
  uint32_t padding = 0;            // zero bits that the cursor was given past the end of the data
  bool exhausted = false;          // the source has nothing after `end`
};

// How one block of the MCU is coded.
struct BlockCoding {
  const DerivedTbl* dc = nullptr;
  const DerivedTbl* ac = nullptr;
  const AcSkipTbl* acSkip = nullptr;
  uint32_t component = 0;  // its place in the scan
};

using McuCoding = std::array<BlockCoding, kMaxBlocksInMcu>;

struct EntropyRecord {
  BitCursor cursor;
  EntropyWindow window;
  CodingState coding;
  McuCoding blocks;
  DerivedTables tables;

  // The start of the restart interval in which a band begins, as an index into the scan's MCUs.
  uint32_t firstMcuToRead = 0;
};

}  // namespace nalvo::jpeg
