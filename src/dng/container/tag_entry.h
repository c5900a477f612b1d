// One directory entry, and how a directory lays its entries out.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>

#include "dng/base/stream.h"
#include "dng/base/tag_type.h"
#include "dng/container/tags.h"

namespace nalvo::dng {

// The directory that holds an entry. The models decide by it which entries are theirs.
enum class ParentCode : uint32_t {
  Ifd0 = 0,
  KodakDcr = 33424,
  Exif = 34665,
  Gps = 34853,
  Interoperability = 40965,
  KodakKdc = 65024,
  FirstSubIfd = 0x10000,
  FirstChainedIfd = 0x20000,

  // Maker notes
  Canon = 0x30000,
  Casio = 0x30001,
  Epson = 0x30002,
  Fujifilm = 0x30003,
  Hasselblad = 0x30004,
  Kodak = 0x30005,
  Leica = 0x30007,
  Mamiya = 0x30008,
  Minolta = 0x30009,
  Nikon = 0x3000A,
  Olympus = 0x3000B,
  FirstOlympusSection = 0x3000C,
  Panasonic = 0x30012,
  Pentax = 0x30013,
  Ricoh = 0x30015,
  RicohCameraInfo = 0x30016,
  Orvinta = 0x30017,
  Sony = 0x30018,
};

// The code of the directory that comes `index` after the first of its kind.
constexpr ParentCode operator+(ParentCode first, size_t index) {
  return static_cast<ParentCode>(static_cast<uint32_t>(first) + index);
}

inline constexpr uint32_t kTiffMagic = 42;
inline constexpr uint64_t kNoPosition = UINT64_MAX;

struct TagEntry : FieldLocation {
  ParentCode parent = ParentCode::Ifd0;
  Tag tag{};

  // Whether the value lies in the entry itself.
  constexpr bool isInline() const { return byteSize() <= sizeof(uint32_t); }
};

// A directory is a 16-bit count, that many entries, and the 32-bit offset of the next directory.
constexpr uint64_t entryPosition(uint64_t directory, uint32_t index) {
  constexpr uint64_t kEntrySize = 12;
  return directory + sizeof(uint16_t) + kEntrySize * index;
}

// Offsets wrap at 32 bits, which is how maker notes point at data before their own base.
constexpr uint64_t absolutePosition(uint64_t base, uint64_t offset) {
  return static_cast<uint32_t>(base + offset);
}

// Reads entry `index` of the directory at `directory`, whose offsets are counted from `base`.
TagEntry readTagEntry(NalvoDngStream& stream, uint64_t directory, uint32_t index, uint64_t base,
                      ParentCode parent);

// A directory should hold each tag once. A few repeats are honoured, the later value winning, but
// thousands of entries that all name one large value would cost time far beyond the file's size.
class RepeatLimit {
 public:
  bool admits(Tag tag) {
    constexpr uint32_t kMaxRepeats = 32;
    auto seen = seen_[static_cast<uint16_t>(tag)];
    if (seen) return ++repeats_ <= kMaxRepeats;
    seen = true;
    return true;
  }

 private:
  std::bitset<UINT16_MAX + 1> seen_;
  uint32_t repeats_ = 0;
};

// Switches the stream to the order of the "II" or "MM" at its position; false for anything else.
bool readByteOrderMark(NalvoDngStream& stream);

// Alternatives that are left out are None, so an entry of that type passes.
constexpr bool CheckTagType(const TagEntry& entry, TagType valid0, TagType valid1 = TagType::None,
                            TagType valid2 = TagType::None, TagType valid3 = TagType::None) {
  return entry.type == valid0 || entry.type == valid1 || entry.type == valid2 ||
         entry.type == valid3;
}

// Without `max`, the count must equal `min`.
constexpr bool CheckTagCount(const TagEntry& entry, uint32_t min, uint32_t max = 0) {
  return entry.count >= min && entry.count <= std::max(min, max);
}

}  // namespace nalvo::dng
