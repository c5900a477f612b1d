// The model of one image file directory: an image's layout, where its data lies, and its raw tags.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dng/base/fingerprint.h"
#include "dng/base/geometry.h"
#include "dng/base/pixel_buffer.h"
#include "dng/base/rational.h"
#include "dng/base/stream.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

inline constexpr uint32_t kMaxSamplesPerPixel = 4;
// The longest side of a colour filter pattern and of a black level pattern.
inline constexpr uint32_t kMaxPatternSide = 8;
inline constexpr uint32_t kMaxMaskedAreas = 4;
// The colour code of a pattern cell or plane that the file does not give.
inline constexpr uint8_t kNoColor = 255;

// The fields of these types hold whatever the file says, named here or not.
enum class SubFileType : uint32_t {
  Main = 0,
  Preview = 1,
  TransparencyMask = 4,
  AlternativePreview = 0x10001,
};
enum class Compression : uint32_t {
  None = 1,
  Lzw = 5,
  Jpeg = 7,
  Deflate = 8,
  PackBits = 32773,
  OldDeflate = 32946,
  LossyJpeg = 34892,
};
enum class Predictor : uint32_t {
  None = 1,
  Horizontal = 2,
  FloatingPoint = 3,
  HorizontalByTwo = 34892,
  HorizontalByFour = 34893,
  FloatingPointByTwo = 34894,
  FloatingPointByFour = 34895,
};
enum class Photometric : uint32_t {
  BlackIsZero = 1,
  Rgb = 2,
  YCbCr = 6,
  Cfa = 32803,
  LinearRaw = 34892,
  NotGiven = UINT32_MAX,
};
enum class SampleFormat : uint32_t { Unsigned = 1, Signed = 2, Float = 3 };
enum class PreviewColorSpace : uint32_t { Gray = 1, Srgb = 2, NotGiven = UINT32_MAX };

constexpr bool CheckCFA(Photometric photometric) { return photometric == Photometric::Cfa; }
constexpr bool CheckRawIFD(Photometric photometric) {
  return CheckCFA(photometric) || photometric == Photometric::LinearRaw;
}
constexpr bool CheckMainIFD(SubFileType type) { return type == SubFileType::Main; }

// The size of a repeating pattern or block.
struct PatternSize {
  uint32_t rows = 0;
  uint32_t cols = 0;

  bool operator==(const PatternSize&) const = default;

  // Whether a pattern of this size is not empty and fits the arrays that hold patterns.
  constexpr bool isValid() const {
    return rows >= 1 && rows <= kMaxPatternSide && cols >= 1 && cols <= kMaxPatternSide;
  }
};

// Colour codes by [row][column].
using CfaPattern = std::array<std::array<uint8_t, kMaxPatternSide>, kMaxPatternSide>;
using SampleLevels = std::array<double, kMaxSamplesPerPixel>;
// By [row][column][sample].
using BlackLevels = std::array<std::array<SampleLevels, kMaxPatternSide>, kMaxPatternSide>;

constexpr CfaPattern blankCfaPattern() {
  CfaPattern pattern{};
  for (auto& row : pattern) row.fill(kNoColor);
  return pattern;
}

// The offsets or the byte counts of an image's strips or tiles.
struct TileTable {
  static constexpr uint32_t kMaxHeldValues = 32;

  FieldLocation field;
  // A short table is held here; a longer one stays in the source.
  std::array<uint32_t, kMaxHeldValues> values{};

  bool isHeld() const { return field.count <= kMaxHeldValues; }
};

struct NalvoDngPreviewInfo {
  bool isPrimary = true;
  std::string applicationName;
  std::string applicationVersion;
  std::string settingsName;
  NalvoDngFingerPrint settingsDigest;
  PreviewColorSpace colorSpace = PreviewColorSpace::NotGiven;
  std::string dateTime;
  double rawToPreviewGain = 1.0;
  uint32_t cacheVersion = 0;
};

struct NalvoDngIFD {
  // Takes one entry, with the stream at its value. False leaves it to the other models.
  bool parseTag(NalvoDngStream& stream, const TagEntry& entry);
  // Fills in the defaults that depend on other tags and drops values that contradict them.
  void postParse();
  // Raises unless the sizes, the active area and the patterns are safe to index a raw image with.
  void requireUsableRawImage() const;

  // Whether the directory says so, which is more than NewSubFileType having its default.
  bool isMainImage() const { return usesNewSubFileType && CheckMainIFD(newSubFileType); }
  bool isJpegCompressed() const {
    return compression == Compression::Jpeg || compression == Compression::LossyJpeg;
  }
  bool isBaselineJPEG() const;
  PixelType getPixelType() const;

  // These raise when an edge or a size does not fit its type. Strips are tiles as wide as the
  // image.
  NalvoDngRect getImageArea() const;
  uint32_t getTilesAcross() const;
  uint32_t TilesDown() const;
  NalvoDngRect getTileArea(uint32_t row, uint32_t col) const;
  // The stored size of an area of uncompressed data; 0 when the data is compressed.
  uint32_t getTileByteCount(const NalvoDngRect& area) const;

  // The image
  bool usesNewSubFileType = false;
  SubFileType newSubFileType = SubFileType::Main;
  uint32_t imageWidth = 0;
  uint32_t imageLength = 0;
  Photometric photometric = Photometric::NotGiven;
  uint32_t orientation = 0;
  FieldLocation orientationField{.position = kNoPosition};
  bool orientationBigEndian = false;
  double xResolution = 0.0;
  double yResolution = 0.0;
  uint32_t resolutionUnit = 0;

  // Its samples
  uint32_t samplesPerPixel = 1;
  std::array<uint32_t, kMaxSamplesPerPixel> bitsPerSample{};
  std::array<SampleFormat, kMaxSamplesPerPixel> sampleFormat{
      SampleFormat::Unsigned, SampleFormat::Unsigned, SampleFormat::Unsigned,
      SampleFormat::Unsigned};
  uint32_t extraSamplesCount = 0;
  std::array<uint32_t, kMaxSamplesPerPixel> extraSamples{};

  // How they are stored
  Compression compression = Compression::None;
  Predictor predictor = Predictor::None;
  PlanarConfiguration planarConfiguration = PlanarConfiguration::Interleaved;
  uint32_t fillOrder = 1;
  bool usesStrips = false;
  bool usesTiles = false;
  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;  // RowsPerStrip, for strips
  TileTable tileOffsets;
  TileTable tileByteCounts;
  uint32_t rowInterleaveFactor = 1;
  PatternSize subTileBlockSize{1, 1};

  // JPEG data
  FieldLocation jpegTables;
  uint32_t jpegInterchangeFormat = 0;
  uint32_t jpegInterchangeFormatLength = 0;
  // Files before version 1.1 code 16-bit differences of lossless JPEG in their own way.
  bool losslessJpeg16 = false;
  std::array<double, 3> yCbCrCoefficients{};
  std::array<uint32_t, 2> yCbCrSubSampling{};  // horizontal, vertical
  uint32_t yCbCrPositioning = 0;
  std::array<double, 6> referenceBlackWhite{};

  // The colour filter array
  PatternSize cfaRepeat;
  CfaPattern cfaPattern = blankCfaPattern();
  std::array<uint8_t, 4> cfaPlaneColor{0, 1, 2, kNoColor};
  uint32_t cfaLayout = 1;
  uint32_t bayerGreenSplit = 0;
  NalvoDngUrational chromaBlurRadius;
  NalvoDngUrational antiAliasStrength{1, 1};

  // Levels
  FieldLocation linearizationTable;
  PatternSize blackLevelRepeat{1, 1};
  BlackLevels blackLevel{};
  FieldLocation blackLevelDeltaH;
  FieldLocation blackLevelDeltaV;
  SampleLevels whiteLevel{-1.0, -1.0, -1.0, -1.0};  // negative until given or defaulted

  // Areas. The default crop is counted from the corner of the active area.
  NalvoDngRect activeArea;
  uint32_t maskedAreaCount = 0;
  std::array<NalvoDngRect, kMaxMaskedAreas> maskedAreas{};
  UrationalPair defaultScale{{1, 1}, {1, 1}};
  NalvoDngUrational bestQualityScale{1, 1};
  UrationalPair defaultCropOrigin{{0, 1}, {0, 1}};
  UrationalPair defaultCropSize;
  // Top, left, bottom, right.
  std::array<NalvoDngUrational, 4> defaultUserCrop{{{0, 1}, {0, 1}, {1, 1}, {1, 1}}};

  NalvoDngPreviewInfo previewInfo;
  // For stages 1 to 3; each count is the list's size in bytes.
  std::array<FieldLocation, 3> opcodeLists{};

  // The directory's place in the file
  FieldLocation subIfds;
  uint64_t ownOffset = 0;
  uint64_t nextIfdOffset = 0;
};

}  // namespace nalvo::dng
