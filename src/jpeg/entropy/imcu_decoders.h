// The decoders of one iMCU row of a sequential scan. Each fills the sample rows with what the
// output needs of the row `jpeg->imcuRow`, and counts it; see walkImcuRow for the results.
#pragma once

#include <array>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// ---- The whole picture ----

// At full scale.
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples);

// At any reduced scale, by way of those below. Error at full scale.
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcu_resize(JpegInfo* jpeg, ComponentRows samples);

NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize2to1(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize4to1(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize8to1(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize8to1_YUV444(JpegInfo* jpeg,
                                                               ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize8to1_YUV422H2V1(JpegInfo* jpeg,
                                                                   ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize8to1_YUV420(JpegInfo* jpeg,
                                                               ComponentRows samples);

// With any MCU decoder: for 3/8, and for the first scan of a progressive image.
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResizeNto1(JpegInfo* jpeg, ComponentRows samples,
                                                        DecodeMcuFunc decode);

// Below 1/8.
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResizeMore16(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize16_YUV444(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize16_YUV420(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize16_YUV422H1V2(JpegInfo* jpeg,
                                                                 ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_DecodeSingleiMcuResize16_YUV422H2V1(JpegInfo* jpeg,
                                                                 ComponentRows samples);

// With larger transforms for the subsampled components.
NALVO_EXPORT RowResult DRUVJ_DecompressOnepass(JpegInfo* jpeg, ComponentRows samples);

// ---- A band, reading the stream from the top or from a mid-point ----

NALVO_EXPORT RowResult DRUVJ_PartialDecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_PartialDecodeSingleiMcu_resize(JpegInfo* jpeg, ComponentRows samples);

// DRUVJ_PartialDecodeSingleiMcu_resize calls these with the MCU decoder of the scale. One-pass mode
// chooses its own.
NALVO_EXPORT RowResult DRUVJ_PartialDecodeSingleiMcuResizeNto1(JpegInfo* jpeg,
                                                               ComponentRows samples,
                                                               DecodeMcuFunc decode);
NALVO_EXPORT RowResult DRUVJ_PartialDecodeSingleiMcuResize8to1(JpegInfo* jpeg,
                                                               ComponentRows samples,
                                                               DecodeMcuFunc decode);
NALVO_EXPORT RowResult DRUVJ_PartialDecodeSingleiMcuResizeMore16(JpegInfo* jpeg,
                                                                 ComponentRows samples,
                                                                 DecodeMcuFunc decode);
NALVO_EXPORT RowResult DRUVJ_PartialDecompressOnepass(JpegInfo* jpeg, ComponentRows samples,
                                                      DecodeMcuFunc decode);

// Hands the band's MCUs to the job's crop encoder.
NALVO_EXPORT RowResult DRUVJ_CropDecodeNEncodeSingleiMcu(JpegInfo* jpeg);

// ---- A region, from the snapshots of a region map ----

NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcu_resize(JpegInfo* jpeg, ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcuResize2to1(JpegInfo* jpeg,
                                                              ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcuResize4to1(JpegInfo* jpeg,
                                                              ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcuResize8to1(JpegInfo* jpeg,
                                                              ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcuResizeMore16(JpegInfo* jpeg,
                                                                ComponentRows samples);
NALVO_EXPORT RowResult DRUVJ_RegionDecompressOnepass(JpegInfo* jpeg, ComponentRows samples);

// The reduced ones by scale index.
NALVO_EXPORT const std::array<DecodeSingleiMcuFunc, Scale::kSmallest + 1> pRegionDecodingResize;

// ---- No samples; a tolerated failure gives End ----

// Records snapshots, which a scan word leaves invalid, or in scan mode 1 chunk records.
NALVO_EXPORT RowResult DRUVJ_RegionDecodeSingleiMcuScan(JpegInfo* jpeg, ComponentRows unused,
                                                        uint32_t scanWord, uint32_t scanMode);

NALVO_EXPORT RowResult DRUVJ_SkipSingleiMcu(JpegInfo* jpeg);

}  // namespace nalvo::jpeg
