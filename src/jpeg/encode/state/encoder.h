// JEInfo, the state of one encode, band, statistics scan or crop, as a handful of sub-records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/image_types.h"
#include "jpeg/encode/state/destination.h"
#include "jpeg/encode/state/tables.h"
#include "nalvo/jpeg_encode.h"

namespace nalvo::encode {

inline constexpr size_t kMaxComponents = 3;
inline constexpr size_t kMaxBlocksPerMcu = 10;
inline constexpr size_t kMaxScans = 10;
inline constexpr size_t kMaxTrackedBlocks = 100;
inline constexpr uint32_t kLastCoefficient = kBlockArea - 1;

// The blocks of one MCU in coding order, each 64 quantised coefficients in natural order.
using McuBlocks = const int16_t* const*;
using McuBlockList = std::array<const int16_t*, kMaxBlocksPerMcu>;

// Rows of quantised blocks.
struct EncVirtBarray {
  Block** rows;
  uint32_t rowCount;
  uint32_t blocksPerRow;
  uint32_t rowsAtOnce;
  bool preZero;
};

// A component's samples of the current iMCU row.
struct EncSampleState {
  SampleRows rows;            // padded to whole blocks
  SampleRows fullResolution;  // two chroma rows on their way from four-byte pixels
};

struct EncComponent {
  uint8_t id;
  uint8_t index;
  uint8_t h;  // sampling factors
  uint8_t v;
  uint8_t quantTable;
  uint8_t dcTable;
  uint8_t acTable;
  uint32_t width;  // in samples, after downsampling
  uint32_t height;
  uint32_t widthInBlocks;
  uint32_t heightInBlocks;
  uint32_t mcuWidth;  // in blocks, in the current scan
  uint32_t mcuHeight;
  uint32_t rowsInImcuRow;  // those that lie inside the picture

  EncSampleState samples;
  EncVirtBarray blocks;  // the whole picture if progressive, else a few MCUs at a time

  uint32_t paddedWidth() const { return widthInBlocks * kBlockSide; }
  uint32_t paddedRows() const { return v * kBlockSide; }
};

struct EncFrame {
  uint32_t width;
  uint32_t height;  // of a band, its own rows
  uint32_t announcedHeight;
  ColorType colorType;
  uint32_t maxH;
  uint32_t maxV;
  uint32_t imcuRows;
  bool progressive;
  uint32_t componentCount;
  std::array<EncComponent, kMaxComponents> componentSlots;

  std::span<EncComponent> components() { return {componentSlots.data(), componentCount}; }
  uint32_t mcuPixelWidth() const { return maxH * kBlockSide; }
  uint32_t mcuPixelHeight() const { return maxV * kBlockSide; }
};

// The next row of each component in the caller's pixels. Packed RGB uses the first entry alone.
struct EncSource {
  std::array<const uint8_t*, kMaxComponents> positions;
  std::array<ptrdiff_t, kMaxComponents> strides;  // in bytes
};

struct EncTables {
  uint32_t quality;
  const EncOption* optimal;  // null for the standard Huffman tables
  std::array<EncQuantTable, kQuantTableCount> quant;
  std::array<EncDivisors, kQuantTableCount> divisors;
  PerHuffmanTable<EncHuffSpec> specs;
  PerHuffmanTable<EncDerivedTbl*> derived;
};

// What one scan carries, in the terms of its SOS segment.
struct EncScanEntry {
  uint32_t componentCount;
  std::array<uint32_t, kMaxComponents> componentSlots;
  uint32_t firstTerm;    // Ss
  uint32_t lastTerm;     // Se
  uint32_t previousBit;  // Ah
  uint32_t lowestBit;    // Al

  std::span<const uint32_t> components() const { return {componentSlots.data(), componentCount}; }
  bool usesDcTable() const { return firstTerm == 0 && previousBit == 0; }
  bool usesAcTable() const { return lastTerm != 0; }
};

struct EncScan {
  EncScanEntry entry;
  uint32_t mcusPerRow;
  uint32_t mcuRows;
  uint32_t blocksPerMcu;
  std::array<uint8_t, kMaxBlocksPerMcu> componentOfBlock;
};

// How far the current pass has come.
struct EncCoefState {
  uint32_t imcuRow;
  uint32_t mcuRowsInImcuRow;
  uint32_t mcuColumn;  // only the column encoder moves it
};

// Bits that have not filled a byte yet; they are the low `count` bits of `bits`.
struct PendingBits {
  uint64_t bits;
  uint32_t count;
};

// What the coding of one block leaves for the next.
struct EncHuffState {
  PendingBits pending;
  std::array<int32_t, kMaxComponents> dcPredictions;
};

// One entropy-coded stream in the making.
struct EncWorkState : EncHuffState {
  EncDest* dest;
};

struct EncRestartState {
  static constexpr int32_t kBeforeFirstMcu = -1;

  int32_t interval;  // in MCUs; 0 for none
  int32_t mcuCounter;
  uint32_t nextNumber;
  int32_t announcedInterval;
  int64_t intervalOffset;  // where the stream holds the announced interval; 0 before the DRI
};

enum class PassKind : uint8_t { First, Statistics, Output };

struct EncPassRecord {
  bool isLast;
  PassKind kind;
  uint32_t passesDone;
  uint32_t totalPasses;
  uint32_t scanNumber;
};

struct EncPhuffState;

struct EncProgression {
  std::array<EncScanEntry, kMaxScans> script;
  uint32_t scanCount;
  EncPassRecord pass;
  EncPhuffState* coder;
};

// The stream of one MCU row, for the column encoder.
struct EncColumnRow {
  EncDest output;
  EncWorkState entropy;
};

// What a caller of the strip interface knows of the JPEG that its blocks come from.
struct EncSourceDescription {
  uint32_t size;  // in bytes
};

// The blocks that an encoder has allocated and that are freed with it.
struct TrackedBlocks {
  struct Slot {
    void* raw;
    void* aligned;
  };
  std::array<Slot, kMaxTrackedBlocks> slots;
  size_t count;
};

// All zeros is its initial state. One thread uses it at a time.
struct JEInfo {
  EncFrame frame;
  EncSource source;
  EncTables tables;
  EncScan scan;
  EncCoefState progress;
  EncWorkState entropy;
  EncRestartState restart;
  EncProgression progression;
  EncDest output;  // its failure is the encoder's error code
  TrackedBlocks memory;
  const ExifInfo* exif;

  // Set in the statistics scan of a baseline encode, which counts symbols and writes nothing.
  bool gathersStatistics;
  PerHuffmanTable<uint64_t*> counters;

  const EncSourceDescription* sourceDescription;
  EncColumnRow* columnRows;

  int (*readRows)(JEInfo* encoder);
  int (*compressRows)(JEInfo* encoder, const SampleRows* samples);
};

}  // namespace nalvo::encode
