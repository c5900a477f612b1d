// Packed integers, short floats and the floating-point predictor.
#include "dng/pipeline/reader/stored_samples.h"

#include <bit>
#include <cstring>
#include <vector>

#include "dng/base/area_kernels.h"

namespace nalvo::dng {
namespace {

// Converts stored rows into native samples. unpackRows copies samples that already fill their
// pixel type, widens short floats and unpacks integers of other depths. Only big-endian input is
// swapped, which is right only on the little-endian machines that this assertion demands.
// undoFloatPredictor works on the stored bytes, so it must run before unpackRows, which then has
// to read them as big-endian.
static_assert(std::endian::native == std::endian::little);

// Moves exponent and mantissa into the places of a 32-bit float and adds the difference of the
// biases. The half 0x3C00 shifted by 13 is 0x07800000; adding 112 << 23 gives 0x3F800000, which is
// 1.0.
template <int kExponentBits, int kMantissaBits>
float widenFloat(uint32_t stored) {
  constexpr uint32_t kFloatMantissaBits = 23;
  constexpr uint32_t kFloatBias = 127;
  constexpr uint32_t kBias = (1U << (kExponentBits - 1)) - 1;
  constexpr uint32_t kSignBit = 1U << (kExponentBits + kMantissaBits);
  constexpr uint32_t kSmallestNormal = 1U << kMantissaBits;
  // All exponent bits set and no mantissa, 0x7C00 for a half. Greater magnitudes are NaNs.
  constexpr uint32_t kInfinity = kSignBit - kSmallestNormal;
  // The value of the lowest mantissa bit of a subnormal: 2^-24 for a half, from the exponent field
  // 128 - 15 - 10 = 103.
  constexpr auto kSubnormalStep =
      std::bit_cast<float>((kFloatBias + 1 - kBias - kMantissaBits) << kFloatMantissaBits);

  uint32_t magnitude = stored & (kSignBit - 1);
  if (magnitude > kInfinity) return 0.0F;
  // One step below infinity is the largest finite value: 0x7BFF, or 65504, for a half.
  if (magnitude == kInfinity) --magnitude;
  const float value =
      magnitude < kSmallestNormal
          ? static_cast<float>(magnitude) * kSubnormalStep
          : std::bit_cast<float>((magnitude << (kFloatMantissaBits - kMantissaBits)) +
                                 ((kFloatBias - kBias) << kFloatMantissaBits));
  return (stored & kSignBit) != 0 ? -value : value;
}

void widenHalves(const uint8_t* stored, bool bigEndian, size_t count, float* samples) {
  const size_t high = bigEndian ? 0 : 1;
  for (size_t i = 0; i < count; ++i, stored += 2) {
    samples[i] = DNG_HalfToFloat(static_cast<uint16_t>(stored[high] << 8 | stored[1 - high]));
  }
}

void widenFloat24s(const uint8_t* stored, bool bigEndian, size_t count, float* samples) {
  for (size_t i = 0; i < count; ++i, stored += 3) {
    const uint8_t reversed[] = {stored[2], stored[1], stored[0]};
    samples[i] = DNG_FP24ToFloat(bigEndian ? stored : reversed);
  }
}

template <typename Sample>
void unpackBits(const uint8_t* stored, uint32_t bits, size_t rows, size_t rowSamples,
                Sample* samples) {
  // Bits enter the reservoir at the bottom and samples leave from the top of the unread ones. At
  // 12 bits the bytes AB CD EF give 0xABC, with 4 bits left over, then 0xDEF. At most 39 bits are
  // unread at a time, and the mask removes older ones.
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  for (size_t row = 0; row < rows; ++row) {
    // Starting afresh drops the filler bits at the end of the row before.
    uint64_t reservoir = 0;
    uint32_t unread = 0;
    for (size_t i = 0; i < rowSamples; ++i) {
      for (; unread < bits; unread += 8) reservoir = reservoir << 8 | *stored++;
      unread -= bits;
      *samples++ = static_cast<Sample>(reservoir >> unread & mask);
    }
  }
}

void copyWholeSamples(const StoredFormat& format, const uint8_t* stored, size_t count,
                      void* samples) {
  std::memcpy(samples, stored, format.rowBytes(count));
  if (!format.bigEndian) return;
  if (format.bits == 16) doSwapBytes16(static_cast<uint16_t*>(samples), count);
  if (format.bits == 32) doSwapBytes32(static_cast<uint32_t*>(samples), count);
}

}  // namespace

float DNG_HalfToFloat(uint16_t half) { return widenFloat<5, 10>(half); }

float DNG_FP24ToFloat(const uint8_t* bytes) {
  return widenFloat<7, 16>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
}

void unpackRows(const StoredFormat& format, const uint8_t* stored, size_t rows, size_t rowSamples,
                void* samples) {
  if (format.bits == 8 * pixelSizeOf(format.pixelType)) {
    // Whole samples and short floats leave no filler at the end of a row, so all rows can be
    // treated as one run.
    copyWholeSamples(format, stored, rows * rowSamples, samples);
  } else if (format.pixelType == PixelType::Float) {
    const auto widen = format.bits == 16 ? widenHalves : widenFloat24s;
    widen(stored, format.bigEndian, rows * rowSamples, static_cast<float*>(samples));
  } else if (format.pixelType == PixelType::Uint16) {
    unpackBits(stored, format.bits, rows, rowSamples, static_cast<uint16_t*>(samples));
  } else {
    unpackBits(stored, format.bits, rows, rowSamples, static_cast<uint32_t*>(samples));
  }
}

// Works in place, with a copy of the row as its source. For two samples of 2 bytes and a stride of
// 1, the row 3C 04 C4 00 sums to 3C 40 04 04: the high bytes, then the low ones. Interleaved, they
// are 3C04 and 4004. The sum runs on across the blocks and wraps at 256.
void undoFloatPredictor(uint8_t* stored, size_t rows, size_t rowSamples, size_t sampleBytes,
                        size_t stride) {
  std::vector<uint8_t> blocks(rowSamples * sampleBytes);
  for (size_t row = 0; row < rows; ++row, stored += blocks.size()) {
    std::memcpy(blocks.data(), stored, blocks.size());
    accumulateRow(blocks.data(), blocks.size(), stride);
    for (size_t block = 0; block < sampleBytes; ++block) {
      for (size_t i = 0; i < rowSamples; ++i) {
        stored[i * sampleBytes + block] = blocks[block * rowSamples + i];
      }
    }
  }
}

}  // namespace nalvo::dng
