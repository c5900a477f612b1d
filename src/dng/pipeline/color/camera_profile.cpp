// Builds a camera profile from its tags, and judges it.
#include "dng/pipeline/color/camera_profile.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dng/base/errors.h"
#include "dng/pipeline/color/chromaticity.h"

namespace nalvo::dng {
namespace {

// Fills a camera profile from parsed tag values and from the tables that those tags locate in the
// stream. Matrices pass through setters that bring them to a common form and clear the
// fingerprint. isValid then judges the result against the camera's channel count, and
// getHueSatMapForWhite blends the maps of the two calibrations for a given white.
constexpr double kFourDecimals = 10000.0;
constexpr uint32_t kXyzChannels = 3;

// By EXIF light source code.
constexpr std::array<uint16_t, 25> kIlluminantKelvin{
    0,    5500, 4150, 2850, 5500,  // unknown, daylight, fluorescent, tungsten, flash
    0,    0,    0,    0,           // reserved
    5500, 6500, 7500,              // fine weather, cloudy, shade
    6400, 5050, 4150, 3525, 2925,  // fluorescent lamps, from daylight to warm white
    2850, 5500, 6500,              // standard lights A, B and C
    5500, 6500, 7500, 5000,        // D55, D65, D75, D50
    3200,                          // studio tungsten
};

// The product with a vector of ones adds up each row, which is also what the matrix makes of a
// neutral camera color.
NalvoDngVector rowSums(const NalvoDngMatrix& matrix) {
  NalvoDngVector ones;
  ones.setIdentity(matrix.cols());
  return matrix * ones;
}

void readMapIfPresent(NalvoDngStream& stream, const FieldLocation& data,
                      const HueSatDivisions& divisions, NalvoDngHueSatMap& map) {
  // An absent table is no error and leaves the map as it was.
  if (data.position == 0 || data.count == 0) return;
  if (!divisions.isFilledBy(data.count)) throwBadFormat("NalvoDngCameraProfile::parse");
  stream.mPosition = data.position;
  // Checked before readHueSatMap sizes the map, so a count that the stream cannot back fails
  // early. The 64-bit product cannot wrap.
  stream.requireBytes(uint64_t{data.count} * sizeof(float));
  constexpr uint64_t kFloatsPerNode = 3;
  // A count other than the full one means that the entries of zero saturation are left out. With
  // 90 hues, 30 saturations and 1 value the full table has 8100 floats, and without them 7830.
  const bool skipSat0 =
      data.count != kFloatsPerNode * divisions.hues * divisions.sats * divisions.vals;
  NalvoDngCameraProfile::readHueSatMap(stream, map, divisions.hues, divisions.sats, divisions.vals,
                                       skipSat0);
}

std::vector<NalvoDngPointReal64> readToneCurve(NalvoDngStream& stream, const FieldLocation& data) {
  constexpr uint32_t kMaxPoints = 8192;
  // The count is in floats, two to a point. The limit comes before the allocation, so a damaged
  // count cannot ask for a huge one.
  if (data.count / 2 > kMaxPoints) {
    Throw_dng_error(DngErrorCode::Unknown, nullptr, "Too many tone curve points");
  }
  stream.mPosition = data.position;
  std::vector<NalvoDngPointReal64> points(data.count / 2);
  for (NalvoDngPointReal64& point : points) {
    point.h = stream.get_NMFLOAT();
    point.v = stream.get_NMFLOAT();
  }
  return points;
}

// Tries the inversion and drops its result, turning the exception of a singular matrix into an
// answer.
bool isInvertible(const IlluminantCalibration& calibration) {
  try {
    Invert(calibration.colorMatrix, calibration.reductionMatrix);
    return true;
  } catch (const NalvoDngException&) {
    return false;
  }
}

bool fitsChannels(const IlluminantCalibration& calibration, uint32_t channels) {
  const auto isEmptyOr = [](const NalvoDngMatrix& matrix, uint32_t rows, uint32_t cols) {
    return matrix.isEmpty() || matrix.hasShape(rows, cols);
  };
  // An empty matrix passes, so a calibration without any is accepted. For four channels the color
  // matrix must be 4 by 3 and the other two 3 by 4. The inversion comes last, so it is tried only
  // on matrices of fitting shape.
  return isEmptyOr(calibration.colorMatrix, channels, kXyzChannels) &&
         isEmptyOr(calibration.forwardMatrix, kXyzChannels, channels) &&
         isEmptyOr(calibration.reductionMatrix, kXyzChannels, channels) &&
         NalvoDngCameraProfile::validForwardMatrix(calibration.forwardMatrix) &&
         (calibration.colorMatrix.isEmpty() || isInvertible(calibration));
}

}  // namespace

void NalvoDngCameraProfile::parse(const NalvoDngStream& stream,
                                  const NalvoDngCameraProfileInfo& info) {
  uniqueCameraModelRestriction = info.uniqueCameraModel;
  // A profile without a name in its tags keeps the one it already has.
  if (!info.name.empty()) name = info.name;
  copyright = info.copyright;
  calibrationSignature = info.calibrationSignature;
  embedPolicy = info.embedPolicy;

  first.illuminant = info.calibrationIlluminant1;
  setColorMatrix1(info.colorMatrix1);
  setForwardMatrix1(info.forwardMatrix1);
  setReductionMatrix1(info.reductionMatrix1);
  // Without a second color matrix the other tags of that calibration, its illuminant included, are
  // ignored. Its hue and saturation map is still read below.
  if (!info.colorMatrix2.isEmpty()) {
    second.illuminant = info.calibrationIlluminant2;
    setColorMatrix2(info.colorMatrix2);
    setForwardMatrix2(info.forwardMatrix2);
    setReductionMatrix2(info.reductionMatrix2);
  }

  // The stream is const, so seeking and the change of byte order are done on a copy.
  NalvoDngStream tables = stream;
  tables.setBigEndian(info.bigEndian);
  readMapIfPresent(tables, info.hueSatMapData1, info.hueSatMapDivisions, first.hueSatDeltas);
  readMapIfPresent(tables, info.hueSatMapData2, info.hueSatMapDivisions, second.hueSatDeltas);
  readMapIfPresent(tables, info.lookTableData, info.lookTableDivisions, lookTable);
  // An odd count cannot be made of pairs, and leaves the tone curve as it was.
  if (info.toneCurve.count % 2 == 0) toneCurve = readToneCurve(tables, info.toneCurve);

  hueSatMapEncoding = info.hueSatMapEncoding;
  lookTableEncoding = info.lookTableEncoding;
  baselineExposureOffset.setReal64(info.baselineExposureOffset.getReal64(), 100);
  defaultBlackRender = info.defaultBlackRender;
}

void NalvoDngCameraProfile::readHueSatMap(NalvoDngStream& stream, NalvoDngHueSatMap& map,
                                          uint32_t hues, uint32_t sats, uint32_t vals,
                                          bool skipSat0) {
  map.setDivisions(hues, sats, vals);
  // The loops follow the order of the stored floats: saturation runs fastest, then hue, then
  // value.
  for (uint32_t val = 0; val < vals; ++val) {
    for (uint32_t hue = 0; hue < hues; ++hue) {
      for (uint32_t sat = skipSat0 ? 1 : 0; sat < sats; ++sat) {
        // A braced list is evaluated from left to right.
        map.setDeltaKnownWriteable(
            hue, sat, val, {stream.get_NMFLOAT(), stream.get_NMFLOAT(), stream.get_NMFLOAT()});
      }
    }
  }
}

bool NalvoDngCameraProfile::isValid(uint32_t channels) const {
  // A single channel needs no matrices. Otherwise the first color matrix is required, while the
  // second calibration may be empty.
  return channels == 1 || (!first.colorMatrix.isEmpty() && fitsChannels(first, channels) &&
                           fitsChannels(second, channels));
}

bool NalvoDngCameraProfile::validForwardMatrix(const NalvoDngMatrix& matrix) {
  constexpr double kTolerance = 0.01;
  if (matrix.isEmpty()) return true;
  // A neutral camera color must land on the white of the profile space, within the tolerance in
  // each coordinate. A row that sums to 0.985 where the white has 1.0 misses by 0.015 and is
  // refused.
  const NalvoDngVector miss = PCStoXYZ() - rowSums(matrix);
  return std::all_of(miss.begin(), miss.end(),
                     [](double by) { return std::abs(by) <= kTolerance; });
}

bool NalvoDngCameraProfile::hasColorMatrix1() const {
  return first.colorMatrix.cols() == kXyzChannels && first.colorMatrix.rows() > 1;
}

bool NalvoDngCameraProfile::hasColorMatrix2() const {
  return second.colorMatrix.hasShape(first.colorMatrix.rows(), kXyzChannels);
}

void NalvoDngCameraProfile::normalizeColorMatrix(NalvoDngMatrix& matrix) {
  constexpr double kLowestPeak = 0.99;
  constexpr double kHighestPeak = 1.01;
  if (matrix.isEmpty()) return;
  const double peak = (matrix * PCStoXYZ()).getMaxEntry();
  // Scales so that the strongest channel answers the profile space's white with 1: a peak of 1.25
  // turns an entry of 0.7 into 0.56. Peaks within one percent are left alone. So are those not
  // above zero, where the scale would flip signs or divide by zero.
  if (peak > 0.0 && (peak < kLowestPeak || peak > kHighestPeak)) matrix.doScale(1.0 / peak);
  matrix.doRound(kFourDecimals);
}

void NalvoDngCameraProfile::normalizeForwardMatrix(NalvoDngMatrix& matrix) {
  if (matrix.isEmpty()) return;
  // Read from the right: each row is divided by its sum, then multiplied by the white's
  // coordinate, so that the rows add up to the white. A row summing to 0.5 for a coordinate of
  // 0.96 is scaled by 1.92.
  matrix =
      PCStoXYZ().convertDiagonalMatrix() * Invert(rowSums(matrix).convertDiagonalMatrix()) * matrix;
}

double NalvoDngCameraProfile::convertIlluminantToTemperature(uint32_t illuminant) {
  // Unknown, reserved and out-of-range codes give 0, which getHueSatMapForWhite takes as no
  // temperature.
  return illuminant < kIlluminantKelvin.size() ? kIlluminantKelvin[illuminant] : 0.0;
}

std::unique_ptr<NalvoDngHueSatMap> NalvoDngCameraProfile::getHueSatMapForWhite(
    const NalvoDngXYCoord& white) const {
  // A usable second map does not stand in for a missing first.
  if (!first.hueSatDeltas.isUsable()) return nullptr;
  const double kelvin1 = convertIlluminantToTemperature(first.illuminant);
  const double kelvin2 = convertIlluminantToTemperature(second.illuminant);
  // The first map counts alone unless both maps are usable and their temperatures are known and
  // differ.
  double weight1 = 1.0;
  if (second.hueSatDeltas.isUsable() && kelvin1 > 0.0 && kelvin2 > 0.0 && kelvin1 != kelvin2) {
    // The helper takes the lower temperature first and gives its weight. With 6500 K first and
    // 2850 K second, a result of 0.3 belongs to the second map, and the first gets 0.7.
    weight1 = kelvin1 < kelvin2 ? weightOfLowerTemperature(white, kelvin1, kelvin2)
                                : 1.0 - weightOfLowerTemperature(white, kelvin2, kelvin1);
  }
  return NalvoDngHueSatMap::interpolate(first.hueSatDeltas, second.hueSatDeltas, weight1);
}

void NalvoDngCameraProfile::setColor(IlluminantCalibration& calibration,
                                     const NalvoDngMatrix& matrix) {
  calibration.colorMatrix = matrix;
  normalizeColorMatrix(calibration.colorMatrix);
  // A fingerprint taken before the change would no longer match the matrix.
  fingerprint = {};
}

// Unlike setColor this only rounds to four decimals and keeps the scale of the matrix.
void NalvoDngCameraProfile::setRounded(NalvoDngMatrix& field, const NalvoDngMatrix& matrix) {
  field = matrix;
  field.doRound(kFourDecimals);
  fingerprint = {};
}

}  // namespace nalvo::dng
