// The marker segments of a JPEG stream, and the orders in which the encoder writes them.
//
// Each writer makes its own room. It returns 1, or 0 when the output has failed, then or earlier.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

enum class TableClass : uint32_t { Dc = 0, Ac = 1 };

// ---- Streams ----

// SOI and APP0, with which every stream starts.
int writeStreamStart(JEInfo& encoder);

// The whole baseline header, SOI to SOS.
NALVO_EXPORT int __ruv_jpeg_enc_make_header(JEInfo* encoder);

// The quantisation tables and SOF2.
NALVO_EXPORT int njpeg_write_frame_header(JEInfo* encoder);

// The Huffman tables that the current scan still needs, DRI if the interval has changed, and SOS.
NALVO_EXPORT int njpeg_wirte_scan_header(JEInfo* encoder);

// Pads the last byte, writes EOI, hands everything on and frees the staging area.
NALVO_EXPORT int __ruv_jpeg_enc_make_end_mark(JEInfo* encoder);

// The same without EOI, for a band that another follows.
NALVO_EXPORT int __ruv_jpeg_enc_make_without_end_mark(JEInfo* encoder);

// ---- Segments ----

NALVO_EXPORT int __ruv_jpeg_enc_write_2bytes(JEInfo* encoder, uint16_t value);
NALVO_EXPORT int __ruv_jpeg_enc_write_4bytes(JEInfo* encoder, uint16_t first, uint16_t second);

// JFIF 1.01 at 59 dots a centimetre.
NALVO_EXPORT int __ruv_jpeg_enc_write_app0_marker(JEInfo* encoder);

// The encoder's EXIF record, if it has one. A thumbnail that does not fit the segment is left out;
// a record that does not fit even then fails the encode.
NALVO_EXPORT int __ruv_jpeg_enc_write_app1_marker(JEInfo* encoder);

// The color transform of ITU T.872: YCbCr, or in the second form none.
NALVO_EXPORT int __ruv_jpeg_enc_write_app14_marker(JEInfo* encoder);
NALVO_EXPORT int __ruv_jpeg_enc_write_app14_marker_II(JEInfo* encoder);

// The encoder has no further application segments, so this writes nothing.
NALVO_EXPORT int __ruv_jpeg_enc_write_appn_marker(JEInfo* encoder);

NALVO_EXPORT int __ruv_jpeg_enc_write_com_marker(JEInfo* encoder);

// A table is written once, and again only after it has been rebuilt.
NALVO_EXPORT int __ruv_jpeg_enc_write_dqt_marker(JEInfo* encoder, uint32_t number);
NALVO_EXPORT int __ruv_jpeg_enc_write_dht_marker(JEInfo* encoder, uint32_t number,
                                                 TableClass tableClass);

// `marker` is 0xFFC0 or 0xFFC2.
NALVO_EXPORT int __ruv_jpeg_enc_write_sof_marker(JEInfo* encoder, uint16_t marker);

NALVO_EXPORT int __ruv_jpeg_enc_write_sos_marker(JEInfo* encoder);

}  // namespace nalvo::encode
