// One TIFF entry of each type that EXIF data needs.
#include "jpeg/encode/markers/tiff_entries.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"

namespace nalvo::encode {
namespace {

// Builds little-endian TIFF directory entries and the data that their values point to. Each tag
// writer ends in writeEntry, which lays out the twelve bytes and returns the place of the next
// entry. Byte strings of up to four bytes stand in the entry itself; longer ones and rationals go
// to the data cursor, and the entry holds their offset from `body`. The caller owns the cursor and
// provides the room for both areas; tiffDataBytes tells how much data a value adds.
constexpr size_t kInlineBytes = 4;
constexpr size_t kRationalBytes = tiffTypeSize(TiffType::Rational);

uint8_t* writeEntry(uint8_t* entry, uint16_t tag, TiffType type, uint32_t count, uint32_t value) {
  __ruv_WriteSHORT_LE(entry, tag);
  __ruv_WriteSHORT_LE(entry + 2, static_cast<uint16_t>(type));
  __ruv_WriteLONG_LE(entry + 4, count);
  __ruv_WriteLONG_LE(entry + kIfdValueOffset, value);
  return entry + kIfdEntrySize;
}

uint32_t offsetOf(const uint8_t* position, const uint8_t* body) {
  return static_cast<uint32_t>(position - body);
}

uint8_t* writeByteEntry(const uint8_t* body, uint8_t* entry, uint8_t*& data, uint16_t tag,
                        TiffType type, const void* bytes, uint32_t count) {
  // Null bytes or a zero count give an entry with count 0 and value 0, and `data` stays where it
  // is. A null text ends here too, although its size counts as 1.
  if (bytes == nullptr || count == 0) return writeEntry(entry, tag, type, 0, 0);
  // Taken before `data` moves on, because the offset must name the start of the bytes.
  uint32_t value = offsetOf(data, body);
  if (count <= kInlineBytes) {
    // Loading the padded bytes as a little-endian number and writing that number back the same way
    // keeps their order: the text "ab" with its terminator stands in the entry as 61 62 00 00.
    uint8_t padded[kInlineBytes] = {};
    __ruv_WriteUNDEFINED(padded, bytes, count);
    value = loadLe32(padded);
  }
  // This is 0 for up to four plain bytes, which then stand in the entry alone. A short text is
  // copied as well, so "ab" moves `data` by 3.
  const auto stored = static_cast<uint32_t>(tiffDataBytes(type, count));
  __ruv_WriteUNDEFINED(data, bytes, stored);
  data += stored;
  return writeEntry(entry, tag, type, count, value);
}

}  // namespace

size_t tiffDataBytes(TiffType type, size_t count) {
  if (type == TiffType::Rational) return count * kRationalBytes;
  return type == TiffType::Ascii || count > kInlineBytes ? count : 0;
}

void __ruv_WriteSHORT_LE(uint8_t* to, uint32_t value) {
  storeUnaligned(to, static_cast<uint16_t>(value));
}

void __ruv_WriteLONG_LE(uint8_t* to, uint32_t value) { storeUnaligned(to, value); }

void __ruv_WriteRATIONAL(uint8_t* to, uint32_t numerator, uint32_t denominator) {
  __ruv_WriteLONG_LE(to, numerator);
  __ruv_WriteLONG_LE(to + 4, denominator);
}

void __ruv_WriteUNDEFINED(uint8_t* to, const void* from, uint32_t count) {
  std::copy_n(static_cast<const uint8_t*>(from), count, to);
}

void __ruv_WriteASCII(uint8_t* to, const void* from, uint32_t count) {
  __ruv_WriteUNDEFINED(to, from, count);
}

uint32_t __ruv_GetStringSize(const char* text) {
  return text != nullptr ? static_cast<uint32_t>(std::strlen(text) + 1) : 1;
}

uint32_t __ruv_WriteASCII_String(uint8_t* to, const char* text) {
  const uint32_t size = __ruv_GetStringSize(text);
  // For a null text the size is 1, so just the terminator of the empty string is copied.
  __ruv_WriteASCII(to, text != nullptr ? text : "", size);
  return size;
}

uint8_t* __ruv_WriteSHORTTag(const uint8_t* /*body*/, uint8_t* entry, uint16_t tag,
                             uint32_t value) {
  // The cast keeps the low 16 bits. Written as a 32-bit little-endian number, they fill the first
  // two bytes of the value field, where a SHORT belongs, and zeros fill the rest.
  return writeEntry(entry, tag, TiffType::Short, 1, static_cast<uint16_t>(value));
}

uint8_t* __ruv_WriteLONGTag(const uint8_t* /*body*/, uint8_t* entry, uint16_t tag, uint32_t value) {
  return writeEntry(entry, tag, TiffType::Long, 1, value);
}

uint8_t* __ruv_WriteGPSInfoTag(const uint8_t* body, uint8_t* entry, uint8_t** data, uint16_t tag,
                               const uint32_t* numbers, uint32_t count) {
  // A rational takes eight bytes and cannot stand in its entry. The offset is saved first because
  // the loop moves `*data`, by 24 for three rationals.
  const uint32_t offset = offsetOf(*data, body);
  for (size_t i = 0; i < count; ++i, *data += kRationalBytes) {
    __ruv_WriteRATIONAL(*data, numbers[2 * i], numbers[2 * i + 1]);
  }
  return writeEntry(entry, tag, TiffType::Rational, count, offset);
}

uint8_t* __ruv_WriteRATIONALTag(const uint8_t* body, uint8_t* entry, uint8_t** data, uint16_t tag,
                                uint32_t numerator, uint32_t denominator) {
  const uint32_t numbers[] = {numerator, denominator};
  return __ruv_WriteGPSInfoTag(body, entry, data, tag, numbers, 1);
}

uint8_t* __ruv_WriteASCIITag(const uint8_t* body, uint8_t* entry, uint8_t** data, uint16_t tag,
                             const char* text) {
  return writeByteEntry(body, entry, *data, tag, TiffType::Ascii, text, __ruv_GetStringSize(text));
}

uint8_t* __ruv_WriteBYTESTag(const uint8_t* body, uint8_t* entry, uint8_t** data, uint16_t tag,
                             const void* bytes, uint32_t count) {
  return writeByteEntry(body, entry, *data, tag, TiffType::Byte, bytes, count);
}

uint8_t* __ruv_WriteUNDEFINEDTag(const uint8_t* body, uint8_t* entry, uint8_t** data, uint16_t tag,
                                 const void* bytes, uint32_t count) {
  return writeByteEntry(body, entry, *data, tag, TiffType::Undefined, bytes, count);
}

}  // namespace nalvo::encode
