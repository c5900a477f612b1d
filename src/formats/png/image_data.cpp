// Walking the IDAT chunks and inflating them.
#include "formats/png/image_data.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "formats/png/reader.h"

using namespace nalvo;
using namespace nalvo::formats::png;

namespace {

// Feeds the data of consecutive IDAT chunks to zlib and keeps the place in them, so that reading
// can also resume inside a chunk. startImageData must run before inflateImageData, which refills
// the input buffer whenever zlib has used it up and crosses into the next chunk when the current
// one is spent. The position, the running CRC and the input buffer all live in the row index's
// ImageData. Hence a row index must exist, which the exported functions test and the internal ones
// take for granted.
constexpr uint32_t kCrcSize = 4;
constexpr char kNotEnoughData[] = "Not enough image data";

ImageData& dataOf(NpngReader& reader) { return reader.row_index->data; }

// The source stands at `offset`.
void readChunkHeader(NpngReader& reader, uint32_t offset) {
  uint8_t header[kChunkHeaderSize];
  npng_read_data(&reader, header, sizeof header);
  const uint8_t* name = header + 4;
  // Any other chunk means that the IDAT run is over while more bytes were wanted.
  if (std::memcmp(name, "IDAT", 4) != 0) png_error(reader.png, kNotEnoughData);

  ImageData& data = dataOf(reader);
  data.idat_offset = offset;
  data.chunkLength = data.chunkLeft = png_get_uint_31(reader.png, header);
  // A PNG CRC covers the name and the data but not the length field.
  data.crc = crc32(0, name, 4);
}

// Reads as many of `wanted` bytes as the input buffer holds, and returns how many.
uint32_t readChunkBytes(NpngReader& reader, uint32_t wanted) {
  ImageData& data = dataOf(reader);
  // The caller adjusts its own count of what is left. Skipping 20000 bytes takes reads of 8192,
  // 8192 and 3616.
  const uint32_t count = std::min<uint32_t>(wanted, sizeof data.input);
  npng_read_data(&reader, data.input, count);
  data.crc = crc32(data.crc, data.input, count);
  return count;
}

void refill(NpngReader& reader) {
  ImageData& data = dataOf(reader);
  // A loop, since IDAT chunks may be empty. A chunk at 33 with 100 bytes of data is followed by
  // one at 33 + 8 + 100 + 4 = 145.
  while (data.chunkLeft == 0) {
    png_opt_crc_finish(&reader, 0);
    readChunkHeader(reader, data.idat_offset + kChunkHeaderSize + data.chunkLength + kCrcSize);
  }
  z_stream& stream = data.inflater.stream();
  // This discards whatever the buffer held, so a refill is due only once `avail_in` is 0.
  stream.next_in = data.input;
  stream.avail_in = readChunkBytes(reader, data.chunkLeft);
  data.chunkLeft -= stream.avail_in;
}

void seekOrRaise(NpngReader& reader, uint32_t offset) {
  if (npng_seek_data(&reader, offset) != 0) png_error(reader.png, kSeekError);
}

}  // namespace

void nalvo::formats::png::startImageData(NpngReader& reader) {
  if (!dataOf(reader).inflater.start()) png_error(reader.png, kOutOfMemory);
  // libpng has already consumed the header, so the source goes back 8 bytes to read it again into
  // ImageData.
  const uint32_t offset = reader.source.bytes_read_total - kChunkHeaderSize;
  seekOrRaise(reader, offset);
  readChunkHeader(reader, offset);
}

void nalvo::formats::png::inflateImageData(NpngReader& reader, std::span<uint8_t> out,
                                           bool endsData) {
  z_stream& stream = dataOf(reader).inflater.stream();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  // zlib may hold output back although it has no input left, so it is asked before each refill.
  for (;;) {
    const int result = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible, for example for lack of input, and more
    // input cures it.
    const bool sound = result == Z_OK || result == Z_BUF_ERROR;
    if (stream.avail_out == 0 && (sound || result == Z_STREAM_END || endsData)) return;
    // A stream that ends before `out` is full also lands here, with no message from zlib.
    if (!sound) png_error(reader.png, stream.msg ? stream.msg : kNotEnoughData);
    if (stream.avail_in == 0) refill(reader);
  }
}

int npng_set_read_offset(NpngReader* reader, uint32_t idatOffset, uint32_t bytesLeft) {
  if (!reader || !reader->row_index) return -1;
  seekOrRaise(*reader, idatOffset);
  readChunkHeader(*reader, idatOffset);
  ImageData& data = dataOf(*reader);
  // Replaces the full length set by the header. With a chunk at 1000 of 500 bytes and 120 left,
  // the seek goes to 1388. The inflater is not touched, so its state must already match that
  // place.
  data.chunkLeft = bytesLeft;
  return npng_seek_data(reader, idatOffset + kChunkHeaderSize + data.chunkLength - bytesLeft);
}

int png_opt_crc_finish(NpngReader* reader, uint32_t skip) {
  if (!reader || !reader->row_index) return 0;
  while (skip > 0) skip -= readChunkBytes(*reader, skip);
  uint8_t stored[kCrcSize];
  npng_read_data(reader, stored, sizeof stored);
  if (loadBe32(stored) == dataOf(*reader).crc) return 0;
  png_warning(reader->png, "IDAT: CRC error");
  return 1;
}

void npng_read_finish_IDAT(NpngReader* reader) {
  if (!reader || !reader->row_index) return;
  ImageData& data = dataOf(*reader);
  // The skipped bytes are read into the same buffer, so pending input there is given up first.
  data.inflater.stream().avail_in = 0;
  png_opt_crc_finish(reader, std::exchange(data.chunkLeft, 0));
}
