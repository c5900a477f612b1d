// Uncompressed BMP rows: a decoder and a row writer for each bit count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/bmp/decoder.h"

// The decoders write `rowCount` output rows in stored order, or as many as the source holds, and
// return how many they wrote.
using BmpDecodeFn = uint32_t(BMPDecInfo* bmp, uint8_t* firstPixel, uint32_t rowCount);
NALVO_EXPORT BmpDecodeFn DRUVI_BMP_Decode1bitBMP, DRUVI_BMP_Decode4bitBMP, DRUVI_BMP_Decode8bitBMP,
    DRUVI_BMP_Decode16bitBMP, DRUVI_BMP_Decode24bitBMP, DRUVI_BMP_Decode32bitBMP;

// The writers convert `count` pixels of a row and store them `step` bytes apart.
using BmpPaletteWriterFn = void(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                                const nalvo::formats::bmp::PaletteEntry* palette,
                                nalvo::ColorType type);
NALVO_EXPORT BmpPaletteWriterFn DRUVI_BMP_Write1bitOutput, DRUVI_BMP_Write4bitOutput,
    DRUVI_BMP_Write8bitOutput;

NALVO_EXPORT void DRUVI_BMP_Write16bitOutput(const uint8_t* row, uint8_t* out, uint32_t count,
                                             ptrdiff_t step,
                                             const nalvo::formats::bmp::BitFields* fields,
                                             nalvo::ColorType type);

using BmpDirectWriterFn = void(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step,
                               nalvo::ColorType type);
NALVO_EXPORT BmpDirectWriterFn DRUVI_BMP_Write24bitOutput, DRUVI_BMP_Write32bitOutput;

// These take sums of four samples: of R << 20 | G << 10 | B, or, "with alpha", of the quarters of a
// 32-bit pixel's bytes.
using BmpSumWriterFn = void(const uint32_t* sums, uint8_t* out, uint32_t count, ptrdiff_t step,
                            nalvo::ColorType type);
NALVO_EXPORT BmpSumWriterFn DRUVI_BMP_WriteResizedOutput, DRUVI_BMP_WriteResizedOutputWithAlpha;
