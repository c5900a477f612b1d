// The block coder. Its time goes to branches that depend on the picture, so it has few: vectors
// find the non-zero terms, codes are packed without a test, and stuffing is a pass of its own.
#include "jpeg/encode/entropy/block_coder.h"

#include <bit>
#include <cstdlib>

#include "core/bytes.h"
#include "jpeg/encode/entropy/bit_writer.h"
#include "jpeg/encode/entropy/symbols.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpeg/encode/entropy/block_coder.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::encode::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using Bytes = hn::ScalableTag<uint8_t>;
using Terms = hn::ScalableTag<int16_t>;

constexpr size_t kByteLanes = hn::MaxLanes(Bytes());
constexpr size_t kTermLanes = hn::MaxLanes(Terms());
static_assert(kByteLanes <= kCoderOvershoot);

// ---- Finding the terms ----

// A byte shuffle reaches 16 source bytes. Row q picks, for each zig-zag position, its byte from
// quarter q of a block, or zero.
constexpr size_t kQuarter = 16;
alignas(64) constexpr auto kZigzagShuffles = [] {
  std::array<std::array<uint8_t, kBlockArea>, 4> shuffles{};
  for (size_t k = 0; k < kBlockArea; ++k) {
    for (auto& shuffle : shuffles) shuffle[k] = 0x80;
    shuffles[jpeg::kNaturalOrder[k] / kQuarter][k] = jpeg::kNaturalOrder[k] % kQuarter;
  }
  return shuffles;
}();

// Bit k says whether the byte of zig-zag position k is not zero.
HWY_INLINE uint64_t zigzagMask(const int8_t* naturalBytes) {
  const auto* source = reinterpret_cast<const uint8_t*>(naturalBytes);
  uint64_t zeros = 0;
  HWY_UNROLL(4)
  for (size_t k = 0; k < kBlockArea; k += kByteLanes) {
    auto ordered = hn::Zero(Bytes());
    HWY_UNROLL(4)
    for (size_t quarter = 0; quarter < 4; ++quarter) {
      const auto picked =
          hn::TableLookupBytesOr0(hn::LoadDup128(Bytes(), source + quarter * kQuarter),
                                  hn::Load(Bytes(), &kZigzagShuffles[quarter][k]));
      ordered = hn::Or(ordered, picked);
    }
    uint8_t bits[8] = {};
    hn::StoreMaskBits(Bytes(), hn::Eq(ordered, hn::Zero(Bytes())), bits);
    zeros |= loadUnaligned<uint64_t>(bits) << k;
  }
  return ~zeros;
}

// Saturation keeps what matters here: whether a term is zero.
HWY_INLINE void storeAsBytes(hn::Vec<Terms> terms, int8_t* bytes) {
  const hn::Rebind<int8_t, Terms> narrow;
  hn::Store(hn::DemoteTo(narrow, terms), narrow, bytes);
}

// The mask of the non-zero AC terms. Their magnitudes are ORed into `seen`.
HWY_INLINE uint64_t findAcTerms(const int16_t* block, hn::Vec<Terms>& seen) {
  alignas(64) int8_t bytes[kBlockArea];
  HWY_UNROLL(8)
  for (size_t i = 0; i < kBlockArea; i += kTermLanes) {
    auto terms = hn::LoadU(Terms(), block + i);
    if (i == 0) terms = hn::IfThenZeroElse(hn::FirstN(Terms(), 1), terms);
    seen = hn::Or(seen, hn::Abs(terms));
    storeAsBytes(terms, bytes + i);
  }
  return zigzagMask(bytes);
}

// ---- From terms to symbols ----

// codeValue of every AC value, as extra bits << 4 | category. The middle stays in the cache.
constexpr int32_t kAcLimit = 1 << kMaxAcCategory;
constexpr auto kCodedValues = [] {
  std::array<uint16_t, size_t{2} * kAcLimit> table{};
  for (int32_t value = 1 - kAcLimit; value < kAcLimit; ++value) {
    const CodedValue coded = codeValue(value);
    table[value + kAcLimit] = static_cast<uint16_t>(coded.extraBits << 4 | coded.category);
  }
  return table;
}();

template <typename Table, typename Sink>
HWY_INLINE void visitBlock(const BlockWith<Table> block, uint64_t acTerms, Sink& sink) {
  const CodedValue dc = codeValue(block.dcDifference);
  sink.put(block.dc, dc.category, dc);
  size_t previous = 0;
  for (; acTerms != 0; acTerms &= acTerms - 1) {
    const size_t k = std::countr_zero(acTerms);
    auto zeros = static_cast<uint32_t>(k - previous - 1);
    previous = k;
    for (; HWY_UNLIKELY(zeros > kLongestRun); zeros -= kLongestRun + 1) {
      sink.put(block.ac, kSixteenZeros, {});
    }
    const ptrdiff_t value = block.coefficients[jpeg::kNaturalOrder[k]];
    const uint32_t packed = kCodedValues[value + kAcLimit];
    const CodedValue coded = {packed & 0xF, packed >> 4};
    sink.put(block.ac, runSymbol(zeros, coded.category), coded);
  }
  if (previous != kLastCoefficient) sink.put(block.ac, kEndOfBlock, {});
}

template <typename Table, typename Sink>
HWY_INLINE bool visitBlocks(std::span<const BlockWith<Table>> blocks, Sink& sink) {
  std::array<uint64_t, kMaxBlocksPerMcu> acTerms;
  auto acSeen = hn::Zero(Terms());
  int32_t dcSeen = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    acTerms[i] = findAcTerms(blocks[i].coefficients, acSeen);
    dcSeen |= std::abs(blocks[i].dcDifference);
  }
  const auto excess = hn::ShiftRight<kMaxAcCategory>(acSeen);
  if (dcSeen >> kMaxDcCategory != 0 || !hn::AllTrue(Terms(), hn::Eq(excess, hn::Zero(Terms())))) {
    return false;
  }
  for (size_t i = 0; i < blocks.size(); ++i) visitBlock(blocks[i], acTerms[i], sink);
  return true;
}

// ---- From symbols to bytes ----

struct SymbolCounter {
  HWY_INLINE static void put(uint64_t* counts, uint32_t symbol, CodedValue /*value*/) {
    ++counts[symbol];
  }
};

// Stores eight bytes after every code and keeps those that are whole.
struct BitPacker {
  uint64_t bits;
  size_t count;
  uint8_t* out;

  HWY_INLINE void put(const EncDerivedTbl* table, uint32_t symbol, CodedValue value) {
    const size_t length = table->lengths[symbol] + value.category;
    bits = bits << length | (table->codes[symbol] << value.category | value.extraBits);
    count += length;
    storeBe64(out, bits << (-count & 63));
    out += count / 8;
    count %= 8;
  }
};

// Copies the bytes with a zero after each 0xFF. A vector without any 0xFF must follow `end`.
HWY_INLINE uint8_t* copyStuffed(const uint8_t* from, const uint8_t* end, uint8_t* to) {
  while (from < end) {
    const auto bytes = hn::LoadU(Bytes(), from);
    hn::StoreU(bytes, Bytes(), to);
    const auto prefixes = hn::Eq(bytes, hn::Set(Bytes(), kMarkerPrefix));
    if (HWY_LIKELY(hn::AllFalse(Bytes(), prefixes))) {
      from += kByteLanes;
      to += kByteLanes;
    } else {
      const size_t copied = hn::FindKnownFirstTrue(Bytes(), prefixes) + 1;
      to[copied] = 0;
      from += copied;
      to += copied + 1;
    }
  }
  return to - (from - end);
}

}  // namespace

uint8_t* codeBlocks(std::span<const BlockToCode> blocks, PendingBits& pending, uint8_t* out) {
  uint8_t raw[kMaxBlocksPerMcu * (kMaxRawBlockBytes + 1) + kByteLanes];
  BitPacker packer = {pending.bits, pending.count, raw};
  if (!visitBlocks(blocks, packer)) return nullptr;
  pending = {packer.bits, static_cast<uint32_t>(packer.count)};
  hn::StoreU(hn::Zero(Bytes()), Bytes(), packer.out);
  return copyStuffed(raw, packer.out, out);
}

bool countBlocks(std::span<const BlockToCount> blocks) {
  SymbolCounter counter;
  return visitBlocks(blocks, counter);
}

uint64_t significantTerms(const int16_t* block, uint32_t lowestBit) {
  alignas(64) int8_t bytes[kBlockArea];
  for (size_t i = 0; i < kBlockArea; i += kTermLanes) {
    const auto magnitudes = hn::Abs(hn::LoadU(Terms(), block + i));
    storeAsBytes(hn::ShiftRightSame(magnitudes, static_cast<int>(lowestBit)), bytes + i);
  }
  return zigzagMask(bytes);
}

}  // namespace nalvo::encode::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::encode {

HWY_EXPORT(codeBlocks);
HWY_EXPORT(countBlocks);
HWY_EXPORT(significantTerms);

uint8_t* codeBlocks(std::span<const BlockToCode> blocks, PendingBits& pending, uint8_t* out) {
  return HWY_DYNAMIC_DISPATCH(codeBlocks)(blocks, pending, out);
}

bool countBlocks(std::span<const BlockToCount> blocks) {
  return HWY_DYNAMIC_DISPATCH(countBlocks)(blocks);
}

uint64_t significantTerms(const int16_t* block, uint32_t lowestBit) {
  return HWY_DYNAMIC_DISPATCH(significantTerms)(block, lowestBit);
}

uint8_t* encode_one_block_neon(EncWorkState* state, uint8_t* out, const int16_t* block,
                               int32_t dcPrediction, const EncDerivedTbl* dc,
                               const EncDerivedTbl* ac) {
  const BlockToCode one = {block, block[0] - static_cast<int16_t>(dcPrediction), dc, ac};
  return codeBlocks({&one, 1}, state->pending, out);
}

int encode_one_block(EncWorkState* state, const int16_t* block, int32_t dcPrediction,
                     const EncDerivedTbl* dc, const EncDerivedTbl* ac) {
  EncDest& dest = *state->dest;
  if (!dest.ensureRoom(roomForBlocks(1))) return 0;
  const uint8_t* end = encode_one_block_neon(state, dest.position(), block, dcPrediction, dc, ac);
  if (end != nullptr) dest.advanceTo(end);
  return end != nullptr;
}

}  // namespace nalvo::encode
#endif
