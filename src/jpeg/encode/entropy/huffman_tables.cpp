// Installing Huffman tables and deriving their codes.
#include "jpeg/encode/entropy/huffman_tables.h"

#include <algorithm>
#include <numeric>

#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {

// Turns lists of code lengths and symbols into the codes that the block coder looks up.
// Preparation first installs four lists as specs, then derives a code table from each spec, so a
// changed list has no effect on coding until both steps have run. The derived tables are blocks
// tracked by the encoder and are reused when preparation runs again.
size_t symbolCount(const HuffmanCodeList& list) {
  return std::min(std::accumulate(list.bits.begin() + 1, list.bits.end(), size_t{0}), kSymbolCount);
}

int __ruv_jpeg_enc_create_huffman_tbl(JEInfo* /*encoder*/, const uint8_t* bits,
                                      const uint8_t* values, EncHuffSpec* spec) {
  *spec = {};
  // The counts go in first, because `symbolCount` reads them from the spec to decide how many
  // symbols to copy.
  std::copy_n(bits, spec->list.bits.size(), spec->list.bits.begin());
  std::copy_n(values, symbolCount(spec->list), spec->list.values.begin());
  return 1;
}

int __ruv_jpeg_enc_set_huffman_spec_tbl(JEInfo* encoder) {
  static constexpr PerHuffmanTable<HuffmanCodeList> kStandard = {jpeg::kStandardDcTables,
                                                                 jpeg::kStandardAcTables};
  EncTables& tables = encoder->tables;
  const auto& lists = tables.optimal != nullptr ? tables.optimal->tables : kStandard;
  const auto install = [encoder](const HuffmanCodeList& list, EncHuffSpec& spec) {
    __ruv_jpeg_enc_create_huffman_tbl(encoder, list.bits.data(), list.values.data(), &spec);
  };
  for (size_t number = 0; number < kHuffmanTableCount; ++number) {
    install(lists.dc[number], tables.specs.dc[number]);
    install(lists.ac[number], tables.specs.ac[number]);
  }
  return 1;
}

int __ruv_jpeg_enc_prepare_derived_tbl(JEInfo* encoder, uint8_t isDc, uint8_t number,
                                       EncDerivedTbl** slot) {
  if (number >= kHuffmanTableCount) return 0;
  // A slot that is already filled keeps its block, and the new codes overwrite the old ones in
  // place.
  if (*slot == nullptr) *slot = allocateTracked<EncDerivedTbl>(*encoder);
  if (*slot == nullptr) {
    logReason("__ruv_jpeg_enc_prepare_derived_tbl", kAllocationFailed, 4006);
    return 0;
  }
  const HuffmanCodeList& list = encoder->tables.specs.of(isDc != 0)[number].list;
  EncDerivedTbl& derived = **slot;
  // Clearing leaves length 0 for symbols that the list lacks, also when the block held another
  // table before.
  derived = {};
  size_t next = 0;
  uint32_t code = 0;
  // Codes count up within a length, and doubling appends a zero bit for the next. Two codes of
  // length 2 and one of length 3 become 00, 01 and, from 2 * 2 = 4, 100.
  for (size_t length = 1; length < list.bits.size(); ++length, code *= 2) {
    // The cap keeps the walk inside the symbol list when the counts add up to more than 256.
    const size_t end = std::min(next + list.bits[length], kSymbolCount);
    for (; next < end; ++next) {
      derived.codes[list.values[next]] = code++;
      derived.lengths[list.values[next]] = static_cast<uint8_t>(length);
    }
  }
  return 1;
}

int __ruv_jpeg_enc_prepare_derived_tblDC(JEInfo* encoder, uint8_t number, EncDerivedTbl** slot) {
  if (__ruv_jpeg_enc_prepare_derived_tbl(encoder, /*isDc=*/1, number, slot)) return 1;
  return kEncodeLog.failPrinting(0, "__ruv_jpeg_enc_prepare_derived_tbl : memalloc Fail!!\n");
}

int __ruv_jpeg_enc_prepare_huffman_code(JEInfo* encoder) {
  __ruv_jpeg_enc_set_huffman_spec_tbl(encoder);
  PerHuffmanTable<EncDerivedTbl*>& derived = encoder->tables.derived;
  for (uint8_t number = 0; number < kHuffmanTableCount; ++number) {
    // Slots are passed by address so that new blocks land in the encoder's tables. The first
    // failure ends the loop.
    if (!__ruv_jpeg_enc_prepare_derived_tblDC(encoder, number, &derived.dc[number]) ||
        !__ruv_jpeg_enc_prepare_derived_tbl(encoder, /*isDc=*/0, number, &derived.ac[number])) {
      return 0;
    }
  }
  return 1;
}

}  // namespace nalvo::encode
