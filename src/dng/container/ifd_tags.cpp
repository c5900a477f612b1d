// Which tags an image file directory takes, and on what conditions.
#include <algorithm>

#include "dng/container/field_table.h"
#include "dng/container/ifd.h"

namespace nalvo::dng {
namespace {

using Ifd = NalvoDngIFD;

// Returns true whatever the read gives, and works out the preview flag from the value that
// newSubFileType then holds, so the read has to come first.
bool readNewSubFileType(const Field& field, Ifd& ifd) {
  field.read(ifd.newSubFileType);
  ifd.usesNewSubFileType = true;
  ifd.previewInfo.isPrimary = ifd.newSubFileType == SubFileType::Preview;
  return true;
}

// One value a sample, of which the model keeps the first four.
template <typename Value>
bool readPerSample(const Field& field, std::array<Value, kMaxSamplesPerPixel>& values) {
  field.requireValues();
  return field.readFirst(values);
}

bool readBitsPerSample(const Field& field, Ifd& ifd) {
  constexpr uint32_t kMaxBits = 32;
  readPerSample(field, ifd.bitsPerSample);
  // Clamps the whole array, not just the first samplesPerPixel entries: a depth of 64 is stored as
  // 32.
  for (uint32_t& bits : ifd.bitsPerSample) bits = std::min(bits, kMaxBits);
  return true;
}

bool readExtraSamples(const Field& field, Ifd& ifd) {
  // Keeps the count as the file gives it, which can exceed the number of values held: a count of 6
  // is stored as 6 beside four entries in extraSamples.
  ifd.extraSamplesCount = field.entry.count;
  return readPerSample(field, ifd.extraSamples);
}

bool readCompression(const Field& field, Ifd& ifd) {
  const uint32_t code = field.nextUnsigned();
  // Code 0 is taken as no compression. Any other code is converted unchecked, so the member can
  // hold a value that has no enumerator.
  ifd.compression = code == 0 ? Compression::None : Compression{code};
  return true;
}

bool readOrientation(const Field& field, Ifd& ifd) {
  ifd.orientationBigEndian = field.stream.isBigEndian();
  // The value is read only if the first read succeeds; the byte order has been noted by then in
  // either case.
  return field.read(ifd.orientationField) && field.read(ifd.orientation);
}

bool readTileTable(const Field& field, TileTable& table) {
  field.read(table.field);
  // isHeld can be asked only once the field has been read. A table that is not held still counts
  // as taken, but its values stay unread.
  return !table.isHeld() || field.readFirst(table.values);
}

// A tag that also tells whether the image is in strips or in tiles.
template <bool Ifd::*kLayoutFlag, auto kMember, auto kReader = nullptr>
bool layoutInto(const Field& field, Ifd& ifd) {
  // Set before the reader runs, so the flag stands even if the reader refuses the field. Strip and
  // tile tags fill the same members, and these flags are what tells the two layouts apart.
  ifd.*kLayoutFlag = true;
  return into<kMember, kReader>(field, ifd);
}

bool readPatternSize(const Field& field, PatternSize& size) {
  if (!CheckTagCount(field.entry, 2)) return false;
  // Initialisers in braces are evaluated left to right, so the first value becomes the rows and
  // the second the columns. Arguments of an ordinary function call would not promise that order.
  size = {field.nextUnsigned(), field.nextUnsigned()};
  return true;
}

// Depends on cfaRepeat, so the entry with the repeat size has to be parsed before this one.
bool readCfaPattern(const Field& field, Ifd& ifd) {
  const auto [rows, cols] = ifd.cfaRepeat;
  if (!ifd.cfaRepeat.isValid() || !CheckTagCount(field.entry, rows * cols)) return false;
  // Copies raw bytes without converting them by field type, which is why the rule for this tag
  // asks for TagType::Byte. A 2 by 2 pattern has a count of 4 and is read as two runs of 2 bytes,
  // each to the start of its own row.
  for (uint32_t row = 0; row < rows; ++row) field.stream.GET(ifd.cfaPattern[row].data(), cols);
  return true;
}

bool readCfaPlaneColor(const Field& field, Ifd& ifd) {
  if (!CheckTagCount(field.entry, 3, 4)) return false;
  // With three colours the entries after them keep kNoColor, so a reader of the array can tell
  // them from real planes.
  ifd.cfaPlaneColor.fill(kNoColor);
  field.stream.GET(ifd.cfaPlaneColor.data(), field.entry.count);
  return true;
}

// Uses blackLevelRepeat and samplesPerPixel as they stand when the tag is met, so the entries for
// both have to be parsed earlier.
bool readBlackLevel(const Field& field, Ifd& ifd) {
  const auto [rows, cols] = ifd.blackLevelRepeat;
  const uint32_t samples = ifd.samplesPerPixel;
  // The ranges are tested before the count because they bound both the product and the indexes
  // used below. A 2 by 2 repeat with 3 samples needs exactly 12 values.
  if (!ifd.blackLevelRepeat.isValid() || samples < 1 || samples > kMaxSamplesPerPixel ||
      !CheckTagCount(field.entry, rows * cols * samples)) {
    return false;
  }
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0; col < cols; ++col) {
      for (uint32_t sample = 0; sample < samples; ++sample) {
        // Each read takes the next value, so the nesting of the loops is the order in the file:
        // samples change fastest, then columns, then rows.
        field.read(ifd.blackLevel[row][col][sample]);
      }
    }
  }
  return true;
}

bool readWhiteLevel(const Field& field, Ifd& ifd) {
  // The count is compared with the samplesPerPixel known so far, so that entry has to come first;
  // on a mismatch whiteLevel is left alone.
  return CheckTagCount(field.entry, ifd.samplesPerPixel) && field.readFirst(ifd.whiteLevel);
}

bool readMaskedAreas(const Field& field, Ifd& ifd) {
  constexpr uint32_t kEdges = 4;
  // Each area takes four values, so a count of 10 is refused while a count of 8 gives two areas. A
  // count of 0 passes and leaves no areas.
  if (field.entry.count % kEdges != 0) return false;
  // Areas beyond kMaxMaskedAreas are dropped without refusing the field, and the stored count
  // never exceeds what the loop fills.
  ifd.maskedAreaCount = std::min(field.entry.count / kEdges, kMaxMaskedAreas);
  for (uint32_t i = 0; i < ifd.maskedAreaCount; ++i) ifd.maskedAreas[i] = field.nextRect();
  return true;
}

template <size_t kStage>
bool readOpcodeList(const Field& field, Ifd& ifd) {
  // Stages count from 1 and the array from 0: the rule for OpcodeList1 fills opcodeLists[0].
  return field.read(ifd.opcodeLists[kStage - 1]);
}

constexpr auto kStrips = &Ifd::usesStrips;
constexpr auto kTiles = &Ifd::usesTiles;

// Strip and tile rows share their targets: RowsPerStrip lands in tileLength, and StripOffsets in
// tileOffsets. The braces at the end of some rows limit the type or the count of the field. The
// order of the rows does not settle what is read first; readers that depend on another tag depend
// on the order of calls to parseTag.
constexpr FieldRule<Ifd> kImageRules[] = {
    {Tag::NewSubFileType, readNewSubFileType},
    {Tag::ImageWidth, into<&Ifd::imageWidth>},
    {Tag::ImageLength, into<&Ifd::imageLength>},
    {Tag::BitsPerSample, readBitsPerSample},
    {Tag::Compression, readCompression},
    {Tag::PhotometricInterpretation, into<&Ifd::photometric>},
    {Tag::FillOrder, into<&Ifd::fillOrder>},
    {Tag::Orientation, readOrientation},
    {Tag::SamplesPerPixel, into<&Ifd::samplesPerPixel>},
    {Tag::XResolution, into<&Ifd::xResolution>},
    {Tag::YResolution, into<&Ifd::yResolution>},
    {Tag::PlanarConfiguration, into<&Ifd::planarConfiguration>},
    {Tag::ResolutionUnit, into<&Ifd::resolutionUnit>},
    {Tag::Predictor, into<&Ifd::predictor>},
    {Tag::SubIfds, into<&Ifd::subIfds>},
    {Tag::ExtraSamples, readExtraSamples},
    {Tag::SampleFormat, into<&Ifd::sampleFormat, readPerSample<SampleFormat>>},

    {Tag::StripOffsets, layoutInto<kStrips, &Ifd::tileOffsets, readTileTable>},
    {Tag::StripByteCounts, layoutInto<kStrips, &Ifd::tileByteCounts, readTileTable>},
    {Tag::RowsPerStrip, layoutInto<kStrips, &Ifd::tileLength>},
    {Tag::TileOffsets, layoutInto<kTiles, &Ifd::tileOffsets, readTileTable>},
    {Tag::TileByteCounts, layoutInto<kTiles, &Ifd::tileByteCounts, readTileTable>},
    {Tag::TileWidth, layoutInto<kTiles, &Ifd::tileWidth>},
    {Tag::TileLength, layoutInto<kTiles, &Ifd::tileLength>},
    {Tag::SubTileBlockSize, into<&Ifd::subTileBlockSize, readPatternSize>},
    {Tag::RowInterleaveFactor, into<&Ifd::rowInterleaveFactor>, {.count = 1}},

    {Tag::JpegTables, into<&Ifd::jpegTables>},
    {Tag::JpegInterchangeFormat, into<&Ifd::jpegInterchangeFormat>},
    {Tag::JpegInterchangeFormatLength, into<&Ifd::jpegInterchangeFormatLength>},
    {Tag::YCbCrCoefficients, into<&Ifd::yCbCrCoefficients>},
    {Tag::YCbCrSubSampling, into<&Ifd::yCbCrSubSampling>},
    {Tag::YCbCrPositioning, into<&Ifd::yCbCrPositioning>},
    {Tag::ReferenceBlackWhite, into<&Ifd::referenceBlackWhite>},

    {Tag::CfaRepeatPatternDim, into<&Ifd::cfaRepeat, readPatternSize>},
    {Tag::CfaPattern, readCfaPattern, {TagType::Byte}},
    {Tag::CfaPlaneColor, readCfaPlaneColor, {TagType::Byte}},
    {Tag::CfaLayout, into<&Ifd::cfaLayout>},
    {Tag::BayerGreenSplit, into<&Ifd::bayerGreenSplit>},
    {Tag::ChromaBlurRadius, into<&Ifd::chromaBlurRadius>},
    {Tag::AntiAliasStrength, into<&Ifd::antiAliasStrength>},

    {Tag::LinearizationTable, into<&Ifd::linearizationTable>},
    {Tag::BlackLevelRepeatDim, into<&Ifd::blackLevelRepeat, readPatternSize>},
    {Tag::BlackLevel, readBlackLevel},
    {Tag::BlackLevelDeltaH, into<&Ifd::blackLevelDeltaH>},
    {Tag::BlackLevelDeltaV, into<&Ifd::blackLevelDeltaV>},
    {Tag::WhiteLevel, readWhiteLevel},

    {Tag::ActiveArea, into<&Ifd::activeArea>},
    {Tag::MaskedAreas, readMaskedAreas},
    {Tag::DefaultScale, into<&Ifd::defaultScale>},
    {Tag::BestQualityScale, into<&Ifd::bestQualityScale>},
    {Tag::DefaultCropOrigin, into<&Ifd::defaultCropOrigin>},
    {Tag::DefaultCropSize, into<&Ifd::defaultCropSize>},
    {Tag::DefaultUserCrop, into<&Ifd::defaultUserCrop>},

    {Tag::OpcodeList1, readOpcodeList<1>},
    {Tag::OpcodeList2, readOpcodeList<2>},
    {Tag::OpcodeList3, readOpcodeList<3>},
};

using Preview = NalvoDngPreviewInfo;

// These rules fill previewInfo rather than the directory itself, which is why they form a table of
// their own with another target type.
constexpr FieldRule<Preview> kPreviewRules[] = {
    {Tag::PreviewApplicationName, into<&Preview::applicationName>},
    {Tag::PreviewApplicationVersion, into<&Preview::applicationVersion>},
    {Tag::PreviewSettingsName, into<&Preview::settingsName>},
    {Tag::PreviewSettingsDigest, into<&Preview::settingsDigest>},
    {Tag::PreviewColorSpace, into<&Preview::colorSpace>},
    {Tag::PreviewDateTime, into<&Preview::dateTime>},
    {Tag::RawToPreviewGain, into<&Preview::rawToPreviewGain>, {.count = 1}},
    {Tag::CacheVersion, into<&Preview::cacheVersion>, {.count = 1}},
};

}  // namespace

bool NalvoDngIFD::parseTag(NalvoDngStream& stream, const TagEntry& entry) {
  const Field field{stream, entry};
  // The preview rules are tried only when the image rules did not take the field. The result is
  // false when neither table takes it.
  return takeField(kImageRules, field, *this) || takeField(kPreviewRules, field, previewInfo);
}

}  // namespace nalvo::dng
