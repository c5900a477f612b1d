// The opcodes that map each sample through one function: a table or a polynomial.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dng/pipeline/opcodes/area_opcode.h"

namespace nalvo::dng {

// For 16-bit images only.
class NalvoDngOpcodeMapTable final : public AreaOpcode {
 public:
  explicit NalvoDngOpcodeMapTable(NalvoDngStream& stream);
  NalvoDngOpcodeMapTable(const NalvoDngAreaSpec& spec, std::span<const uint16_t> entries);

  void processArea(const StageContext& context, NalvoDngImage& image,
                   const NalvoDngRect& area) const override;
  // The table with its last entry repeated, so that every 16-bit value has one.
  std::vector<uint16_t> getReplicateLastEntry() const;

 private:
  // Only the entries given: a small file can hold thousands of these opcodes.
  std::vector<uint16_t> entries_;
};

// Works on raw values in the first list, and on fractions of white in the other two.
class NalvoDngOpcodeMapPolynomial final : public AreaOpcode {
 public:
  static constexpr uint32_t kMaxDegree = 8;

  explicit NalvoDngOpcodeMapPolynomial(NalvoDngStream& stream);
  // The constant comes first.
  NalvoDngOpcodeMapPolynomial(const NalvoDngAreaSpec& spec, std::span<const double> coefficients);

  PixelType getBufferPixelType(PixelType imageType) const override;
  void processArea(const StageContext& context, NalvoDngImage& image,
                   const NalvoDngRect& area) const override;

 private:
  // The same polynomial for samples that are fractions of their type's range.
  std::array<float, kMaxDegree + 1> normalizedFor(PixelType imageType) const;

  uint32_t degree_ = 0;
  std::array<double, kMaxDegree + 1> coefficients_{};
};

}  // namespace nalvo::dng
