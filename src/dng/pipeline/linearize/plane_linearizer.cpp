// Folds the levels of a plane into tables, so that a sample costs a lookup and two subtractions.
#include "dng/pipeline/linearize/plane_linearizer.h"

#include <algorithm>
#include <cmath>

#include "dng/base/area_kernels.h"
#include "dng/base/rounding.h"
#include "dng/pipeline/linearize/linearize_rows.h"

namespace nalvo::dng {
namespace {

// Turns the levels of one plane into tables once, in the constructor, and then applies them to
// areas row by row. The constructor rejects unusable levels, picks the arithmetic and fills one of
// the two sets of tables. Sources of up to 16 bits with a Uint16 destination go through fixed
// point, Uint32 sources and Float destinations through floats. `linearize` only reads the tables
// and keeps its work rows to itself, so calls for separate areas share no changing state of this
// class.
constexpr char kUnusableLevels[] = "NalvoDngLinearizationInfo::prepareLinearizePlane";
constexpr double kWhite16 = kSampleRange<uint16_t>;
constexpr double kFixedPointWhite = kWhite16 * (1 << kLinearFractionBits);

// The blacks of one plane in raw units, split into a term for the row and one for the column.
class BlackTerms {
 public:
  BlackTerms(const RawLevels& levels, uint32_t plane) : levels_(levels), plane_(plane) {}

  // Without variation by column the pattern cell belongs to the row, otherwise to the column, so
  // the two terms add up to the whole black and count the cell once. A pattern of two rows and one
  // column holding 64 and 66 gives ofRow(1) = 66 and a column term of 0.
  double ofRow(size_t row) const {
    return (variesByColumn() ? 0.0 : cell(row, 0)) + deltaOf(levels_.rowDeltas, row);
  }
  double ofColumn(size_t row, size_t col) const {
    return variesByColumn() ? cell(row, col) + deltaOf(levels_.columnDeltas, col) : 0.0;
  }

  // Whether the lookup table can hold the black too, and with it the exactly rounded result.
  bool fitLookup(PixelType sourceType) const {
    // A lookup knows the sample's value but not its column, and samples wider than 16 bits have no
    // lookup.
    if (variesByColumn() || pixelSizeOf(sourceType) > sizeof(uint16_t)) return false;
    const bool byRow = !levels_.rowDeltas.empty() || levels_.blackRepeat.rows > 1;
    // One black for the whole plane can be folded in whatever its size. The other cases pass only
    // if the black is zero in every row, as tested below.
    if (sourceType == PixelType::Uint16 && !byRow) return true;
    // With deltas, the constructor has made sure that the list reaches the window's last row;
    // without them, one period of the pattern stands for all rows.
    const size_t rows = std::max<size_t>(levels_.rowDeltas.size(), levels_.blackRepeat.rows);
    for (size_t row = 0; row < rows; ++row) {
      if (ofRow(row) != 0.0) return false;
    }
    return true;
  }

 private:
  static double deltaOf(const std::vector<double>& deltas, size_t index) {
    return index < deltas.size() ? deltas[index] : 0.0;
  }
  bool variesByColumn() const {
    return !levels_.columnDeltas.empty() || levels_.blackRepeat.cols > 1;
  }
  double cell(size_t row, size_t col) const {
    // The pattern repeats from the corner of the whole active area. Neither count may be zero
    // here, which is why the constructor tests the pattern before it makes a plan.
    return levels_.black[row % levels_.blackRepeat.rows][col % levels_.blackRepeat.cols][plane_];
  }

  const RawLevels& levels_;
  uint32_t plane_;
};

// What the tables are made from; `window` is the part of the whole active area that they serve.
struct TablePlan {
  // A reference, so a plan must not outlive the levels. The finished tables hold values of their
  // own.
  const RawLevels& levels;
  BlackTerms blacks;
  NalvoDngRect window;
  PixelType sourceType;
  double scale;

  bool lookupHoldsAll() const { return blacks.fitLookup(sourceType); }
};

// Each `make` turns a raw value into an entry of its table.
template <typename Value>
LinearizationTables<Value> buildTables(const TablePlan& plan, auto makeLookup, auto makeRowBlack,
                                       auto makeColumnBlack) {
  LinearizationTables<Value> tables;
  if (pixelSizeOf(plan.sourceType) <= sizeof(uint16_t)) {
    // One entry more than the largest sample, so that the loops can index by any sample without a
    // check.
    tables.lookup.resize(static_cast<size_t>(sampleRangeOf(plan.sourceType)) + 1);
    for (uint32_t value = 0; value < tables.lookup.size(); ++value) {
      tables.lookup[value] = makeLookup(plan.levels.decoded(value));
    }
  }

  const NalvoDngRect& window = plan.window;
  tables.rowBlacks.reserve(window.height());
  for (int32_t row = window.top; row < window.bottom; ++row) {
    tables.rowBlacks.push_back(makeRowBlack(plan.blacks.ofRow(row)));
  }
  // The column term depends on the row only through the pattern, so one list per pattern row is
  // enough, or one per window row if the window is shorter.
  tables.columnBlacks.resize(std::min(plan.levels.blackRepeat.rows, window.height()));
  // List 0 belongs to the window's first row, not to row 0 of the pattern, because
  // `columnBlacksOf` counts rows from the area's top. With two pattern rows and a top of 3, list 0
  // holds pattern row 1.
  size_t row = window.top;
  for (std::vector<Value>& blacks : tables.columnBlacks) {
    blacks.reserve(window.width());
    for (int32_t col = window.left; col < window.right; ++col) {
      blacks.push_back(makeColumnBlack(plan.blacks.ofColumn(row, col)));
    }
    ++row;
  }
  return tables;
}

// Tables whose lookup gives the finished value, which `encode` receives in [0, 1].
template <typename Value>
LinearizationTables<Value> buildLookupAlone(const TablePlan& plan, auto encode) {
  // Row 0 can speak for all rows, since `fitLookup` found the same black in each. With black 63
  // and white 1023, a raw 543 becomes 480 / 960 = 0.5. The row and column tables are filled with
  // zeros, so the same loops still apply.
  const double black = plan.blacks.ofRow(0);
  const auto none = [](double) { return Value{}; };
  return buildTables<Value>(
      plan, [&](double raw) { return encode(clipToUnit(plan.scale * (raw - black))); }, none, none);
}

LinearizationTables<float> buildFloatTables(const TablePlan& plan) {
  if (plan.lookupHoldsAll()) {
    return buildLookupAlone<float>(plan, [](double value) { return static_cast<float>(value); });
  }
  const auto scaled = [&](double raw) { return static_cast<float>(plan.scale * raw); };
  return buildTables<float>(plan, scaled, scaled, scaled);
}

LinearizationTables<int32_t> buildFixedPointTables(const TablePlan& plan) {
  if (plan.lookupHoldsAll()) {
    // Rounding comes before the shift, so the fraction bits are zero and the half that the row
    // loop adds cannot change the result.
    return buildLookupAlone<int32_t>(
        plan, [](double value) { return roundToInt32(value * kWhite16) << kLinearFractionBits; });
  }
  // A black may be thousands of times the range above it, far more than 32 bits hold. Only
  // differences matter, so every entry is counted from the black of the whole image's corner.
  const auto toFixed = [&](double raw) {
    // Each term is rounded to a whole number before a base is taken off, so the bases cancel
    // exactly in the row loop.
    const double scaled = plan.scale * raw * kFixedPointWhite;
    return static_cast<double>(saturate<int64_t>(scaled + std::copysign(0.5, scaled)));
  };
  const auto countedFrom = [&](double base) {
    return [&toFixed, base](double raw) {
      // The clamp keeps the row loop's sum of three terms within 32 bits.
      return std::clamp(saturate<int32_t>(toFixed(raw) - base), -kLinearTermLimit,
                        kLinearTermLimit);
    };
  };
  // The lookup is counted from both bases, the rows from one and the columns from the other: (L -
  // r - c) - (R - r) - (C - c) = L - R - C. With black 60000 and white 60010 the black alone is
  // about 1e11, but a raw 60005 is stored as 8388480 and comes out as 32768.
  const double rowBase = toFixed(plan.blacks.ofRow(0));
  const double columnBase = toFixed(plan.blacks.ofColumn(0, 0));
  return buildTables<int32_t>(plan, countedFrom(rowBase + columnBase), countedFrom(rowBase),
                              countedFrom(columnBase));
}

// An empty list means no deltas. Any other must reach `end`, which is exclusive.
bool covers(const std::vector<double>& deltas, int32_t end) {
  return deltas.empty() || deltas.size() >= static_cast<size_t>(end);
}

}  // namespace

// One row of an area, in both images.
struct PlaneLinearizer::Row {
  const NalvoDngPixelBuffer& source;
  const NalvoDngPixelBuffer& destination;
  NalvoDngPoint sourceStart;
  NalvoDngPoint start;
  uint32_t plane;

  template <typename Value, typename Convert>
  void load(std::vector<Value>& values, Convert convert) const {
    withSampleType(source.pixelType, [&]<typename Sample>(Sample) {
      const Sample* samples = source.at<Sample>(sourceStart.v, sourceStart.h, plane);
      // The step skips the samples of other planes where they are interleaved.
      for (size_t i = 0; i < values.size(); ++i) values[i] = convert(samples[i * source.steps.col]);
    });
  }

  template <typename Sample>
  Sample* output() const {
    return destination.at<Sample>(start.v, start.h, plane);
  }

  template <typename Sample>
  void store(const std::vector<Sample>& values) const {
    Sample* samples = output<Sample>();
    for (size_t i = 0; i < values.size(); ++i) samples[i * destination.steps.col] = values[i];
  }
};

PlaneLinearizer::PlaneLinearizer(const RawLevels& levels, uint32_t plane,
                                 const NalvoDngRect& activeArea, NalvoDngPoint regionOrigin,
                                 PixelType sourceType, PixelType destinationType)
    : activeArea_(activeArea),
      usesFloats_(sourceType == PixelType::Uint32 || destinationType == PixelType::Float) {
  const bool fitsUint16 = destinationType == PixelType::Uint16 && sourceType != PixelType::Float;
  // Uint16 output takes any source but Float, and Float output takes them all; other pairs end
  // here.
  if (!fitsUint16 && destinationType != PixelType::Float) Throw_dng_error(DngErrorCode::Unknown);

  // The area's size moved to where the levels count from: rows 8 to 108 with an origin of 200
  // become rows 200 to 300.
  const NalvoDngRect window{regionOrigin.v, regionOrigin.h,
                            regionOrigin.v + (activeArea.bottom - activeArea.top),
                            regionOrigin.h + (activeArea.right - activeArea.left)};
  // These tests come first because the code below indexes by plane and divides by the pattern's
  // counts.
  if (plane >= kMaxSamplesPerPixel || !levels.blackRepeat.isValid() ||
      !covers(levels.rowDeltas, window.bottom) || !covers(levels.columnDeltas, window.right)) {
    throwBadFormat(kUnusableLevels);
  }
  const double range = levels.white[plane] - levels.maxBlack(plane);
  // Written as a negation so that a NaN range is rejected along with zero and negative ones.
  if (!(range > 0.0)) throwBadFormat(kUnusableLevels);

  const TablePlan plan{levels, {levels, plane}, window, sourceType, 1.0 / range};
  if (usesFloats_) {
    floats_ = buildFloatTables(plan);
    // Lookup entries already include the scale, so `scale_` stays 1 when there is a lookup.
    if (floats_.lookup.empty()) scale_ = static_cast<float>(plan.scale);
  } else {
    fixedPoint_ = buildFixedPointTables(plan);
  }
}

bool PlaneLinearizer::linearize(const StageContext& context, const NalvoDngImage& source,
                                NalvoDngImage& destination, uint32_t plane,
                                const NalvoDngRect& area) const {
  std::vector<float> floatRow(usesFloats_ ? area.width() : 0);
  std::vector<uint16_t> integerRow(usesFloats_ ? 0 : area.width());
  for (int32_t y = area.top; y < area.bottom; ++y) {
    // Rows done before a cancellation stay written.
    if (context.isCancelled()) return false;
    const Row row{source.buffer(),
                  destination.buffer(),
                  {y + activeArea_.top, area.left + activeArea_.left},
                  {y, area.left},
                  plane};
    if (usesFloats_) {
      linearizeInFloats(row, floatRow);
    } else {
      linearizeInFixedPoint(row, integerRow);
    }
  }
  return true;
}

void PlaneLinearizer::linearizeInFixedPoint(const Row& row, std::vector<uint16_t>& work) const {
  const auto apply = [&](const uint16_t* from, uint16_t* to) {
    // The tables start at the active area's corner, as the destination does, so destination
    // coordinates index them.
    lookUpAndSubtractBlack(from, fixedPoint_.lookup.data(), fixedPoint_.rowBlacks[row.start.v],
                           fixedPoint_.columnBlacksOf(row.start.v) + row.start.h, to, work.size());
  };
  // The samples of a single 16-bit plane can be read where they lie, without the work row.
  if (row.source.pixelType == PixelType::Uint16 && row.source.planes == 1) {
    apply(row.source.at<uint16_t>(row.sourceStart.v, row.sourceStart.h), row.output<uint16_t>());
    return;
  }
  // Narrower samples are widened here to serve as 16-bit indices, then replaced in place by their
  // results.
  row.load(work, [](auto sample) { return static_cast<uint16_t>(sample); });
  apply(work.data(), work.data());
  row.store(work);
}

void PlaneLinearizer::linearizeInFloats(const Row& row, std::vector<float>& work) const {
  if (floats_.lookup.empty()) {
    row.load(work, [](auto sample) { return static_cast<float>(sample); });
  } else {
    row.load(work, [this](auto sample) { return floats_.lookup[static_cast<size_t>(sample)]; });
  }
  // Float data may hold highlights above white, which opcodes can still bring back.
  const bool clips = row.source.pixelType != PixelType::Float;
  scaleAndSubtractBlack(work.data(), scale_, floats_.rowBlacks[row.start.v],
                        floats_.columnBlacksOf(row.start.v) + row.start.h, clips, work.size());
  if (row.destination.pixelType == PixelType::Float) {
    row.store(work);
  } else {
    // Only Uint32 sources get here, as the constructor refuses Float to Uint16, so the values have
    // been clipped to [0, 1].
    DoCopyAreaR32_16(work.data(), row.output<uint16_t>(),
                     {1, static_cast<uint32_t>(work.size()), 1}, {}, row.destination.steps,
                     UINT16_MAX);
  }
}

}  // namespace nalvo::dng
