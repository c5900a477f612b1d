// The best Huffman table of at most 16 bits for a set of symbol counts.
#pragma once

#include <cstdint>

#include "core/export.h"
#include "jpeg/encode/state/tables.h"

namespace nalvo::encode {

// Builds `list` from 257 counts, which it uses up. No symbol gets a code of ones only.
NALVO_EXPORT void druv_jpeg_gen_optimal_table(const void* unused, HuffmanCodeList* list,
                                              uint64_t* counts);

// The same for a progressive scan, whose header then has to send the table again.
NALVO_EXPORT void njpeg_gen_optimal_table(const void* unused, EncHuffSpec* spec, uint64_t* counts);

}  // namespace nalvo::encode
