// The encoder's Huffman tables: which ones it uses, and the code that each gives a symbol.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// How many symbols a table lists, at most 256.
size_t symbolCount(const HuffmanCodeList& list);

// Installs the four tables and derives their codes. All of these return 1 or 0.
NALVO_EXPORT int __ruv_jpeg_enc_prepare_huffman_code(JEInfo* encoder);

// Installs the optimal tables of the encode's options, or else the standard ones.
NALVO_EXPORT int __ruv_jpeg_enc_set_huffman_spec_tbl(JEInfo* encoder);

// Fills `spec`, as not yet sent, from 17 counts and as many symbols as they add up to.
NALVO_EXPORT int __ruv_jpeg_enc_create_huffman_tbl(JEInfo* encoder, const uint8_t* bits,
                                                   const uint8_t* values, EncHuffSpec* spec);

// Assigns the canonical codes of ITU T.81 Annex C. An empty slot gets a tracked block.
NALVO_EXPORT int __ruv_jpeg_enc_prepare_derived_tbl(JEInfo* encoder, uint8_t isDc, uint8_t number,
                                                    EncDerivedTbl** slot);
NALVO_EXPORT int __ruv_jpeg_enc_prepare_derived_tblDC(JEInfo* encoder, uint8_t number,
                                                      EncDerivedTbl** slot);

}  // namespace nalvo::encode
