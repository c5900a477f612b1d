// Reads the levels, and drives linearization plane by plane.
#include "dng/pipeline/linearize/linearization_info.h"

#include <algorithm>
#include <cmath>

#include "dng/pipeline/quadrants.h"

namespace nalvo::dng {
namespace {

std::vector<uint16_t> readTable(NalvoDngStream& stream, const FieldLocation& field) {
  if (field.count == 0) return {};
  stream.mPosition = field.position;
  // The bytes are asked for before the vector is allocated, so that the count is held against the
  // stream before memory is spent on it.
  stream.requireBytes(uint64_t{field.count} * sizeof(uint16_t));
  std::vector<uint16_t> table(field.count);
  for (uint16_t& entry : table) entry = stream.get_NMUINT16();
  return table;
}

std::vector<double> readDeltas(NalvoDngStream& stream, const FieldLocation& field) {
  if (field.count == 0) return {};
  stream.mPosition = field.position;
  // Asks for at least one byte per entry, so the count stays bounded even where the field's type
  // yields a smaller byte size.
  stream.requireBytes(std::max<uint64_t>(field.byteSize(), field.count));
  std::vector<double> deltas(field.count);
  for (double& delta : deltas) delta = stream.getTagValue_NMDOUBLE(field.type);
  return deltas;
}

// Hands out references, so a visitor can measure the levels or replace them. The repeat is cut to
// kMaxPatternSide to stay inside the array.
template <typename Visit>
void forEachBlack(RawLevels& levels, Visit visit) {
  for (uint32_t row = 0; row < std::min(levels.blackRepeat.rows, kMaxPatternSide); ++row) {
    for (uint32_t col = 0; col < std::min(levels.blackRepeat.cols, kMaxPatternSide); ++col) {
      for (double& black : levels.black[row][col]) visit(black);
    }
  }
}

template <typename Visit>
void forEachDelta(RawLevels& levels, Visit visit) {
  for (double& delta : levels.rowDeltas) visit(delta);
  for (double& delta : levels.columnDeltas) visit(delta);
}

auto linearlizeTask(const NalvoDngLinearizationInfo& info, const StageContext& context,
                    const NalvoDngImage& source, NalvoDngImage& destination, uint32_t plane) {
  // `plane` is a parameter of this function and must be copied, as a reference to it would dangle
  // once the task is returned. The others refer to the caller's objects. The result for a quadrant
  // is dropped; linearizePlane asks the context instead.
  return [&, plane](const NalvoDngRect& quadrant) {
    info.performLinearizePlane(context, source, destination, plane, quadrant);
  };
}

}  // namespace

void NalvoDngLinearizationInfo::parse(NalvoDngStream& stream, const NalvoDngIFD& ifd) {
  activeArea = ifd.activeArea;
  // Remembered because postParse replaces such an area with the bounds of the decoded image,
  // whatever size the directory gave.
  activeAreaIsWholeImage_ = activeArea == ifd.getImageArea();
  maskedAreas.assign(ifd.maskedAreas.begin(), ifd.maskedAreas.begin() + ifd.maskedAreaCount);
  levels.blackRepeat = ifd.blackLevelRepeat;
  levels.black = ifd.blackLevel;
  levels.white = ifd.whiteLevel;
  levels.table = readTable(stream, ifd.linearizationTable);
  levels.columnDeltas = readDeltas(stream, ifd.blackLevelDeltaH);
  levels.rowDeltas = readDeltas(stream, ifd.blackLevelDeltaV);
  // Must follow the reading of the black levels and both sets of deltas, since the largest of them
  // decides the common denominator.
  doRoundBlacks();
}

void NalvoDngLinearizationInfo::postParse(const NalvoDngImage& stage1) {
  if (activeArea.isEmpty() || activeAreaIsWholeImage_) activeArea = stage1.bounds();
}

// Finds one denominator for the black levels and deltas, then rounds them to what it can express.
// The values are written back, so the linearizer works with the same numbers that the getters
// return as fractions.
void NalvoDngLinearizationInfo::doRoundBlacks() {
  // This is 1,966,080,000, which is below 2^31, so a numerator under it fits a signed 32-bit
  // integer.
  constexpr double kNumeratorLimit = 30000.0 * 65536.0;
  double largest = 0.0;
  // Deltas can be negative, so magnitudes are compared.
  const auto measure = [&](double value) { largest = std::max(largest, std::abs(value)); };
  forEachBlack(levels, measure);
  forEachDelta(levels, measure);

  blackDenominator_ = kFinestBlackDenominator;
  // A largest level of 65535 needs a denominator of 30000 or less, as 65535 * 30000 is
  // 1,966,050,000. The halving stops at 1 even if the product is still too large.
  while (blackDenominator_ > 1 && largest * blackDenominator_ >= kNumeratorLimit) {
    blackDenominator_ /= 2;
  }
  forEachBlack(levels, [this](double& black) {
    black = NalvoDngUrational::fromReal64(black, blackDenominator_).getReal64();
  });
  // Deltas go through the signed fraction to keep their sign.
  forEachDelta(levels, [this](double& delta) {
    delta = NalvoDngSrational::fromReal64(delta, blackDenominator_).getReal64();
  });
}

// The row and column are those of the black level pattern and are not wrapped by its repeat.
// Indices outside the array give a level of 0 instead of an error.
NalvoDngUrational NalvoDngLinearizationInfo::getBlackLevel(uint32_t row, uint32_t col,
                                                           uint32_t plane) const {
  const bool exists = row < kMaxPatternSide && col < kMaxPatternSide && plane < kMaxSamplesPerPixel;
  return NalvoDngUrational::fromReal64(exists ? levels.black[row][col][plane] : 0.0,
                                       blackDenominator_);
}

NalvoDngSrational NalvoDngLinearizationInfo::deltaAt(const std::vector<double>& deltas,
                                                     uint32_t index) const {
  // Without deltas the answer is a plain 0 over 1. A list that is too short counts as 0 beyond its
  // end, over the common denominator.
  if (deltas.empty()) return {0, 1};
  return NalvoDngSrational::fromReal64(index < deltas.size() ? deltas[index] : 0.0,
                                       blackDenominator_);
}

NalvoDngSrational NalvoDngLinearizationInfo::getRowBlack(uint32_t row) const {
  return deltaAt(levels.rowDeltas, row);
}

NalvoDngSrational NalvoDngLinearizationInfo::getColumnBlack(uint32_t col) const {
  return deltaAt(levels.columnDeltas, col);
}

// An area that is empty or reaches outside the image is refused here, before a destination is
// sized from it or a linearizer is built for it.
void NalvoDngLinearizationInfo::requireActiveAreaInside(const NalvoDngImage& stage1) const {
  if (activeArea.isEmpty() || !stage1.bounds().contains(activeArea)) {
    throwBadFormat("NalvoDngLinearizationInfo::activeArea");
  }
}

std::unique_ptr<NalvoDngImage> NalvoDngLinearizationInfo::makeStage2Image(
    const NalvoDngImage& stage1) const {
  requireActiveAreaInside(stage1);
  // The result holds just the active area, moved so that its corner is at 0, 0. An area from row
  // 10 to row 110 gives 100 rows.
  const NalvoDngRect bounds{0, 0, activeArea.bottom - activeArea.top,
                            activeArea.right - activeArea.left};
  // Sizes up to two bytes keep 16-bit results, and larger ones need floats.
  const bool needsFloats = stage1.getPixelSize() > sizeof(uint16_t);
  return std::make_unique<NalvoDngImage>(
      bounds, stage1.planes(), needsFloats ? PixelType::Float : PixelType::Uint16, stage1.pool());
}

// Planes go one after the other because prepared_ holds the state of a single plane. When the work
// is cancelled, the remaining planes are not begun and the destination is left incomplete.
bool NalvoDngLinearizationInfo::doLinearize(const StageContext& context,
                                            const NalvoDngImage& source,
                                            NalvoDngImage& destination) {
  for (uint32_t plane = 0; plane < source.planes(); ++plane) {
    if (!linearizePlane(context, source, destination, plane)) return false;
  }
  return true;
}

bool NalvoDngLinearizationInfo::linearizeImage(const StageContext& context,
                                               const NalvoDngImage& source,
                                               NalvoDngImage& destination) {
  return doLinearize(context, source, destination);
}

bool NalvoDngLinearizationInfo::linearizePlane(const StageContext& context,
                                               const NalvoDngImage& source,
                                               NalvoDngImage& destination, uint32_t plane) {
  // Must precede the tasks, which read prepared_ without testing it.
  prepareLinearizePlane(context, source, destination, plane);
  runOnQuadrants(destination.bounds(), linearlizeTask(*this, context, source, destination, plane),
                 Work::Light);
  return !context.isCancelled();
}

void NalvoDngLinearizationInfo::prepareLinearizePlane(const StageContext& context,
                                                      const NalvoDngImage& source,
                                                      const NalvoDngImage& destination,
                                                      uint32_t plane) {
  // Dropping the old linearizer first means that, if the area is refused, none for an earlier
  // plane is left behind.
  initializeVar();
  requireActiveAreaInside(source);
  prepared_ = std::make_unique<PlaneLinearizer>(levels, plane, activeArea, context.regionOrigin(),
                                                source.pixelType(), destination.pixelType());
}

// Needs an earlier prepareLinearizePlane for the same plane and the same pixel types. It changes
// no member, so one prepared linearizer serves the calls for different areas.
bool NalvoDngLinearizationInfo::performLinearizePlane(const StageContext& context,
                                                      const NalvoDngImage& source,
                                                      NalvoDngImage& destination, uint32_t plane,
                                                      const NalvoDngRect& area) const {
  return prepared_->linearize(context, source, destination, plane, area);
}

// Does the whole destination in one call, for a caller that has prepared the plane itself.
bool NalvoDngLinearizationInfo::performLinearizePlane(const StageContext& context,
                                                      const NalvoDngImage& source,
                                                      NalvoDngImage& destination,
                                                      uint32_t plane) const {
  return performLinearizePlane(context, source, destination, plane, destination.bounds());
}

void NalvoDngLinearizationInfo::initializeVar() { prepared_.reset(); }

}  // namespace nalvo::dng
