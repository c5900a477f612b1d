// What the markers of a JPEG say: the frame, its tables, and the header of the current scan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/checked.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

inline constexpr uint32_t kTableSlots = 4;
inline constexpr uint32_t kMaxBlocksInMcu = 10;

enum class FrameKind : uint8_t { None = 0, Sequential = 1, Progressive = 2 };

enum class ColorSpace : uint8_t { Unknown = 0, Gray, Rgb, YCbCr, Cmyk, Ycck };

// In natural (row-major) order.
using QuantTable = std::array<uint16_t, 64>;

// A Huffman table as DHT gives it.
struct HuffTable {
  std::array<uint8_t, 17> counts{};  // of the codes of each length; entry 0 is unused
  std::array<uint8_t, 256> symbols{};

  bool operator==(const HuffTable&) const = default;
};

// The tables in force. Scans copy what they use, so a later segment may simply overwrite one.
struct CodingTables {
  std::array<std::optional<QuantTable>, kTableSlots> quant;
  std::array<std::optional<HuffTable>, kTableSlots> dc;
  std::array<std::optional<HuffTable>, kTableSlots> ac;
};

// The segments that the parser has met.
struct MarkerFlags {
  bool scanSeen = false;
  bool dhtSeen = false;
  bool dqtSeen = false;
  bool app0Seen = false;
  bool adobeSeen = false;
  uint8_t adobeTransform = 1;
};

struct ComponentInfo {
  uint8_t id = 0;
  uint8_t quantTableNumber = 0;
  uint32_t h = 1;  // sampling factors, 1 to 4
  uint32_t v = 1;

  uint32_t sampleWidth = 0;  // at full scale
  uint32_t sampleHeight = 0;
  uint32_t widthInBlocks = 0;
  uint32_t heightInBlocks = 0;

  // The table that was in force at the component's first scan.
  std::optional<QuantTable> quantizers;
};

struct Frame {
  FrameKind kind = FrameKind::None;
  ColorSpace colorSpace = ColorSpace::Unknown;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t componentCount = 0;
  std::array<ComponentInfo, kMaxComponents> components;
  uint32_t maxH = 1;
  uint32_t maxV = 1;
  uint32_t firstScanComponents = 0;  // how many the first SOS named

  bool isProgressive() const { return kind == FrameKind::Progressive; }
  bool firstScanIsPartial() const { return firstScanComponents < componentCount; }

  // An interleaved MCU in image pixels. An iMCU row is as high as one, whatever the scan.
  uint32_t mcuWidth() const { return 8 * maxH; }
  uint32_t mcuHeight() const { return 8 * maxV; }
  uint32_t mcuColumns() const { return ceilDiv(width, mcuWidth()); }
  uint32_t imcuRows() const { return ceilDiv(height, mcuHeight()); }
  bool isWholeMcus() const { return width % mcuWidth() == 0 && height % mcuHeight() == 0; }

  // Works out the components' sizes from the frame's size and the sampling factors.
  void deriveGeometry() {
    for (ComponentInfo& component : components) {
      component.sampleWidth = ceilDiv(component.h * width, maxH);
      component.sampleHeight = ceilDiv(component.v * height, maxV);
      component.widthInBlocks = ceilDiv(component.sampleWidth, 8);
      component.heightInBlocks = ceilDiv(component.sampleHeight, 8);
    }
  }
};

struct ScanComponent {
  uint8_t index = 0;  // in the frame
  uint8_t dcTableNumber = 0;
  uint8_t acTableNumber = 0;

  // The component's blocks in one MCU: h by v when the scan is interleaved, else one.
  uint32_t blocksAcross = 1;
  uint32_t blocksDown = 1;
};

// The marker parser fills the SOS fields, and DRUVJ_SetupScan the geometry.
struct Scan {
  uint32_t componentCount = 0;
  std::array<ScanComponent, kMaxComponents> components;
  uint32_t spectralStart = 0;  // Ss
  uint32_t spectralEnd = 0;    // Se
  uint32_t bitHigh = 0;        // Ah
  uint32_t bitLow = 0;         // Al

  uint32_t mcusPerRow = 0;
  uint32_t mcuRows = 0;
  uint32_t mcuRowsPerImcu = 1;  // more than one only in a scan of a single component
  uint32_t blocksInMcu = 0;

  bool isInterleaved() const { return componentCount > 1; }
};

}  // namespace nalvo::jpeg
