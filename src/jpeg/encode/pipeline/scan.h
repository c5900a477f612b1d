// The scans of an encode: which there are, their MCU geometry, and the walk over their iMCU rows.
#pragma once

#include <algorithm>

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Gives the encoder its progressive script and returns the first entry.
NALVO_EXPORT EncScanEntry* njpeg_simple_progression(JEInfo* encoder);

// Script builders; each returns the entry after its last. One scan of one component; that scan for
// each of `count` components; and their DC terms, interleaved if one scan can hold them.
NALVO_EXPORT EncScanEntry* njpeg_fill_a_scan(EncScanEntry* entry, uint32_t component,
                                             uint32_t firstTerm, uint32_t lastTerm,
                                             uint32_t previousBit, uint32_t lowestBit);
NALVO_EXPORT EncScanEntry* njpeg_fill_scans(EncScanEntry* entry, uint32_t count, uint32_t firstTerm,
                                            uint32_t lastTerm, uint32_t previousBit,
                                            uint32_t lowestBit);
NALVO_EXPORT EncScanEntry* njpeg_fill_dc_scans(EncScanEntry* entry, uint32_t count,
                                               uint32_t previousBit, uint32_t lowestBit);

// Makes the scan that the pass record names the current one; without a script, the baseline scan.
NALVO_EXPORT void njpeg_select_scan_parameters(JEInfo* encoder);

// Works out the MCUs of the current scan. Returns 1, or 0 for more than ten blocks in one.
NALVO_EXPORT int __ruv_jpeg_enc_setup_scan(JEInfo* encoder);
NALVO_EXPORT int njpeg_per_scan_setup(JEInfo* encoder);

// Works out how much of the current iMCU row lies inside the picture. Returns 1.
NALVO_EXPORT int __ruv_jpeg_enc_setup_imcu(JEInfo* encoder);

// Moves on to the next iMCU row.
void advanceImcuRow(JEInfo& encoder);

// How many of the `size` rows of a component lie in the iMCU row that holds `perImcuRow` of them.
inline uint32_t rowsInside(uint32_t size, uint32_t perImcuRow, uint32_t imcuRow) {
  return std::min(perImcuRow, size - std::min(size, imcuRow * perImcuRow));
}

// Calls `code(McuBlocks)` for the first `mcuCount` MCUs of each MCU row in one iMCU row of the
// components' block arrays. Stops, with false, when `code` does.
template <typename Code>
bool forEachMcu(const JEInfo& encoder, uint32_t storedImcuRow, uint32_t mcuCount, Code code) {
  for (uint32_t mcuRow = 0; mcuRow < encoder.progress.mcuRowsInImcuRow; ++mcuRow) {
    std::array<const Block*, kMaxBlocksPerMcu> firstMcu;
    std::array<size_t, kMaxBlocksPerMcu> steps;
    size_t count = 0;
    for (const uint32_t index : encoder.scan.entry.components()) {
      const EncComponent& component = encoder.frame.componentSlots[index];
      Block* const* rows = component.blocks.rows + storedImcuRow * component.v + mcuRow;
      for (uint32_t i = 0; i < component.mcuWidth * component.mcuHeight; ++i, ++count) {
        firstMcu[count] = rows[i / component.mcuWidth] + i % component.mcuWidth;
        steps[count] = component.mcuWidth;
      }
    }
    McuBlockList blocks;
    for (size_t mcu = 0; mcu < mcuCount; ++mcu) {
      for (size_t i = 0; i < count; ++i) blocks[i] = firstMcu[i][mcu * steps[i]].data();
      if (!code(blocks.data())) return false;
    }
  }
  return true;
}

}  // namespace nalvo::encode
