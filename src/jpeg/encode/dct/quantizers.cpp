// From a quality to quantisers and their reciprocals.
#include "jpeg/encode/dct/quantizers.h"

#include <algorithm>
#include <bit>

#include "jpeg/encode/state/rounding.h"

namespace nalvo::encode {
namespace {

constexpr uint32_t kBestQuality = 100;
constexpr uint32_t kDctGain = 8;  // the forward DCT leaves its results this much too large

uint32_t clampedQuality(uint32_t quality) { return std::clamp(quality, 1U, kBestQuality); }

// In percent of the standard tables.
uint32_t scaleFor(uint32_t quality) { return quality < 50 ? 5000 / quality : 200 - 2 * quality; }

}  // namespace

void compute_reciprocal(uint16_t divisor, uint16_t* entry) {
  if (divisor == 0) return;
  int precision = 15 + flss(divisor);
  uint32_t reciprocal = (1U << precision) / divisor;
  const uint32_t remainder = (1U << precision) % divisor;
  uint32_t correction = divisor / 2U;
  if (remainder == 0) {  // a power of two, whose reciprocal would need 17 bits
    reciprocal /= 2;
    --precision;
  } else if (remainder > divisor / 2U) {
    ++reciprocal;
  } else {  // the reciprocal stays a little low, and the dividend makes up for it
    ++correction;
  }
  entry[0] = static_cast<uint16_t>(reciprocal);
  entry[kBlockArea] = static_cast<uint16_t>(correction);
  entry[size_t{2} * kBlockArea] = static_cast<uint16_t>(1U << (32 - precision));
  entry[size_t{3} * kBlockArea] = static_cast<uint16_t>(precision - 16);
}

int __ruv_jpeg_enc_set_quant_table(JEInfo* encoder, const uint8_t* base, uint32_t number) {
  if (number >= kQuantTableCount) return 0;
  const uint32_t scale = scaleFor(clampedQuality(encoder->tables.quality));
  EncQuantTable& table = encoder->tables.quant[number];
  std::array<uint16_t, sizeof(EncDivisors) / sizeof(uint16_t)> divisors{};
  for (size_t i = 0; i < kBlockArea; ++i) {
    table.values[i] = static_cast<uint8_t>(std::clamp((base[i] * scale + 50) / 100, 1U, 255U));
    compute_reciprocal(static_cast<uint16_t>(kDctGain * table.values[i]), &divisors[i]);
  }
  table.sent = false;
  encoder->tables.divisors[number] = std::bit_cast<EncDivisors>(divisors);
  return 1;
}

int __ruv_jpeg_enc_set_quality(JEInfo* encoder) {
  encoder->tables.quality = clampedQuality(encoder->tables.quality);
  return __ruv_jpeg_enc_set_quant_table(encoder, jpeg::kStandardLumaQuantizers.data(),
                                        kLumaTables) &&
         __ruv_jpeg_enc_set_quant_table(encoder, jpeg::kStandardChromaQuantizers.data(),
                                        kChromaTables);
}

}  // namespace nalvo::encode
