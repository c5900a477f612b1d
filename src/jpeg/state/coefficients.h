// Where quantised coefficients wait for the inverse DCT, and the scans of a progressive image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/memory.h"
#include "jpeg/state/block.h"
#include "jpeg/state/entropy_record.h"

namespace nalvo::jpeg {

inline constexpr uint32_t kMaxScans = 30;

// The blocks of one iMCU row of a progressive image, in whole MCUs, component after component.
struct CoefficientRows {
  AlignedBuffer<Block> blocks;
  std::array<uint32_t, kMaxComponents> planeStart{};
  std::array<uint32_t, kMaxComponents> blocksPerRow{};

  // For each block, a bit for every zigzag position whose AC coefficient is not zero.
  Buffer<uint64_t> nonzero;

  // `blockRow` is below the vertical sampling factor of the component.
  Block* row(uint32_t component, uint32_t blockRow) const {
    return &blocks[planeStart[component] + size_t{blockRow} * blocksPerRow[component]];
  }
};

// One scan of a progressive image, and how far it has been read.
struct ScanInfo {
  Scan scan;
  uint32_t restartInterval = 0;
  McuCoding blocks;
  StreamState stream;
};

// Every scan is replayed over each iMCU row in turn, so no more coefficients than that are kept.
struct ProgressiveState {
  std::array<std::unique_ptr<ScanInfo>, kMaxScans> scans;
  uint32_t scanCount = 0;
  CoefficientRows rows;
  uint32_t outputComponents = 0;  // how many, from the first, the replay left fit to transform
  int64_t dataEnd = INT64_MAX;    // the source offset at which the image ends, if before the source
};

}  // namespace nalvo::jpeg
