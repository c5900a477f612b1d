// Finding the directories of maker notes, and ending their loops.
#include "dng/container/maker_note.h"

#include "dng/container/parsed.h"

namespace nalvo::dng {
namespace {

using namespace test;
using namespace std::string_literals;
using testing::ElementsAre;
using Offsets = std::vector<uint64_t>;

// Checks which directories the maker note parser visits, by header or make, and how it stops.
// Notes are put together by hand as a header followed by one-entry directories. Each is placed
// this far into the file, so that offsets counted from the file's start differ from those counted
// from the note's. The helper visited() runs the parser and returns where each directory began,
// relative to the note.
constexpr uint32_t kNoteStart = 100;

// A directory of one entry.
std::string directory(ByteOrder order, uint16_t tag = 1, TagType type = TagType::Long,
                      uint32_t count = 1, uint32_t value = 0, uint32_t next = 0) {
  std::string text;
  const std::pair<uint32_t, int> fields[] = {
      {1, 2}, {tag, 2}, {static_cast<uint32_t>(type), 2}, {count, 4}, {value, 4}, {next, 4}};
  for (const auto& [number, size] : fields) {
    for (int i = 0; i < size; ++i) {
      // Big-endian sends the highest byte first, so a 2-byte number is shifted by 8 and then by 0;
      // little-endian goes the other way.
      text += static_cast<char>(number >> 8 * (order == ByteOrder::Big ? size - 1 - i : i));
    }
  }
  return text;
}

// 2 bytes for the entry count, 12 for the entry and 4 for the next offset.
constexpr uint32_t kDirectorySize = 18;

// The directories that are visited, counted from the note's start, in a little-endian file.
Offsets visited(const std::string& note, const std::string& make = "") {
  const std::string file = std::string(kNoteStart, '\0') + note;
  const FieldLocation location{TagType::Undefined, static_cast<uint32_t>(note.size()), kNoteStart};
  Offsets offsets = parseMakerNote(NalvoDngStream(file.data(), file.size()), location, 0, make);
  for (uint64_t& offset : offsets) offset -= kNoteStart;
  return offsets;
}

TEST(MakerNote, IsRecognisedByItsHeaderOrTheMake) {
  // The directory follows its header directly, so the header's length is the expected offset. The
  // FUJIFILM header stores that offset itself: 0x0E is 14, just past the two dots. The last two
  // pairs depend on the make.
  const std::pair<std::string, std::string> headersAndMakes[] = {
      {"EPSON\0\1\0"s, ""},
      {"FUJIFILM\x0E\0\0\0.."s, ""},
      {"LEICA\0\2\xFF"s, ""},
      {"Nikon\0\2\0\0\0MM\0\x2A\0\0\0\x08"s, "NIKON"},
      {"OLYMPUS\0II\3\0"s, ""},
      {"OLYMP\0\1\0"s, ""},
      {"Panasonic\0\0\0"s, ""},
      {"AOC\0  "s, ""},
      {"PENTAX \0II"s, ""},
      {"Ricoh\0\0\0"s, ""},
      {"QVC\0\0\0"s, "CASIO COMPUTER CO."},
      {"", "KONICA MINOLTA"},
  };
  for (const auto& [header, make] : headersAndMakes) {
    EXPECT_THAT(visited(header + directory(ByteOrder::Little), make), ElementsAre(header.size()))
        << header;
  }
  // The QVC header needs its make, and this OLYMPUS header differs from the accepted one in its
  // version byte.
  for (const std::string& header : {"Unknown"s, "QVC\0\0\0"s, "OLYMPUS\0II\2\0"s}) {
    EXPECT_EQ(visited(header + directory(ByteOrder::Little)), Offsets{}) << header;
  }
  // The note ends in the middle of the byte order mark.
  EXPECT_EQ(visited("PENTAX \0I"s), Offsets{});
}

TEST(MakerNote, FollowsNestedDirectories) {
  const std::string leaf = directory(ByteOrder::Big);
  // The header takes 12 bytes and the directory 18, so the leaf starts at 30, counted from the
  // note.
  EXPECT_THAT(
      visited("OLYMPUS\0MM\0\3"s + directory(ByteOrder::Big, 8224, TagType::Ifd, 1, 30) + leaf),
      ElementsAre(12, 30));
  // This offset counts from the file's start, hence kNoteStart. The block begins at 8 + 18 = 26,
  // and its 20 bytes of text put the leaf at 46.
  EXPECT_THAT(visited("RICOH\0\0\0"s +
                      directory(ByteOrder::Big, 8193, TagType::Undefined, 38, kNoteStart + 26) +
                      "[Ricoh Camera Info]\0"s + leaf),
              ElementsAre(8, 46));
}

TEST(MakerNote, LoopsAndDeepNestingEndQuietly) {
  const auto linkTo = [](uint32_t offset) {
    return directory(ByteOrder::Little, 1, TagType::Long, 1, 0, kNoteStart + offset);
  };
  // The second directory links back to the first, which is not visited again.
  EXPECT_THAT(visited(linkTo(kDirectorySize) + linkTo(0), "Mamiya"),
              ElementsAre(0, kDirectorySize));

  std::string nested = "LEICA\0\0\0"s;
  for (int i = 0; i < 5000; ++i) {
    // Each directory points to the one right after it, at the current size plus 18. Of 5000 levels
    // the first four are visited.
    nested += directory(ByteOrder::Little, 1, TagType::Undefined, kDirectorySize,
                        nested.size() + kDirectorySize);
  }
  EXPECT_THAT(visited(nested), ElementsAre(8, 26, 44, 62));
}

TEST(MakerNote, ThatPointsOutsideTheFileFailsTheWalk) {
  // The next offset lies past the end of the file. Unlike a loop, this is an error for the file as
  // a whole.
  const std::string note = directory(ByteOrder::Big, 1, TagType::Long, 1, 0, 1000000);
  DngDirectory dng = dngWith({{Tag::Make, ascii("Mamiya-OP")}});
  dng.child(Tag::ExifIfd)
      .set(Tag::MakerNote, bytes(Bytes(note.begin(), note.end()), TagType::Undefined));
  EXPECT_EQ(errorOf([&] { parsed(dng); }), DngErrorCode::BadFormat);
}

}  // namespace
}  // namespace nalvo::dng
