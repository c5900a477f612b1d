// Small DNG files, valid or not, from a tree of directories:
//
//   DngDirectory dng = bayerDng(64, 48);
//   dng.image->compression = Compression::Deflate;
//   dng.set(Tag::ActiveArea, longs({2, 4, 46, 60}));
//   const Bytes file = writeDng(dng);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dng/container/ifd.h"
#include "support/files.h"

namespace nalvo::test {

// ---- Values ----

struct TagValue {
  // None leaves the tag out, even one that the directory's image would write.
  dng::TagType type = dng::TagType::None;
  uint32_t count = 0;
  // Little-endian. Up to four bytes go into the entry itself, whatever the count claims.
  Bytes data;
};

TagValue bytes(const Bytes& values, dng::TagType type = dng::TagType::Byte);
TagValue ascii(std::string_view text);
TagValue shorts(const std::vector<uint16_t>& values);
TagValue longs(const std::vector<uint32_t>& values);
TagValue slongs(const std::vector<int32_t>& values);
// Numerators and denominators in turn.
TagValue rationals(const std::vector<uint32_t>& terms);
TagValue srationals(const std::vector<int32_t>& terms);
TagValue floats(const std::vector<float>& values);
TagValue doubles(const std::vector<double>& values);
// An entry that claims `count` values at `offset`, with nothing behind the claim.
TagValue claim(dng::TagType type, uint32_t count, uint32_t offset = 8);

// Builds the big-endian parameters of an opcode: `OpcodeParameters().u32({0, 0, 8, 8}).f64({0.5})`.
struct OpcodeParameters {
  OpcodeParameters& u16(const std::vector<uint16_t>& values);
  OpcodeParameters& u32(const std::vector<uint32_t>& values);
  OpcodeParameters& f32(const std::vector<float>& values);
  OpcodeParameters& f64(const std::vector<double>& values);

  Bytes data;
};

struct StoredOpcode {
  uint32_t id = 0;
  OpcodeParameters parameters;
  uint32_t minVersion = 0x01030000;
  uint32_t flags = 0;
};

TagValue opcodeList(const std::vector<StoredOpcode>& opcodes);

// ---- Directories ----

struct StoredImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t planes = 1;
  uint32_t bits = 16;
  bool isFloat = false;
  // Row by row with the planes side by side; of floats, their bit patterns at that depth.
  std::vector<uint32_t> samples{};

  // Tiles when a tile width is given, else strips; 0 rows make one strip.
  uint32_t rowsPerStrip = 0;
  uint32_t tileWidth = 0;
  uint32_t tileHeight = 0;
  bool planar = false;
  uint32_t rowInterleave = 1;
  // Deflate and, for 8 bits, the two JPEG codes are applied. Any other code is only written.
  dng::Compression compression = dng::Compression::None;
  dng::Predictor predictor = dng::Predictor::None;
  // When given, these are the strips or tiles, and the samples are not used.
  std::vector<Bytes> chunks{};
};

struct DngDirectory {
  DngDirectory& set(dng::Tag tag, TagValue value);
  DngDirectory& omit(dng::Tag tag) { return set(tag, {}); }
  // The EXIF, GPS or other directory that `tag` points at, made when first asked for.
  DngDirectory& child(dng::Tag tag);

  // Writes the tags of its size and layout, unless `tags` has them.
  std::optional<StoredImage> image{};
  std::map<dng::Tag, TagValue> tags{};
  std::vector<DngDirectory> subIfds{};
  // The directories that follow this one in the chain.
  std::vector<DngDirectory> chain{};
  std::vector<std::pair<dng::Tag, DngDirectory>> children{};
};

enum class ByteOrder : uint8_t { Little, Big };

Bytes writeDng(const DngDirectory& ifd0, ByteOrder order = ByteOrder::Little, uint16_t magic = 42);

// ---- Ready files ----
// These hold makeScene() as 16-bit linear samples between the two levels, from a camera with the
// primaries of sRGB, and IFD0 is the main image.

inline constexpr uint32_t kSceneBlack = 256;
inline constexpr uint32_t kSceneWhite = 16383;

// `pattern` is square and row by row, with 0 for red, 1 for green and 2 for blue.
DngDirectory bayerDng(uint32_t width, uint32_t height, const Bytes& pattern = {0, 1, 1, 2});
// Three planes, or one for a gray image.
DngDirectory linearDng(uint32_t width, uint32_t height, uint32_t planes = 3);

// makeScene() in 8 bits, as a preview directory.
DngDirectory previewDirectory(uint32_t width, uint32_t height, uint32_t planes = 3,
                              dng::Compression compression = dng::Compression::Jpeg);

// The layout that cameras write: `first` as IFD0 with the file's tags, and `dng` as its SubIFD.
DngDirectory behind(DngDirectory first, const DngDirectory& dng);

// A mosaic behind a JPEG preview of half its size. `another` gives another picture of the same
// size: the samples of both in reverse, and another black level.
DngDirectory cameraDng(uint32_t width, uint32_t height, bool another = false);

}  // namespace nalvo::test
