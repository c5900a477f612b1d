// Saved decoder states that let a decode start in the middle of a scan: the snapshots of a region
// map, and the records that a scanner makes of one chunk of the data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/memory.h"
#include "jpeg/state/entropy_record.h"

namespace nalvo::jpeg {

// A progressive map has one table for each MCU row that a scan has in an iMCU row.
inline constexpr uint32_t kSnapshotSlots = 30;

// The state before one MCU.
struct EntropyState {
  StreamState stream;
  bool valid = false;
};

// One entry for every `interval` MCUs of every row. The rows are the MCU rows of a sequential scan
// and the iMCU rows of a progressive one.
struct SnapshotTable {
  Buffer<EntropyState> entries;
  uint32_t rows = 0;
  uint32_t columns = 0;

  explicit operator bool() const { return static_cast<bool>(entries); }

  EntropyState* find(uint32_t row, uint32_t column) const {
    return row < rows && column < columns ? &entries[size_t{row} * columns + column] : nullptr;
  }
};

// A sequential image uses table 0 alone.
using SnapshotMap = std::array<SnapshotTable, kSnapshotSlots>;

struct Snapshots {
  uint32_t interval = 16;      // in MCUs, never 0
  uint32_t slot = 0;           // the table of the MCU row being decoded
  SnapshotMap* map = nullptr;  // `owned`, or that of a decoder that outlives this one
  std::unique_ptr<SnapshotMap> owned;

  bool exist() const { return map != nullptr && (*map)[0]; }

  // The entry of the current table at or before an MCU column, or null.
  EntropyState* find(uint32_t row, uint32_t mcuColumn) const {
    return map ? (*map)[slot].find(row, mcuColumn / interval) : nullptr;
  }
};

// The place in the stream after one MCU of a chunk, and what that MCU adds to the predictors.
struct ChunkRecord {
  uint32_t offset;
  uint8_t bitBuffer;
  uint8_t bitCount;
  std::array<int16_t, kMaxBlocksInMcu> dcDifferences;
};

enum class ChunkMode : uint8_t {
  Off,
  Recording,  // a scanner appends a record for each MCU
  Searching,  // the decoder looks for a record that ends exactly where it stands
  Replaying,  // it found one, and takes its MCUs from the records that follow
  UsedUp,     // it has passed the last record, and reads the stream again
};

// The one list of records that a decoder writes or follows. Its caller owns the array.
struct ChunkList {
  ChunkMode mode = ChunkMode::Off;
  std::span<ChunkRecord> records;
  size_t index = 0;     // of the next record, which for a scanner is how many it has written
  size_t replayed = 0;  // MCUs taken from the records of any list

  void startRecording(std::span<ChunkRecord> room) { start(ChunkMode::Recording, room); }

  // Not while an earlier list is being replayed.
  void startSearch(std::span<ChunkRecord> written) { start(ChunkMode::Searching, written); }

  bool isFollowed() const { return mode == ChunkMode::Searching || mode == ChunkMode::Replaying; }

 private:
  void start(ChunkMode newMode, std::span<ChunkRecord> list) {
    mode = newMode;
    records = list;
    index = 0;
  }
};

}  // namespace nalvo::jpeg
