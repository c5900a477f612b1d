// The defaults of an image file directory, and the geometry of its strips and tiles.
#include "dng/container/ifd.h"

#include <algorithm>

#include "core/checked.h"
#include "dng/base/buffer_size.h"
#include "dng/base/errors.h"

namespace nalvo::dng {
namespace {

// Completes a parsed directory and turns its strip or tile layout into rectangles and byte counts.
// postParse has to run once the tags are in, because the tile geometry divides and multiplies by
// the sizes it fills in, and requireUsableRawImage expects the active area it defaults. Positions
// are computed in 64 bits and pass through here, so an edge beyond the signed 32-bit range raises
// instead of wrapping.
int32_t toEdge(uint64_t position) {
  if (position > INT32_MAX) throwBadFormat("Image or tile edge out of range");
  return static_cast<int32_t>(position);
}

// Unlike getImageArea this cannot raise: a directory that nobody reads may hold any size.
NalvoDngRect clampedImageArea(const NalvoDngIFD& ifd) {
  return {0, 0, saturate<int32_t>(ifd.imageLength), saturate<int32_t>(ifd.imageWidth)};
}

// The largest value the first sample's depth can hold, such as 16383 for 14 bits. The 64-bit shift
// lets 32-bit samples reach 4294967295.
double defaultWhiteLevel(const NalvoDngIFD& ifd) {
  if (ifd.sampleFormat[0] == SampleFormat::Float) return 1.0;
  return static_cast<double>((uint64_t{1} << ifd.bitsPerSample[0]) - 1);
}

// Masked areas lie in the image's border: inside the image, off the active area and off each other.
bool hasSoundMaskedAreas(const NalvoDngIFD& ifd) {
  // The count indexes maskedAreas, so it must not exceed kMaxMaskedAreas.
  for (uint32_t i = 0; i < ifd.maskedAreaCount; ++i) {
    const NalvoDngRect& area = ifd.maskedAreas[i];
    const auto overlaps = [&](const NalvoDngRect& other) { return !(area & other).isEmpty(); };
    // Comparing only with earlier areas tests each pair once and never an area with itself. A
    // single bad area rejects the whole set.
    if (area.isEmpty() || !clampedImageArea(ifd).contains(area) || overlaps(ifd.activeArea) ||
        std::any_of(ifd.maskedAreas.begin(), ifd.maskedAreas.begin() + i, overlaps)) {
      return false;
    }
  }
  return true;
}

bool isTooLarge(PatternSize size) { return std::max(size.rows, size.cols) > kMaxPatternSide; }

}  // namespace

void NalvoDngIFD::postParse() {
  // With one sample per pixel the planar layouts describe the same data, so later code need only
  // handle one of them.
  if (samplesPerPixel == 1) planarConfiguration = PlanarConfiguration::Interleaved;

  // Strips carry no width of their own, so they become tiles of one full-width column.
  if (tileWidth == 0) tileWidth = imageWidth;
  // TIFF writes "all in one strip" as a RowsPerStrip of 2^32 - 1.
  if (tileLength == 0 || (usesStrips && tileLength > imageLength)) tileLength = imageLength;

  // This comes before the crop and masked area steps, which both use the active area. When it
  // defaults to the whole image, masked areas necessarily overlap it and are dropped below.
  if (activeArea == NalvoDngRect{}) activeArea = clampedImageArea(*this);
  if (!defaultCropSize.h.isValid()) defaultCropSize.h = {activeArea.width(), 1};
  if (!defaultCropSize.v.isValid()) defaultCropSize.v = {activeArea.height(), 1};

  // Fills all four slots, including those past samplesPerPixel; a negative level marks one as not
  // given.
  for (double& white : whiteLevel) {
    if (white < 0.0) white = defaultWhiteLevel(*this);
  }
  if (antiAliasStrength.getReal64() > 1.0) antiAliasStrength = {1, 1};
  if (!hasSoundMaskedAreas(*this)) maskedAreaCount = 0;
}

void NalvoDngIFD::requireUsableRawImage() const {
  // getImageArea raises for a size that clampedImageArea would have cut down, so an oversized
  // image is refused here too.
  if (activeArea.isEmpty() || !getImageArea().contains(activeArea)) {
    throwBadFormat("Active area outside the image");
  }
  if (samplesPerPixel < 1 || samplesPerPixel > kMaxSamplesPerPixel) {
    throwBadFormat("Unsupported number of samples");
  }
  // Both limits match the fixed arrays the patterns are stored in. The colour filter size matters
  // only for CFA images, so others may hold any value there.
  if (isTooLarge(blackLevelRepeat) || (CheckCFA(photometric) && isTooLarge(cfaRepeat))) {
    throwBadFormat("Repeat pattern too large");
  }
}

bool NalvoDngIFD::isBaselineJPEG() const {
  if (bitsPerSample[0] != 8 || sampleFormat[0] != SampleFormat::Unsigned) return false;
  // LossyJpeg needs no further test, but the Jpeg code also covers lossless data, so there the
  // photometric and sample layout must decide.
  if (compression != Compression::Jpeg) return compression == Compression::LossyJpeg;
  if (photometric == Photometric::YCbCr) {
    return samplesPerPixel == 3 && planarConfiguration == PlanarConfiguration::Interleaved;
  }
  return photometric == Photometric::BlackIsZero && samplesPerPixel == 1;
}

PixelType NalvoDngIFD::getPixelType() const {
  if (sampleFormat[0] == SampleFormat::Float) return PixelType::Float;
  if (bitsPerSample[0] <= 8) return PixelType::Uint8;
  return bitsPerSample[0] <= 16 ? PixelType::Uint16 : PixelType::Uint32;
}

NalvoDngRect NalvoDngIFD::getImageArea() const {
  return {0, 0, toEdge(imageLength), toEdge(imageWidth)};
}

// Rounds up so that a partial tile counts: 4000 pixels in tiles of 256 need 16.
uint32_t NalvoDngIFD::getTilesAcross() const { return SafeUint32DivideUp(imageWidth, tileWidth); }

uint32_t NalvoDngIFD::TilesDown() const { return SafeUint32DivideUp(imageLength, tileLength); }

NalvoDngRect NalvoDngIFD::getTileArea(uint32_t row, uint32_t col) const {
  const uint64_t top = uint64_t{row} * tileLength;
  const uint64_t left = uint64_t{col} * tileWidth;
  // The last strip is short, while tiles are padded to their full size.
  const uint64_t bottom = top + tileLength;
  // With 3000 rows in lengths of 256, row 11 starts at 2816 and ends at 3000 for a strip but at
  // 3072 for a tile.
  return {toEdge(top), toEdge(left),
          toEdge(usesStrips ? std::min<uint64_t>(bottom, imageLength) : bottom),
          toEdge(left + tileWidth)};
}

uint32_t NalvoDngIFD::getTileByteCount(const NalvoDngRect& area) const {
  if (compression != Compression::None) return 0;
  const auto multiply = [](uint64_t a, uint64_t b) {
    uint64_t product = 0;
    // The limit is in bits: eight times the largest 32-bit byte count, so the final division by 8
    // always fits the return type.
    if (__builtin_mul_overflow(a, b, &product) || product > uint64_t{UINT32_MAX} * 8) {
      Throw_dng_error(DngErrorCode::Overflow);
    }
    return product;
  };
  // Every stored row, of pixels or of one plane's samples, starts on a byte.
  const bool planesShareRow = planarConfiguration == PlanarConfiguration::Interleaved;
  const bool rowPerPlane = planarConfiguration == PlanarConfiguration::RowInterleaved;
  // For 3 samples of 8 bits in a 100 by 10 area, interleaved data has 10 rows of 300 bytes and
  // row-interleaved data 30 rows of 100. Any other layout counts one plane, 1000 bytes.
  const uint64_t samples = multiply(area.width(), planesShareRow ? samplesPerPixel : 1);
  // Rounding per row matters: 101 samples of 12 bits take 151.5 bytes, stored as 152, so ten rows
  // need 1520 bytes and not 1515.
  const uint64_t rowBytes = ceilDiv(multiply(samples, bitsPerSample[0]), 8);
  const uint64_t rows = multiply(area.height(), rowPerPlane ? samplesPerPixel : 1);
  return static_cast<uint32_t>(multiply(rowBytes * 8, rows) / 8);
}

}  // namespace nalvo::dng
