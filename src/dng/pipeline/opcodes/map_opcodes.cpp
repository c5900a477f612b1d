// MapTable and MapPolynomial.
#include "dng/pipeline/opcodes/map_opcodes.h"

#include <algorithm>

#include "dng/base/area_kernels.h"

namespace nalvo::dng {
namespace {

// Sends selected samples through a lookup table or a polynomial. The constructors check sizes
// first, because the later steps index fixed-size storage without checks. The table needs at least
// one entry, as its last one stands in for those left out, and works directly on 16-bit pixels.
// The polynomial is first rescaled to the samples' fractions, then runs on 16-bit pixels in place
// or on float rows for other types.
bool isTableSize(size_t count) { return count >= 1 && count <= kUint16Values; }

}  // namespace

NalvoDngOpcodeMapTable::NalvoDngOpcodeMapTable(NalvoDngStream& stream)
    : AreaOpcode(OpcodeId::MapTable, stream) {
  const uint64_t count = stream.get_NMUINT32();
  // The length is checked before the count's range, so a count that disagrees with the declared
  // bytes raises the first text even if it is also out of range.
  requireParameterBytes(stream, kLeadingBytes + count * sizeof(uint16_t), kLeadingBytes,
                        "NalvoDngOpcodeMapTable::NalvoDngOpcodeMapTable 1");
  if (!isTableSize(count)) throwBadFormat("NalvoDngOpcodeMapTable::NalvoDngOpcodeMapTable 2");
  entries_.resize(count);
  for (uint16_t& entry : entries_) entry = stream.get_NMUINT16();
}

NalvoDngOpcodeMapTable::NalvoDngOpcodeMapTable(const NalvoDngAreaSpec& spec,
                                               std::span<const uint16_t> entries)
    : AreaOpcode(OpcodeId::MapTable, spec), entries_(entries.begin(), entries.end()) {
  if (!isTableSize(entries_.size())) Throw_dng_error(DngErrorCode::Unknown);
}

std::vector<uint16_t> NalvoDngOpcodeMapTable::getReplicateLastEntry() const {
  // Fills the whole table with the last entry, then lays the given ones over the front: {5, 7, 9}
  // maps 0 to 5, 1 to 7, and 2 and everything above to 9. isTableSize guarantees that back()
  // exists and that the copy fits.
  std::vector<uint16_t> table(kUint16Values, entries_.back());
  std::copy(entries_.begin(), entries_.end(), table.begin());
  return table;
}

void NalvoDngOpcodeMapTable::processArea(const StageContext& context, NalvoDngImage& image,
                                         const NalvoDngRect& area) const {
  if (image.pixelType() != PixelType::Uint16) throwBadFormat("NalvoDngOpcodeMapTable::processArea");
  const auto [buffer, whole, overlap, planes] = select(context, image, area);
  if (planes == 0) return;
  // The steps are multiplied by the pitches and the counts cover selected rows and columns, so the
  // kernel meets only selected samples. The expanded table is a temporary that lives until the end
  // of this statement, which keeps the pointer valid during the call.
  doMapArea16(buffer.at<uint16_t>(overlap.top, overlap.left, spec().firstPlane),
              {spec().rowsIn(overlap), spec().colsIn(overlap), planes},
              {buffer.steps.row * spec().rowPitch, buffer.steps.col * spec().colPitch, 1},
              getReplicateLastEntry().data());
}

NalvoDngOpcodeMapPolynomial::NalvoDngOpcodeMapPolynomial(NalvoDngStream& stream)
    : AreaOpcode(OpcodeId::MapPolynomial, stream), degree_(stream.get_NMUINT32()) {
  // A degree of n comes with n + 1 coefficients, so degree 2 needs 24 bytes of them. Widening
  // before the addition keeps the largest 32-bit degree from wrapping to 0 coefficients.
  requireParameterBytes(stream, kLeadingBytes + (uint64_t{degree_} + 1) * sizeof(double),
                        kLeadingBytes,
                        "NalvoDngOpcodeMapPolynomial::NalvoDngOpcodeMapPolynomial 1");
  // Must come before the loop, which writes to an array of kMaxDegree + 1 slots.
  if (degree_ > kMaxDegree) {
    throwBadFormat("NalvoDngOpcodeMapPolynomial::NalvoDngOpcodeMapPolynomial 2");
  }
  for (uint32_t k = 0; k <= degree_; ++k) coefficients_[k] = stream.get_NMDOUBLE();
}

NalvoDngOpcodeMapPolynomial::NalvoDngOpcodeMapPolynomial(const NalvoDngAreaSpec& spec,
                                                         std::span<const double> coefficients)
    : AreaOpcode(OpcodeId::MapPolynomial, spec), degree_(kMaxDegree) {
  if (coefficients.size() > coefficients_.size()) Throw_dng_error(DngErrorCode::Unknown);
  // Slots beyond the given list stay 0, and the loop below then lowers the degree past trailing
  // zeros: {3, 2, 0} ends with degree 1, and an empty list with degree 0.
  std::copy(coefficients.begin(), coefficients.end(), coefficients_.begin());
  while (degree_ > 0 && coefficients_[degree_] == 0.0) --degree_;
}

PixelType NalvoDngOpcodeMapPolynomial::getBufferPixelType(PixelType imageType) const {
  if (stage() == Stage::Raw && pixelSizeOf(imageType) < sizeof(uint16_t)) {
    throwBadFormat("NalvoDngOpcodeMapPolynomial::getBufferPixelType");
  }
  return PixelType::Float;
}

// For a raw polynomial p and a range r, the kernels need p(r * s) / r for a fraction s, so
// coefficient k is multiplied by r to the power k - 1. With r = 100, {10, 1, 0.02} becomes {0.1,
// 1, 2}; s = 0.5 gives 1.1, just as raw 50 gives 110.
auto NalvoDngOpcodeMapPolynomial::normalizedFor(PixelType imageType) const
    -> std::array<float, kMaxDegree + 1> {
  // The stage must be set by now. Outside the raw stage a range of 1 leaves the coefficients as
  // they are, apart from the narrowing to float.
  const double range = stage() == Stage::Raw ? sampleRangeOf(imageType) : 1.0;
  std::array<float, kMaxDegree + 1> normalized{static_cast<float>(coefficients_[0] / range)};
  double factor = 1.0;
  // The factor grows after its use, so the linear coefficient is kept unscaled.
  for (uint32_t k = 1; k <= degree_; ++k, factor *= range) {
    normalized[k] = static_cast<float>(coefficients_[k] * factor);
  }
  return normalized;
}

void NalvoDngOpcodeMapPolynomial::processArea(const StageContext& context, NalvoDngImage& image,
                                              const NalvoDngRect& area) const {
  // Called for its check alone; the type it returns is not needed.
  getBufferPixelType(image.pixelType());
  const auto coefficients = normalizedFor(image.pixelType());
  const Selection selection = select(context, image, area);
  if (selection.planes == 0) return;

  if (image.pixelType() == PixelType::Uint16) {
    const NalvoDngRect& overlap = selection.overlap;
    // The height and width are those of the overlap, not counts of selected lines, because the
    // pitches are passed along as well.
    doMapPoly16(selection.buffer.at<uint16_t>(overlap.top, overlap.left),
                selection.buffer.steps.row * spec().rowPitch, overlap.height(), overlap.width(),
                spec().rowPitch, spec().colPitch, coefficients.data(), degree_, spec().firstPlane,
                selection.planes, image.planes());
    return;
  }
  transformRows(selection, [&](std::span<float> samples, int32_t /*row*/, uint32_t /*plane*/) {
    // The row already holds just the selected samples side by side, so it goes in as a single row
    // with pitches of 1.
    doMapPoly32(samples.data(), 0, 1, samples.size(), 1, 1, coefficients.data(), degree_);
  });
}

}  // namespace nalvo::dng
