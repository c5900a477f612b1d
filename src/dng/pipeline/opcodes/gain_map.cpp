// Reads a gain map and interpolates it bilinearly; beyond the grid its edge values hold.
#include "dng/pipeline/opcodes/gain_map.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.h"
#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

constexpr Logger kLog{"Dng gain map", LogPriority::Error};

// Logs one text and throws with another. As it never returns, the checks that call it need no
// further exit.
[[noreturn]] void refuse(const char* logLine, const char* detail,
                         DngErrorCode code = DngErrorCode::BadFormat) {
  kLog.print("%s", logLine);
  Throw_dng_error(code, nullptr, detail);
}

// A single point stands for the whole side, whatever the file says of its place.
bool settleAxis(int32_t points, double& spacing, double& origin) {
  if (points == 1) {
    spacing = 1.0;
    origin = 0.0;
  }
  // A stored count above INT32_MAX has become negative by the cast and fails the first test. A NaN
  // spacing fails the comparison with zero, and isfinite catches infinity.
  return points >= 1 && spacing > 0.0 && std::isfinite(spacing) && std::isfinite(origin);
}

}  // namespace

NalvoDngGainMap::NalvoDngGainMap(NalvoDngPoint points, NalvoDngPointReal64 spacing,
                                 NalvoDngPointReal64 origin, uint32_t planes)
    : points_(points),
      spacing_(spacing),
      origin_(origin),
      planes_(planes),
      gains_(ComputeBufferSize(PixelType::Float, points, planes, PaddingType::None) /
             sizeof(float)) {}

std::unique_ptr<NalvoDngGainMap> NalvoDngGainMap::getStream(NalvoDngStream& stream,
                                                            int64_t byteCount) {
  // Remembered because byteCount covers the header as well as the gains.
  const uint64_t start = stream.mPosition;
  // Braced lists are evaluated from left to right.
  const NalvoDngPoint points{static_cast<int32_t>(stream.get_NMUINT32()),
                             static_cast<int32_t>(stream.get_NMUINT32())};
  NalvoDngPointReal64 spacing{stream.get_NMDOUBLE(), stream.get_NMDOUBLE()};
  NalvoDngPointReal64 origin{stream.get_NMDOUBLE(), stream.get_NMDOUBLE()};
  const uint32_t planes = stream.get_NMUINT32();
  if (!settleAxis(points.v, spacing.v, origin.v) || !settleAxis(points.h, spacing.h, origin.h) ||
      planes == 0) {
    refuse("getStream error", "NalvoDngGainMap::getStream");
  }

  // A double is exact wherever the two sizes could be equal, and cannot wrap.
  const int64_t gainBytes = byteCount - static_cast<int64_t>(stream.mPosition - start);
  // Stands before the map is created, so that the counts in a header cannot demand more memory
  // than the stream has gains for.
  if (double{sizeof(float)} * points.v * points.h * planes != static_cast<double>(gainBytes) ||
      !stream.contains(stream.mPosition, gainBytes)) {
    refuse("NalvoDngOpcodeGainMap error", "NalvoDngOpcodeGainMap::NalvoDngOpcodeGainMap");
  }
  auto map = std::make_unique<NalvoDngGainMap>(points, spacing, origin, planes);
  for (float& gain : map->gains_) gain = stream.get_NMFLOAT();
  return map;
}

// One interpolator serves one row and plane: the two grid rows and their weights are settled here
// once, and after that only the column moves.
NalvoDngGainMapInterpolator::NalvoDngGainMapInterpolator(const NalvoDngGainMap& map,
                                                         const NalvoDngRect& wholeImage,
                                                         int32_t row, int32_t column,
                                                         uint32_t plane)
    : map_(map),
      width_(wholeImage.width()),
      columnOffset_(0.5 - wholeImage.left),
      plane_(plane),
      column_(column) {
  constexpr char kEmpty[] = "Empty gain map";
  if (map.points().v < 1) refuse("(fMap.getPoints().v < 1) error", kEmpty, DngErrorCode::Unknown);
  if (map.points().h < 1) refuse("(fMap.getPoints().h < 1) error", kEmpty, DngErrorCode::Unknown);

  // Pixel centres are placed as fractions of the image height. With height 100, top 0, origin 0
  // and spacing 0.25, row 34 lies at 0.345, which is grid row 1.38: between rows 1 and 2, with a
  // fraction of 0.38.
  const double gridRow =
      ((row + 0.5 - wholeImage.top) / wholeImage.height() - map.origin().v) / map.spacing().v;
  const auto lastRow = static_cast<uint32_t>(map.points().v - 1);
  // Both rows start out equal and stay so before the first and from the last grid row on, which
  // makes the edge values hold there.
  upperRow_ = lowerRow_ = std::min(saturate<uint32_t>(gridRow), lastRow);
  if (gridRow > 0.0 && upperRow_ < lastRow) {
    lowerRow_ = upperRow_ + 1;
    rowFraction_ = static_cast<float>(gridRow - upperRow_);
  }
  ResetColumn();
}

float NalvoDngGainMapInterpolator::InterpolateEntry(uint32_t gridColumn) const {
  return map_.entry(upperRow_, gridColumn, plane_) * (1.0F - rowFraction_) +
         rowFraction_ * map_.entry(lowerRow_, gridColumn, plane_);
}

// Along a row the gain is made of straight pieces. This sets up the piece for the current column:
// its gain there, its change per column and the column at which the next piece starts.
void NalvoDngGainMapInterpolator::ResetColumn() {
  const double origin = map_.origin().h;
  const double spacing = map_.spacing().h;
  const auto firstColumnFrom = [&](uint32_t gridColumn) {
    // The first pixel whose centre is at or past the grid column. With width 100, left edge 0,
    // origin 0 and spacing 0.25, grid column 1 lies at 25, so this is ceil(24.5) = 25.
    return saturate<int32_t>(std::ceil((origin + spacing * gridColumn) * width_ - columnOffset_));
  };
  const double position = ((column_ + columnOffset_) / width_ - origin) / spacing;
  const auto lastColumn = static_cast<uint32_t>(map_.points().h - 1);
  const uint32_t left = std::min(saturate<uint32_t>(position), lastColumn);

  base_ = InterpolateEntry(left);
  step_ = 0.0F;
  columnsSinceReset_ = 0.0F;
  // Left of the grid the first entry holds, with no slope, until the grid begins. From the last
  // grid column on, its entry holds for the rest of the row.
  if (position < 0.0) {
    nextReset_ = firstColumnFrom(0);
  } else if (left == lastColumn) {
    nextReset_ = INT32_MAX;
  } else {
    const double rise = double{InterpolateEntry(left + 1)} - base_;
    base_ = static_cast<float>(base_ + (position - left) * rise);
    // The rise spans one grid cell, which is width times spacing pixels. A rise of 0.5 over 100 *
    // 0.25 = 25 pixels is 0.02 for each.
    step_ = static_cast<float>(rise / width_ / spacing);
    nextReset_ = firstColumnFrom(left + 1);
  }
}

NalvoDngOpcodeGainMap::NalvoDngOpcodeGainMap(NalvoDngStream& stream)
    : AreaOpcode(OpcodeId::GainMap, stream),
      map_(NalvoDngGainMap::getStream(stream,
                                      int64_t{declaredBytes()} - NalvoDngAreaSpec::kStoredBytes)) {}

NalvoDngOpcodeGainMap::NalvoDngOpcodeGainMap(const NalvoDngAreaSpec& spec,
                                             std::unique_ptr<NalvoDngGainMap> map)
    : AreaOpcode(OpcodeId::GainMap, spec), map_(std::move(map)) {}

void NalvoDngOpcodeGainMap::processArea(const StageContext& context, NalvoDngImage& image,
                                        const NalvoDngRect& area) const {
  constexpr char kNoMap[] = "NalvoDngOpcodeGainMap::processArea : mGainMap is NULL";
  // The other constructor accepts any pointer, so a null map is refused here.
  if (!map_) refuse(kNoMap, kNoMap);
  const Selection selection = select(context, image, area);
  transformRows(selection, [&](std::span<float> samples, int32_t row, uint32_t plane) {
    // Planes beyond those of the map share its last one. The grid is laid over the whole image and
    // not over the selected part.
    NalvoDngGainMapInterpolator walk(*map_, selection.whole, row, selection.overlap.left,
                                     std::min(plane, map_->planes() - 1));
    // The first sample belongs to the starting column, so the walk moves before each later one,
    // and one column at a time even when the pitch skips some.
    samples[0] *= walk.gain();
    for (float& sample : samples.subspan(1)) {
      for (uint32_t i = 0; i < spec().colPitch; ++i) walk.advance();
      sample *= walk.gain();
    }
  });
}

}  // namespace nalvo::dng
