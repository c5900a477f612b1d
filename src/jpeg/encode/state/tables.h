// The quantisation and Huffman tables of an encode, and the options that choose them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/state/block.h"
#include "jpeg/state/standard_tables.h"

namespace nalvo::encode {

using jpeg::Block;
using jpeg::HuffmanCodeList;
using jpeg::kBlockArea;
using jpeg::kBlockSide;
using jpeg::SampleRows;

inline constexpr size_t kQuantTableCount = 4;
inline constexpr size_t kHuffmanTableCount = 2;  // luma, chroma
inline constexpr size_t kSymbolCount = 256;

// The number of a component's quantisation table and of its two Huffman tables.
inline constexpr uint8_t kLumaTables = 0;
inline constexpr uint8_t kChromaTables = 1;

// What a DQT segment says, in natural order.
struct EncQuantTable {
  std::array<uint8_t, kBlockArea> values;
  bool sent;
};

// Division by eight times each quantiser, rounded, as a multiplication:
// ((magnitude + correction) * reciprocal) >> (16 + shift), where scale is 2^(16 - shift).
struct EncDivisors {
  std::array<uint16_t, kBlockArea> reciprocal;
  std::array<uint16_t, kBlockArea> correction;
  std::array<uint16_t, kBlockArea> scale;
  std::array<uint16_t, kBlockArea> shift;
};

// What a DHT segment says.
struct EncHuffSpec {
  HuffmanCodeList list;
  bool sent;
};

// The code of each symbol, right-aligned. A symbol without a code has length 0.
struct EncDerivedTbl {
  std::array<uint32_t, kSymbolCount> codes;
  std::array<uint8_t, kSymbolCount> lengths;
};

// How often each symbol occurs. The last entry is the table builder's own.
using SymbolCounts = std::array<uint64_t, kSymbolCount + 1>;

// Something that exists once for each DC and each AC table.
template <typename T>
struct PerHuffmanTable {
  std::array<T, kHuffmanTableCount> dc;
  std::array<T, kHuffmanTableCount> ac;

  std::array<T, kHuffmanTableCount>& of(bool isDc) { return isDc ? dc : ac; }
};

// The choices of one encode. The bands of a parallel encode share one and only read it.
struct EncOption {
  uint32_t quality = 0;
  PerHuffmanTable<HuffmanCodeList> tables{};
  int32_t hasOptimalTables = 0;

  static EncOption withQuality(int32_t quality) {
    return {.quality = static_cast<uint32_t>(quality)};
  }
};

}  // namespace nalvo::encode
