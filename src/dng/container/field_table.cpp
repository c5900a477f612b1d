// The readers for the plain types of field.
#include "dng/container/field_table.h"

#include "dng/container/text_tags.h"

namespace nalvo::dng {

// Reads an entry's values from the stream, which must already stand at the first of them, and
// converts them to the type of the model's field. Single numbers take the first value whatever the
// count, while pairs, points, rectangles and fingerprints check the entry's shape before reading,
// so a refusal leaves the field unchanged and makes takeField return false.
bool Field::read(uint32_t& value) const {
  value = nextUnsigned();
  return true;
}

bool Field::read(double& value) const {
  value = nextReal();
  return true;
}

bool Field::read(NalvoDngUrational& value) const {
  value = nextUrational();
  return true;
}

bool Field::read(NalvoDngSrational& value) const {
  value = nextSrational();
  return true;
}

bool Field::read(UrationalPair& value) const {
  if (!CheckTagCount(entry, 2)) return false;
  // Braced initialisers are evaluated left to right, so the first value in the stream becomes the
  // horizontal one.
  value = {nextUrational(), nextUrational()};
  return true;
}

bool Field::read(NalvoDngPoint& value) const {
  if (!CheckTagCount(entry, 2)) return false;
  value.h = nextSigned();
  value.v = nextSigned();
  return true;
}

bool Field::read(NalvoDngRect& value) const {
  if (!CheckTagCount(entry, 4)) return false;
  value = nextRect();
  return true;
}

bool Field::read(NalvoDngFingerPrint& value) const {
  if (!CheckTagType(entry, TagType::Byte) || entry.count != value.bytes.size()) return false;
  stream.GET(value.bytes.data(), value.bytes.size());
  return true;
}

bool Field::read(std::string& text) const {
  ParseStringTag(stream, entry.count, text);
  return true;
}

bool Field::read(FieldLocation& location) const {
  location = {entry.type, entry.count, entry.position};
  return true;
}

bool readPackedBytes(const Field& field, uint32_t& value) {
  uint32_t packed = 0;
  // Going byte by byte makes the result independent of the file's byte order: 1, 4, 0, 0 gives
  // 0x01040000.
  for (size_t i = 0; i < sizeof packed; ++i) packed = packed << 8 | field.stream.get_NMUINT8();
  value = packed;
  return true;
}

}  // namespace nalvo::dng
