// The one body of the per-row and per-column opcodes.
#include "dng/pipeline/opcodes/line_opcodes.h"

#include <array>

namespace nalvo::dng {
namespace {

// Gives each selected row or column a value of its own, then adds it to the samples there or
// multiplies them by it. The id alone picks rows or columns, adding or multiplying, and the text
// raised for bad input. Both constructors insist on one value per selected line, and processArea
// relies on that when it indexes the values unchecked.
struct Refusals {
  const char* wrongCount;
  const char* wrongSize;
  const char* wrongPixelType;  // null where every type is taken
};

// In the order of their ids.
constexpr std::array<Refusals, 4> kRefusals{{
    {"NalvoDngOpcodeDeltaPerRow::NalvoDngOpcodeDeltaPerRow 1",
     "NalvoDngOpcodeDeltaPerRow::NalvoDngOpcodeDeltaPerRow 2",
     "NalvoDngOpcodeDeltaPerRow::getBufferPixelType"},
    {"NalvoDngOpcodeDeltaPerColumn::NalvoDngOpcodeDeltaPerColumn 1",
     "NalvoDngOpcodeDeltaPerColumn::NalvoDngOpcodeDeltaPerColumn 2",
     "NalvoDngOpcodeDeltaPerColumn::getBufferPixelType"},
    {"NalvoDngOpcodeScalePerRow::NalvoDngOpcodeScalePerRow 1",
     "NalvoDngOpcodeScalePerRow::NalvoDngOpcodeScalePerRow 2", nullptr},
    {"NalvoDngOpcodeScalePerColumn::NalvoDngOpcodeScalePerColumn 1",
     "NalvoDngOpcodeScalePerColumn::NalvoDngOpcodeScalePerColumn 2", nullptr},
}};

// The index is the distance from DeltaPerRow, so ScalePerRow gives 12 - 10 = 2, the third entry.
// An id outside 10 to 13 would index past the table.
const Refusals& refusalsOf(OpcodeId id) {
  return kRefusals[static_cast<size_t>(id) - static_cast<size_t>(OpcodeId::DeltaPerRow)];
}

// `valueAt` gives the value for a sample's index. The branch stays outside the loops, so that they
// become vector code.
template <typename ValueAt>
void applyValues(std::span<float> samples, bool adds, float deltaScale, ValueAt valueAt) {
  if (adds) {
    for (size_t i = 0; i < samples.size(); ++i) samples[i] += valueAt(i) * deltaScale;
  } else {
    // A factor is the same in every unit, so deltaScale plays no part here.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] *= valueAt(i);
  }
}

}  // namespace

LineOpcode::LineOpcode(OpcodeId id, NalvoDngStream& stream) : AreaOpcode(id, stream) {
  const uint64_t count = stream.get_NMUINT32();
  if (count != selectedLines()) throwBadFormat(refusalsOf(id).wrongCount);
  // The count is held in 64 bits, so the product cannot wrap, and the length is checked before the
  // values are allocated.
  requireParameterBytes(stream, kLeadingBytes + count * sizeof(float), kLeadingBytes,
                        refusalsOf(id).wrongSize);
  values_.resize(count);
  for (float& value : values_) value = stream.get_NMFLOAT();
}

LineOpcode::LineOpcode(OpcodeId id, const NalvoDngAreaSpec& spec, std::vector<float> values)
    : AreaOpcode(id, spec), values_(std::move(values)) {
  // Emptiness is tested apart, since an empty list could match an area that selects no lines.
  if (spec.area.isEmpty() || values_.size() != selectedLines()) {
    throwBadFormat(refusalsOf(id).wrongCount);
  }
}

uint32_t LineOpcode::selectedLines() const {
  return isPerRow() ? spec().rowsIn(spec().area) : spec().colsIn(spec().area);
}

PixelType LineOpcode::getBufferPixelType(PixelType imageType) const {
  // Only the adding opcodes refuse narrow samples, so the null texts of the scaling ones are never
  // used.
  if (adds() && pixelSizeOf(imageType) < sizeof(uint16_t)) {
    throwBadFormat(refusalsOf(id()).wrongPixelType);
  }
  return PixelType::Float;
}

void LineOpcode::processArea(const StageContext& context, NalvoDngImage& image,
                             const NalvoDngRect& area) const {
  getBufferPixelType(image.pixelType());
  // Brings a delta from image units to the buffer's fractions: with a range of 1000, a delta of 50
  // becomes 0.05.
  const auto deltaScale = static_cast<float>(1.0 / sampleRangeOf(image.pixelType()));
  const Selection selection = select(context, image, area);
  transformRows(selection, [&](std::span<float> samples, int32_t row, uint32_t /*plane*/) {
    if (isPerRow()) {
      // With the area's top at 10 and a pitch of 2, row 14 takes value (14 - 10) / 2 = 2.
      const float value = values_[(row - spec().area.top) / spec().rowPitch];
      applyValues(samples, adds(), deltaScale, [value](size_t) { return value; });
    } else {
      // The samples hold just the selected columns, so the index moves on by one value per sample,
      // whatever the pitch.
      const float* values = &values_[(selection.overlap.left - spec().area.left) / spec().colPitch];
      applyValues(samples, adds(), deltaScale, [values](size_t i) { return values[i]; });
    }
  });
}

}  // namespace nalvo::dng
