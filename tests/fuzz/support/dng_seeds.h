// Small DNG files that between them reach every directory, layout and opcode.
#pragma once

#include "fuzz/support/fuzzer.h"
#include "support/dng_builder.h"

namespace nalvo::fuzz {

// Builds small DNG descriptions in memory and writes them out as seeds. everyOpcode supplies
// sample opcodes, the functions ending in Seed or Seeds each cover one side of the format, and
// addDngSeeds gathers their results, adds previews and single-opcode files, and serializes
// everything in either byte order. Sizes in the tags and opcodes are tied to the 16 x 12 picture
// most of these functions start from, so changing one means changing the others.
inline std::vector<test::StoredOpcode> everyOpcode() {
  using test::OpcodeParameters;
  // Top, left, bottom and right, then first plane and plane count, then row and column pitch. A
  // pitch of 2 over 12 rows and 16 columns selects 6 rows and 8 columns, which is why the per-row
  // opcodes 10 and 12 carry 6 values and the per-column ones 11 and 13 carry 8.
  const auto area = [] { return OpcodeParameters().u32({0, 0, 12, 16, 0, 1, 2, 2}); };
  // Counts inside the parameters must match what follows: opcode 5 announces 2 points and 2
  // rectangles, hence 4 + 8 numbers, and opcode 8 a degree of 2, hence 3 coefficients.
  return {
      {1, OpcodeParameters().u32({1}).f64({1, 0.1, 0, 0, 0.01, 0, 0.5, 0.5})},
      {2, OpcodeParameters().u32({1}).f64({1, 0.1, 0, 0, 0.5, 0.5})},
      {3, OpcodeParameters().f64({0.3, 0, 0, 0, 0, 0.5, 0.5})},
      {4, OpcodeParameters().u32({256, 0})},
      {5, OpcodeParameters().u32({1, 2, 2, 5, 5, 5, 6, 0, 9, 12, 10, 2, 0, 3, 7})},
      {6, OpcodeParameters().u32({0, 0, 10, 14})},
      {7, area().u32({3}).u16({0, 900, 40000})},
      {8, area().u32({2}).f64({0, 0.8, 0.2})},
      {9, area().u32({2, 2}).f64({1, 1, 0, 0}).u32({1}).f32({1, 1.5, 2, 1})},
      {10, area().u32({6}).f32(std::vector(6, 0.01F))},
      {11, area().u32({8}).f32(std::vector(8, 0.01F))},
      {12, area().u32({6}).f32(std::vector(6, 0.9F))},
      {13, area().u32({8}).f32(std::vector(8, 0.9F))},
      {99, OpcodeParameters().u32({1})},
  };
}

inline std::vector<test::DngDirectory> storageSeeds() {
  using dng::Compression;
  using dng::Predictor;
  std::vector<test::DngDirectory> files;
  const auto add = [&](test::DngDirectory dng, uint32_t bits, Compression compression,
                       Predictor predictor = Predictor::None) -> test::StoredImage& {
    // Treats the samples as 14 bits wide and scales them down to fit: for 8 bits the shift is 6,
    // so 16383 becomes 255. Depths of 14 and more keep the values.
    for (uint32_t& sample : dng.image->samples) sample >>= bits < 14 ? 14 - bits : 0;
    dng.image->bits = bits;
    dng.image->compression = compression;
    dng.image->predictor = predictor;
    // Without level tags, the reader has to derive the levels from the depth set here. The
    // returned reference lets the caller set the rest of the layout.
    return *files.emplace_back(dng.omit(dng::Tag::WhiteLevel).omit(dng::Tag::BlackLevel)).image;
  };
  const test::DngDirectory bayer = test::bayerDng(16, 12);
  const test::DngDirectory linear = test::linearDng(9, 7);
  // Twelve rows in strips of 5 leave a short last strip of 2.
  add(bayer, 12, Compression::None).rowsPerStrip = 5;
  add(bayer, 20, Compression::None).rowInterleave = 2;
  add(linear, 8, Compression::None).planar = true;
  add(linear, 8, Compression::LossyJpeg);
  add(linear, 32, Compression::Deflate, Predictor::HorizontalByTwo);
  add(bayer, 16, Compression::Deflate, Predictor::FloatingPoint).isFloat = true;
  add(linear, 24, Compression::None).isFloat = true;
  test::StoredImage& tiled = add(bayer, 16, Compression::Deflate, Predictor::Horizontal);
  // 8 x 8 tiles over 16 x 12 make four, the lower two only half covered by the picture.
  tiled.tileWidth = tiled.tileHeight = 8;
  return files;
}

inline test::DngDirectory calibratedSeed() {
  using namespace test;
  using dng::Tag;
  const TagValue identity = doubles({1, 0, 0, 0, 1, 0, 0, 0, 1});
  // Maps equal amounts of all three colours to the D50 white: 0.9643, 1, 0.8251.
  const TagValue toD50 = doubles({0.9643, 0, 0, 0, 1, 0, 0, 0, 0.8251});
  // Two divisions each of hue, saturation and value with three numbers per entry, 24 floats in
  // all; the Dims tags below must agree.
  const TagValue table = floats(std::vector(2 * 2 * 2 * 3, 1.0F));
  DngDirectory dng = bayerDng(16, 12);
  // The active area spans rows 2 to 12 and columns 2 to 16, so BlackLevelDeltaV needs 10 values
  // and BlackLevelDeltaH 14. The masked area is the two rows above it, and the 12 x 8 crop at 1, 1
  // fits inside.
  dng.tags.insert({{Tag::ActiveArea, shorts({2, 2, 12, 16})},
                   {Tag::MaskedAreas, shorts({0, 0, 2, 16})},
                   {Tag::DefaultCropOrigin, shorts({1, 1})},
                   {Tag::DefaultCropSize, shorts({12, 8})},
                   {Tag::DefaultScale, rationals({1, 1, 1, 1})},
                   {Tag::CfaLayout, shorts({1})},
                   {Tag::CfaPlaneColor, bytes({0, 1, 2})},
                   {Tag::LinearizationTable, shorts({0, 500, 9000})},
                   {Tag::BlackLevelRepeatDim, shorts({1, 1})},
                   {Tag::BlackLevelDeltaH, floats(std::vector(14, 1.0F))},
                   {Tag::BlackLevelDeltaV, floats(std::vector(10, 1.0F))},
                   {Tag::ColorMatrix2, identity},
                   {Tag::CalibrationIlluminant2, shorts({17})},
                   {Tag::CameraCalibration1, identity},
                   {Tag::ForwardMatrix1, toD50},
                   {Tag::AnalogBalance, doubles({1, 2, 1})},
                   {Tag::BaselineExposure, srationals({-1, 2})},
                   {Tag::ProfileHueSatMapDims, longs({2, 2, 2})},
                   {Tag::ProfileHueSatMapData1, table},
                   {Tag::ProfileHueSatMapData2, table},
                   {Tag::ProfileLookTableDims, longs({2, 2, 2})},
                   {Tag::ProfileLookTableData, table},
                   {Tag::ProfileLookTableEncoding, longs({1})},
                   {Tag::ProfileToneCurve, floats({0, 0, 1, 1})}});
  return dng;
}

// Four colours, with the matrix that guides their reduction to three.
inline test::DngDirectory fourColorSeed() {
  using namespace test;
  using dng::Tag;
  DngDirectory dng = bayerDng(16, 12);
  dng.set(Tag::CfaPattern, bytes({0, 1, 3, 2})).set(Tag::CfaPlaneColor, bytes({0, 1, 2, 3}));
  // One row per colour, so 4 x 3 numbers; the reduction below is 3 x 4. Its second row, 0 1 0 1,
  // adds the fourth colour to the second, and the neutral likewise needs four values.
  dng.set(Tag::ColorMatrix1, doubles({2, -1, 0, -1, 3, 0, 0, 0, 2, -1, 2, 1}));
  dng.set(Tag::ReductionMatrix1, doubles({1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0}));
  return dng.set(Tag::AsShotNeutral, doubles({0.5, 1, 0.7, 1})).set(Tag::CfaLayout, shorts({7}));
}

// All opcodes that take any sample type, in every list, on 32-bit integers or on floats.
inline test::DngDirectory wideOpcodeSeed(bool isFloat) {
  using dng::Tag;
  std::vector<test::StoredOpcode> opcodes = everyOpcode();
  std::erase_if(opcodes, [](const auto& opcode) { return opcode.id >= 4 && opcode.id <= 7; });
  // The opcode areas were cut for 16 x 12, so on this 9 x 7 picture they reach past its edges.
  test::DngDirectory dng = test::linearDng(9, 7);
  dng.image->bits = 32;
  dng.image->isFloat = isFloat;
  for (const Tag list : {Tag::OpcodeList1, Tag::OpcodeList2, Tag::OpcodeList3}) {
    dng.set(list, test::opcodeList(opcodes));
  }
  return dng;
}

inline test::DngDirectory describedSeed(const std::string& makerNoteHeader) {
  using namespace test;
  using dng::Tag;
  DngDirectory dng = linearDng(4, 4, 1);
  dng.set(Tag::Copyright, ascii("Ann")).set(Tag::Xmp, ascii("<x/>")).set(Tag::Iptc, longs({1, 2}));
  dng.set(Tag::MakerNoteSafety, shorts({1})).set(Tag::Orientation, shorts({6}));
  // ExtraCameraProfiles holds a file offset: 8 is the first byte behind the TIFF header, so it
  // finds the profile only if the chunk set below is written there.
  dng.set(Tag::NoiseProfile, doubles({1, 2})).set(Tag::ExtraCameraProfiles, longs({8}));
  // The profile is a big-endian file of its own, with 0x4352 where a TIFF has 42.
  dng.image->chunks = {writeDng(calibratedSeed(), ByteOrder::Big, 0x4352)};
  dng.chain = {behind(DngDirectory{}, linearDng(2, 2, 1))};

  // The same bytes follow every header, so the notes differ only in how the header makes a reader
  // approach them.
  Bytes note(makerNoteHeader.begin(), makerNoteHeader.end());
  note.insert(note.end(), {1, 0, 0x10, 0x20, 7, 0, 14, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0});
  dng.child(Tag::ExifIfd).tags = {{Tag::ExposureTime, rationals({1, 60})},
                                  {Tag::ApertureValue, rationals({3, 1})},
                                  {Tag::DateTimeOriginal, ascii("2024:05:17 09:30:01")},
                                  {Tag::TimeZoneOffset, slongs({9})},
                                  {Tag::UserComment, ascii("Plain text comment")},
                                  {Tag::ExifCfaPattern, bytes({2, 0, 2, 0, 0, 1, 1, 2})},
                                  {Tag::ImageUniqueId, ascii(std::string(32, 'a'))},
                                  {Tag::MakerNote, bytes(note, dng::TagType::Undefined)}};
  dng.child(Tag::ExifIfd)
      .child(Tag::InteroperabilityIfd)
      .set(Tag::InteroperabilityIndex, ascii("R98"));
  // Degrees, minutes and seconds as fractions: 48 + 51 / 60 + 27 / 3600 = 48.8575.
  dng.child(Tag::GpsIfd).set(Tag::GpsLatitude, rationals({48, 1, 51, 1, 27, 1}));
  return dng;
}

inline void addDngSeeds(Seeds& seeds) {
  using namespace test;
  using namespace std::string_literals;
  std::vector<DngDirectory> files = storageSeeds();
  files.insert(files.end(),
               {calibratedSeed(), fourColorSeed(), wideOpcodeSeed(false), wideOpcodeSeed(true)});
  // A 3 x 3 pattern on 13 x 13 pixels, so the last repeat is cut off on both sides.
  files.push_back(
      bayerDng(13, 13, {0, 1, 2, 1, 2, 0, 2, 0, 1}).set(dng::Tag::CfaLayout, shorts({4})));
  files.push_back(behind(previewDirectory(8, 8), bayerDng(8, 8)));
  files.push_back(behind(previewDirectory(4, 3, 3, dng::Compression::None), calibratedSeed()));
  files.back().subIfds.push_back(
      previewDirectory(4, 4, 1, dng::Compression::None).set(dng::Tag::NewSubFileType, longs({4})));
  // The `s` suffix keeps the zero bytes inside the headers; a plain C string would end at the
  // first.
  for (const std::string& header :
       {"OLYMPUS\0II\3\0"s, "LEICA\0\0\0"s, "FUJIFILM\x0C\0\0\0"s,
        "Nikon\0\2\0\0\0II\x2A\0\x08\0\0\0"s, "AOC\0II"s, "Ricoh\0\0\0"s}) {
    files.push_back(describedSeed(header));
  }
  // Each opcode alone in each list: 14 * 3 = 42 files, so that a rejected opcode cannot hide the
  // ones after it.
  for (const StoredOpcode& opcode : everyOpcode()) {
    for (const auto list : {dng::Tag::OpcodeList1, dng::Tag::OpcodeList2, dng::Tag::OpcodeList3}) {
      files.push_back(bayerDng(16, 12).set(list, opcodeList({opcode})));
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Files 1, 5, 9 and so on are big-endian. The order of `files` thus decides the byte order,
    // and inserting one changes it for those behind.
    seeds.add(writeDng(files[i], i % 4 == 1 ? ByteOrder::Big : ByteOrder::Little));
  }
}

}  // namespace nalvo::fuzz
