// Sequential Huffman coding of quantised blocks, and the counting of their symbols.
#pragma once

#include <span>

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// A block with its DC and AC table: codes to write it with, or counts to add its symbols to.
template <typename Table>
struct BlockWith {
  const int16_t* coefficients;
  int32_t dcDifference;
  Table* dc;
  Table* ac;
};

using BlockToCode = BlockWith<const EncDerivedTbl>;
using BlockToCount = BlockWith<uint64_t>;

// A DC code and 63 AC codes of 16 bits with the most extra bits, after 7 pending bits.
inline constexpr size_t kMaxRawBlockBytes = (7 + (16 + 11) + 63 * (16 + 10)) / 8;

// The coder stores whole vectors, so it may write this far past the bytes that it means.
inline constexpr size_t kCoderOvershoot = 64;

// The room that coding needs at worst, with a zero stuffed after every byte.
constexpr size_t roomForBlocks(size_t count) {
  return 2 * kMaxRawBlockBytes * count + kCoderOvershoot;
}

// Codes up to ten blocks at `out` and returns the end of their whole bytes. Null, with nothing
// written, when a value is beyond the largest category.
uint8_t* codeBlocks(std::span<const BlockToCode> blocks, PendingBits& pending, uint8_t* out);

// False, with nothing counted, when a value is beyond the largest category.
bool countBlocks(std::span<const BlockToCount> blocks);

// Bit k says whether the term at zig-zag position k has a magnitude of at least 2^lowestBit.
uint64_t significantTerms(const int16_t* block, uint32_t lowestBit);

// codeBlocks for one block; `out` needs roomForBlocks(1).
NALVO_EXPORT uint8_t* encode_one_block_neon(EncWorkState* state, uint8_t* out, const int16_t* block,
                                            int32_t dcPrediction, const EncDerivedTbl* dc,
                                            const EncDerivedTbl* ac);

// The same at the write position of the state's destination. Returns 1 or 0.
NALVO_EXPORT int encode_one_block(EncWorkState* state, const int16_t* block, int32_t dcPrediction,
                                  const EncDerivedTbl* dc, const EncDerivedTbl* ac);

}  // namespace nalvo::encode
