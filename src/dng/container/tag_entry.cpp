// Reading directory entries and byte-order marks.
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

TagEntry readTagEntry(NalvoDngStream& stream, uint64_t directory, uint32_t index, uint64_t base,
                      ParentCode parent) {
  stream.mPosition = entryPosition(directory, index);
  TagEntry entry;
  entry.parent = parent;
  entry.tag = Tag{stream.get_NMUINT16()};
  entry.type = TagType{stream.get_NMUINT16()};
  entry.count = stream.get_NMUINT32();
  // Type and count must be read before this, as they decide the size. Two 16-bit values fit the
  // entry's last 4 bytes; three take 6 and lie behind an offset.
  entry.position =
      entry.isInline() ? stream.mPosition : absolutePosition(base, stream.get_NMUINT32());
  return entry;
}

bool readByteOrderMark(NalvoDngStream& stream) {
  constexpr uint16_t kLittleEndianMark = 0x4949;
  constexpr uint16_t kBigEndianMark = 0x4D4D;
  // Both marks repeat one byte, so they read the same in either byte order.
  const uint16_t mark = stream.get_NMUINT16();
  if (mark != kLittleEndianMark && mark != kBigEndianMark) return false;
  stream.setBigEndian(mark == kBigEndianMark);
  return true;
}

}  // namespace nalvo::dng
