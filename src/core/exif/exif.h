// The stages of reading EXIF data. A "block" is TIFF data in memory; offsets count from its start.
#pragma once

#include <cstdint>
#include <memory>

#include "core/export.h"
#include "core/stream_reader.h"
#include "core/tiff_view.h"
#include "nalvo/exif.h"

namespace nalvo {

using ExifInfoPtr = std::unique_ptr<ExifInfo, DeleteWith<DRUVJ_DestroyExifInfo>>;

// One directory entry.
struct ExifField {
  uint16_t tag;
  TiffType type;
  uint32_t count;
  uint32_t size;   // of all values, in bytes
  uint32_t value;  // a single number of up to 32 bits; otherwise the offset of the values
};
static_assert(sizeof(ExifField) == 16);

// Find the EXIF segment behind the SOI at which `reader` stands, and read it. They differ in their
// log lines, and in that the second always copies the block.
NALVO_EXPORT int DRUVJ_GetExifInfo(StreamReader* reader, ExifInfo* exif);
NALVO_EXPORT int DRUVJ_GetTiffInfo(StreamReader* reader, ExifInfo* exif);

// DRUVJ_CreatExifInfo for a decode of the job, whose cancel or end stops the walk: a source may
// hold no EXIF and go on for as long as the job is wanted. Null when there is none or it stopped.
ExifInfoPtr readExifForDecode(DecInfo& job);

// Returns 1 when the block's header is valid, however damaged its directories are.
NALVO_EXPORT int DRUVJ_ReadExifInfo(const uint8_t* block, uint32_t unused, uint32_t length,
                                    ExifInfo* exif);

// Returns 1 when the entry and its values lie inside the block.
NALVO_EXPORT int DRUVJ_ReadExifField(const uint8_t* block, uint32_t offset, uint32_t length,
                                     int littleEndian, ExifField* field);

// Each reads one directory, and returns the offset of the next, or 0.
NALVO_EXPORT uint32_t DRUVJ_Read0thIFDInfo(const uint8_t* block, uint32_t offset, uint32_t length,
                                           int littleEndian, ExifInfo* exif);
NALVO_EXPORT uint32_t DRUVJ_ReadExifIFDInfo(const uint8_t* block, uint32_t offset, uint32_t length,
                                            int littleEndian, ExifInfo* exif);
NALVO_EXPORT uint32_t DRUVJ_ReadGpsIFDInfo(const uint8_t* block, uint32_t offset, uint32_t length,
                                           int littleEndian, GpsInfo* gps);

// Looks for the JPEG preview of a TIFF file of `length` bytes, and stores its offset as the job's
// JPEG start. Returns 1 for a valid header, 0 for an invalid one, and 201 without data.
NALVO_EXPORT int DRUVJ_ReadTiffInfo(DecInfo* job, StreamReader* reader, uint32_t length,
                                    void* unused);

// The same search in one directory and below it. Returns the offset of the next, or 0.
NALVO_EXPORT uint32_t DRUVJ_ReadTiffIFDInfo(DecInfo* job, StreamReader* reader, uint32_t offset,
                                            uint32_t length, int littleEndian, void* unused);

// Uncompressed thumbnails need no decoding. Returns 1.
NALVO_EXPORT int DRUVJ_DecodeUncompressThumbnail();

}  // namespace nalvo
