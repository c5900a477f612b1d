// How each maker lays out its note, and the walk through a note's directories.
#include "dng/container/maker_note.h"

#include <algorithm>
#include <array>

namespace nalvo::dng {
namespace {

using namespace std::string_view_literals;

// The outermost directory is parsed at depth 0, so four levels are read and a fifth is refused.
constexpr uint32_t kMaxDepth = 4;
// Counts over the whole walk, nested and chained directories together, and includes those that
// turn out to be malformed.
constexpr size_t kMaxDirectories = 64;
// A count and one entry.
constexpr uint64_t kMinDirectorySize = entryPosition(0, 1);

// Moves the start forward and keeps the end where it was. At least one byte must remain, so
// skipping 8 of 8 bytes fails, as does skipping 0 bytes of an empty note. The test also keeps the
// subtraction from wrapping, and a failed skip changes nothing.
bool skip(MakerNoteDirectory& directory, uint64_t bytes) {
  if (bytes >= directory.size) return false;
  directory.offset += bytes;
  directory.size -= bytes;
  return true;
}

// Header readers. Each is given the whole note and the stream, moves `note` on to the first
// directory and sets the stream's byte order; false means that the note is to be ignored.
using HeaderReader = bool (*)(NalvoDngStream& stream, MakerNoteDirectory& note);

template <uint32_t kSize>
bool plainHeader(NalvoDngStream& /*stream*/, MakerNoteDirectory& note) {
  // The stream keeps the byte order it came with. With a size of 0 nothing moves, but an empty
  // note is still refused.
  return skip(note, kSize);
}

bool bigEndianHeader(NalvoDngStream& stream, MakerNoteDirectory& note) {
  // These notes are read as big-endian whatever the order of the file around them.
  stream.setBigEndian();
  return skip(note, 8);
}

// Ends in a byte-order mark, or in two other bytes where the file's order holds.
template <uint32_t kSize>
bool markedHeader(NalvoDngStream& stream, MakerNoteDirectory& note) {
  if (!skip(note, kSize)) return false;
  // After the skip the offset is just past the header, so the mark is in the two bytes before it:
  // bytes 8 and 9 of a 10-byte header.
  stream.mPosition = note.offset - sizeof(uint16_t);
  readByteOrderMark(stream);
  return true;
}

// The signature, then the little-endian offset of the directory.
bool fujifilmHeader(NalvoDngStream& stream, MakerNoteDirectory& note) {
  constexpr uint32_t kSize = 12;
  // Makes sure that the offset field, bytes 8 to 11, lies inside the note before it is read.
  if (note.size <= kSize) return false;
  stream.setLittleEndian();
  stream.mPosition = note.offset + kSize - sizeof(uint32_t);
  const uint32_t offset = stream.get_NMUINT32();
  // The offset counts from the start of the note, which has not been moved yet. An offset of 12
  // means right after the header; a smaller one would point back into the header, and skip refuses
  // one at or past the end.
  return offset >= kSize && skip(note, offset);
}

// Ten bytes, then a whole TIFF header that the offsets are counted from.
bool nikonHeader(NalvoDngStream& stream, MakerNoteDirectory& note) {
  constexpr uint32_t kTiffHeaderSize = 8;
  if (!skip(note, 10) || note.size <= kTiffHeaderSize) return false;
  // Replaces the base that parseMakerNote chose, so that offsets count from the inner TIFF header.
  // It must follow the skip, which brings note.offset to that header.
  stream.mPosition = note.base = note.offset;
  // The mark has to be read first, as it sets the order in which the magic number and the offset
  // are read.
  if (!readByteOrderMark(stream) || stream.get_NMUINT16() != kTiffMagic) return false;
  const uint32_t offset = stream.get_NMUINT32();
  // Counts from the TIFF header, so an offset of 8 puts the directory 18 bytes into the note.
  return offset >= kTiffHeaderSize && skip(note, offset);
}

// The signature, a byte-order mark and a version.
bool olympusHeader(NalvoDngStream& stream, MakerNoteDirectory& note) {
  constexpr uint16_t kVersion = 3;
  // Taken before skip moves the offset. The mark is in bytes 8 and 9, the version in bytes 10 and
  // 11, and the directory starts at byte 12. The base stays at the start of the note.
  stream.mPosition = note.offset + 8;
  return skip(note, 12) && readByteOrderMark(stream) && stream.get_NMUINT16() == kVersion;
}

// File stands for the base that the caller of parseMakerNote passes in, Note for the first byte of
// the note.
enum class OffsetsFrom : uint8_t { File, Note };

// Both texts of a row must match. Signatures that contain zero bytes need the sv suffix, since a
// plain literal would end at the first zero. Longer signatures go before their own prefixes:
// "OLYMPUS\0" has to precede "OLYMP", which would match the same notes and read a shorter header.
struct Layout {
  // What the note and the camera's make begin with; an empty text matches all.
  std::string_view signature;
  std::string_view make;
  ParentCode parent;
  HeaderReader readHeader;
  OffsetsFrom base = OffsetsFrom::File;
};

// The first row that matches decides.
constexpr Layout kLayouts[] = {
    {"EPSON\0\1\0"sv, "", ParentCode::Epson, plainHeader<8>},
    {"FUJIFILM", "", ParentCode::Fujifilm, fujifilmHeader, OffsetsFrom::Note},
    {"LEICA\0\0\0"sv, "", ParentCode::Leica, plainHeader<8>, OffsetsFrom::Note},
    {"LEICA0\3\0"sv, "", ParentCode::Leica, plainHeader<8>, OffsetsFrom::Note},
    {"LEICA\0\1\0"sv, "", ParentCode::Leica, plainHeader<8>, OffsetsFrom::Note},
    {"LEICA\0\4\0"sv, "", ParentCode::Leica, plainHeader<8>, OffsetsFrom::Note},
    {"LEICA\0\5\0"sv, "", ParentCode::Leica, plainHeader<8>, OffsetsFrom::Note},
    {"LEICA\0\6\0"sv, "", ParentCode::Leica, plainHeader<8>, OffsetsFrom::Note},
    {"LEICA\0\2\xFF"sv, "", ParentCode::Leica, plainHeader<8>},
    {"LEICA\0\2\0"sv, "", ParentCode::Leica, plainHeader<8>},
    {"Nikon\0\2"sv, "", ParentCode::Nikon, nikonHeader},
    {"OLYMPUS\0"sv, "", ParentCode::Olympus, olympusHeader, OffsetsFrom::Note},
    {"OLYMP", "", ParentCode::Olympus, plainHeader<8>},
    {"Panasonic\0\0\0"sv, "", ParentCode::Panasonic, plainHeader<12>},
    {"AOC\0"sv, "", ParentCode::Pentax, markedHeader<6>},
    {"PENTAX", "", ParentCode::Pentax, markedHeader<10>, OffsetsFrom::Note},
    {"RICOH", "", ParentCode::Ricoh, bigEndianHeader},
    {"Ricoh", "", ParentCode::Ricoh, bigEndianHeader},
    {"", "NIKON", ParentCode::Nikon, plainHeader<0>},
    {"", "CANON", ParentCode::Canon, plainHeader<0>},
    {"", "MINOLTA", ParentCode::Minolta, plainHeader<0>},
    {"", "KONICA MINOLTA", ParentCode::Minolta, plainHeader<0>},
    {"", "SONY", ParentCode::Sony, plainHeader<0>},
    {"", "EASTMAN KODAK", ParentCode::Kodak, plainHeader<0>},
    {"", "Mamiya", ParentCode::Mamiya, plainHeader<0>},
    {"", "Hasselblad", ParentCode::Hasselblad, plainHeader<0>},
    {"", "Orvinta", ParentCode::Orvinta, plainHeader<0>, OffsetsFrom::Note},
    {"QVC\0\0\0"sv, "CASIO COMPUTER", ParentCode::Casio, plainHeader<6>, OffsetsFrom::Note},
};

const Layout* findLayout(NalvoDngStream& stream, const FieldLocation& note, std::string_view make) {
  // Zero-filled, so a note under 16 bytes compares as if padded with zeros. A 6-byte note
  // "LEICA\0" thus matches "LEICA\0\0\0", and its header reader then refuses it because 8 bytes
  // cannot be skipped. A signature longer than this array could never match.
  std::array<char, 16> start{};
  stream.mPosition = note.position;
  stream.GET(start.data(), std::min<size_t>(note.count, start.size()));
  for (const Layout& layout : kLayouts) {
    if (std::string_view(start.data(), start.size()).starts_with(layout.signature) &&
        make.starts_with(layout.make)) {
      return &layout;
    }
  }
  return nullptr;
}

std::optional<ParentCode> olympusSection(const TagEntry& entry) {
  constexpr uint16_t kSectionTags[] = {8208, 8224, 8240, 8256, 8272, 12288};
  for (size_t i = 0; i < std::size(kSectionTags); ++i) {
    if (entry.parent == ParentCode::Olympus && entry.tag == Tag{kSectionTags[i]}) {
      // The position in kSectionTags picks the section, so the array must keep the order of the
      // ParentCode values: 8224 at index 1 gives FirstOlympusSection + 1.
      return ParentCode::FirstOlympusSection + i;
    }
  }
  return std::nullopt;
}

std::optional<MakerNoteDirectory> ricohCameraInfo(NalvoDngStream& stream, const TagEntry& entry,
                                                  uint64_t base) {
  constexpr Tag kCameraInfoTag{8193};
  constexpr char kTitle[] = "[Ricoh Camera Info]";
  constexpr uint32_t kMinCount = 23;
  // The least count, 23, exceeds the 20 bytes read for the title, so that read stays inside the
  // entry and the size below cannot wrap.
  if (entry.tag != kCameraInfoTag || entry.count < kMinCount) return std::nullopt;
  char title[sizeof kTitle];
  stream.GET(title, sizeof title);
  // Compares the 19 visible characters; the byte after them is read too but may be anything.
  if (!std::string_view(title, sizeof title).starts_with(kTitle)) return std::nullopt;
  // The directory follows the 20 bytes just read: an entry of 100 bytes leaves 80 for it, and its
  // values must lie within those 80.
  const uint64_t start = stream.mPosition;
  const uint64_t end = entry.position + entry.count;
  return MakerNoteDirectory{ParentCode::RicohCameraInfo, start, end - start, base, start, end};
}

// The directory that an entry of `outer` holds or points at, if any. The stream is at the value.
std::optional<MakerNoteDirectory> nestedDirectory(NalvoDngStream& stream, const TagEntry& entry,
                                                  const MakerNoteDirectory& outer) {
  const std::optional<ParentCode> section = olympusSection(entry);
  if (section && entry.type == TagType::Ifd && entry.count == 1) {
    // Here the entry holds an offset to the section, not the section itself. The bounds test that
    // follows also keeps the size, maxOffset less start, above zero.
    const uint64_t start = absolutePosition(outer.base, stream.get_NMUINT32());
    if (start < outer.minOffset || start >= outer.maxOffset) return std::nullopt;
    return MakerNoteDirectory{*section,   start,           outer.maxOffset - start,
                              outer.base, outer.minOffset, outer.maxOffset};
  }
  if (entry.type != TagType::Undefined || entry.count < kMinDirectorySize) return std::nullopt;
  if (entry.parent == ParentCode::Ricoh) return ricohCameraInfo(stream, entry, outer.base);
  // For Leica, any undefined-type entry that is large enough is tried as a directory. Those that
  // hold something else are left to the checks in parseMakerNoteIFD.
  if (entry.parent != ParentCode::Leica && !section) return std::nullopt;

  // Sections often claim fewer bytes than their directory takes.
  const uint64_t end = stream.mBufferSize;
  const uint64_t size = section ? end - entry.position : entry.count;
  return MakerNoteDirectory{
      section.value_or(ParentCode::Leica), entry.position, size, outer.base, entry.position, end};
}

bool hasKnownTypes(NalvoDngStream& stream, const MakerNoteDirectory& directory,
                   uint32_t entryCount) {
  for (uint32_t i = 0; i < entryCount; ++i) {
    // The type comes right after the tag in an entry. This moves the stream, so the caller must
    // set the position again before it reads on.
    stream.mPosition = entryPosition(directory.offset, i) + sizeof(Tag);
    const TagType type{stream.get_NMUINT16()};
    const bool isPadding = type == TagType::None && directory.parent == ParentCode::Canon;
    // One unknown type rejects the whole directory before any of its entries is followed. Canon
    // directories may hold entries of type None.
    if (TagTypeSize(type) == 0 && !isPadding) return false;
  }
  return true;
}

bool isWithinBounds(const TagEntry& entry, const MakerNoteDirectory& directory) {
  // An inline value sits in the entry itself and needs no range test. Other values may end exactly
  // at maxOffset but not beyond it.
  return entry.isInline() || (entry.position >= directory.minOffset &&
                              entry.position + entry.byteSize() <= directory.maxOffset);
}

}  // namespace

std::optional<uint32_t> MakerNoteWalk::parseMakerNoteIFD(NalvoDngStream stream,
                                                         const MakerNoteDirectory& directory) {
  if (directory.size < kMinDirectorySize || depth_ == kMaxDepth ||
      visited_.size() == kMaxDirectories ||
      std::find(visited_.begin(), visited_.end(), directory.offset) != visited_.end()) {
    return std::nullopt;
  }
  // Recorded before anything is read, so a nested entry that leads back here is stopped, and a
  // malformed directory is not tried twice.
  visited_.push_back(directory.offset);

  stream.mPosition = directory.offset;
  const uint32_t entryCount = stream.get_NMUINT16();
  const uint64_t entriesEnd = entryPosition(0, entryCount);
  // The size test must precede hasKnownTypes, which reads every entry. Ten entries of 12 bytes
  // after the 2-byte count need 122 bytes.
  if (entryCount == 0 || entriesEnd > directory.size ||
      !hasKnownTypes(stream, directory, entryCount)) {
    return std::nullopt;
  }

  ++depth_;
  for (uint32_t i = 0; i < entryCount; ++i) {
    const TagEntry entry =
        readTagEntry(stream, directory.offset, i, directory.base, directory.parent);
    // An entry with a value out of bounds is passed over, and the rest of the directory is still
    // walked.
    if (!isWithinBounds(entry, directory)) continue;
    stream.mPosition = entry.position;
    if (const auto nested = nestedDirectory(stream, entry, directory)) {
      // The stream is passed by value, so the nested walk does not move this one. Its result is
      // dropped: a malformed nested directory does not spoil the outer one, and links from nested
      // directories are not followed.
      parseMakerNoteIFD(stream, *nested);
    }
  }
  --depth_;

  stream.mPosition = directory.offset + entriesEnd;
  // The link to the next directory is read only if its four bytes fit in the size; otherwise the
  // chain ends with 0.
  return entriesEnd + sizeof(uint32_t) <= directory.size ? stream.get_NMUINT32() : 0;
}

std::vector<uint64_t> parseMakerNote(NalvoDngStream stream, const FieldLocation& note,
                                     uint64_t base, std::string_view make) {
  const Layout* layout = findLayout(stream, note, make);
  if (layout == nullptr) return {};
  // minOffset stays 0 and maxOffset is the end of the stream, so values may lie outside the note's
  // own bytes.
  MakerNoteDirectory directory{.parent = layout->parent,
                               .offset = note.position,
                               .size = note.count,
                               .base = layout->base == OffsetsFrom::Note ? note.position : base,
                               .maxOffset = stream.mBufferSize};
  // Must run before the walk, as it sets the byte order and moves the directory past the header.
  // The stream is this function's own copy, so the caller's byte order is not changed.
  if (!layout->readHeader(stream, directory)) return {};

  MakerNoteWalk walk;
  uint32_t next = walk.parseMakerNoteIFD(stream, directory).value_or(0);
  // Only Mamiya notes are followed along their chain. A malformed or already visited directory
  // yields 0 through value_or, so a chain that loops ends here.
  while (next != 0 && layout->parent == ParentCode::Mamiya) {
    directory.offset = absolutePosition(base, next);
    next = walk.parseMakerNoteIFD(stream, directory).value_or(0);
  }
  return walk.visitedOffsets();
}

}  // namespace nalvo::dng
