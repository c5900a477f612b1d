// RGB to YCbCr in sixteen-bit fixed point, and 2 x 2 averaging of chroma.
#include "jpeg/encode/input/color_kernels.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
// Converts rows of four-byte pixels to Y, Cb and Cr, and halves chroma in both directions. Highway
// includes the file again through this macro for each target, so the code up to
// HWY_AFTER_NAMESPACE is compiled per instruction set, and the HWY_ONCE part picks one at run
// time. Conversion goes from convertRows through convertRow to weigh, which makes one channel at a
// time. Downsampling does whole vectors first and leaves the other columns to downsampleOneByOne,
// whose rounding must match that of groupMeans.
#define HWY_TARGET_INCLUDE "jpeg/encode/input/color_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::encode::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using Bytes = hn::ScalableTag<uint8_t>;
using Halves = hn::ScalableTag<uint16_t>;
using SignedHalves = hn::ScalableTag<int16_t>;
using Words = hn::ScalableTag<int32_t>;

constexpr size_t kPixelBytes = 4;
// This is a compile-time constant because it sizes the buffers in convertRow. Pointers advance by
// it, so a vector must hold exactly this many bytes.
constexpr size_t kStep = hn::MaxLanes(Bytes());

// One output channel: offset + sign * (red * R + green * G + blue * B), in units of 2^-16. Weights
// must fit 16 signed bits, so chroma, whose greatest weight is 32768, is negated, and green is
// weighed in two halves.
struct Channel {
  int32_t red, green, blue, sign, offset;
};

// The rounding term is one less than a half. Pure blue gives 128 * 65536 + 32767 + 32768 * 255 =
// 16777215, whose upper half is 255. With 32768 it would be 256, of which lowBytes would keep 0.
constexpr int32_t kChromaOffset = (128 << 16) + 32767;
// These weights add up to 65536, so white stays 255. Those of each chroma channel add up to 0, so
// greys give 128.
constexpr Channel kLuma = {19595, 38470, 7471, 1, 32768};
constexpr Channel kCb = {11059, 21709, -32768, -1, kChromaOffset};
constexpr Channel kCr = {-32768, 27439, 5329, -1, kChromaOffset};

HWY_INLINE hn::Vec<SignedHalves> weightPair(int32_t even, int32_t odd) {
  return hn::BitCast(SignedHalves(), hn::Set(Words(), odd << 16 | (even & 0xFFFF)));
}

// The channel of a vector of pixels, in the upper half of each word.
template <const Channel& kChannel, bool kRedFirst>
HWY_INLINE hn::Vec<Halves> weigh(const uint8_t* pixels) {
  // Copies byte 1 of each pixel, the green, into both halves of its word. The 0x80 entries make
  // the upper bytes 0.
  alignas(16) static constexpr uint8_t kGreenTwice[16] = {1, 0x80, 1, 0x80, 5,  0x80, 5,  0x80,
                                                          9, 0x80, 9, 0x80, 13, 0x80, 13, 0x80};
  const auto bytes = hn::LoadU(Bytes(), pixels);
  const auto outer = hn::And(hn::BitCast(SignedHalves(), bytes), hn::Set(SignedHalves(), 0xFF));
  const auto green = hn::BitCast(
      SignedHalves(), hn::TableLookupBytesOr0(bytes, hn::LoadDup128(Bytes(), kGreenTwice)));
  const auto outerWeights =
      kRedFirst ? weightPair(kChannel.red, kChannel.blue) : weightPair(kChannel.blue, kChannel.red);
  // 38470 is above the signed limit of 32767, so it is split into 19235 + 19235. The subtraction
  // keeps odd weights whole: 27439 becomes 13719 + 13720.
  const auto greenWeights = weightPair(kChannel.green / 2, kChannel.green - kChannel.green / 2);

  auto spare = hn::Zero(Words());
  // Highway may spread the products over sum and spare in an order that depends on the target, so
  // neither is usable until RearrangeToOddPlusEven has joined them in pixel order.
  auto sum = hn::ReorderWidenMulAccumulate(Words(), outer, outerWeights, hn::Zero(Words()), spare);
  sum = hn::ReorderWidenMulAccumulate(Words(), green, greenWeights, sum, spare);
  sum = hn::RearrangeToOddPlusEven(sum, spare);
  const auto offset = hn::Set(Words(), kChannel.offset);
  return hn::BitCast(Halves(), kChannel.sign > 0 ? hn::Add(offset, sum) : hn::Sub(offset, sum));
}

HWY_INLINE hn::Vec<Bytes> lowBytes(hn::Vec<Halves> first, hn::Vec<Halves> second) {
  return hn::ConcatEven(Bytes(), hn::BitCast(Bytes(), second), hn::BitCast(Bytes(), first));
}

template <const Channel& kChannel, bool kRedFirst>
HWY_INLINE hn::Vec<Bytes> channelOf(const uint8_t* pixels) {
  constexpr auto& kWeigh = weigh<kChannel, kRedFirst>;
  // ConcatOdd takes the upper half of each word, which drops the 16 fraction bits. Its last
  // argument fills the lower lanes, so the earlier pixels are passed second.
  return lowBytes(hn::ConcatOdd(Halves(), kWeigh(pixels + kStep), kWeigh(pixels)),
                  hn::ConcatOdd(Halves(), kWeigh(pixels + 3 * kStep), kWeigh(pixels + 2 * kStep)));
}

template <bool kRedFirst>
HWY_INLINE void convertStep(const uint8_t* pixels, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const auto luma = channelOf<kLuma, kRedFirst>(pixels);
  const auto blueness = channelOf<kCb, kRedFirst>(pixels);
  const auto redness = channelOf<kCr, kRedFirst>(pixels);
  hn::StoreU(luma, Bytes(), y);
  hn::StoreU(blueness, Bytes(), cb);
  hn::StoreU(redness, Bytes(), cr);
}

template <bool kRedFirst>
void convertRow(const uint8_t* pixels, size_t width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  if (width >= kStep) {
    // The last step goes back over some pixels rather than past the end of the row.
    for (size_t next = 0; next < width; next += kStep) {
      // With a width of 20 and a step of 16, x is 0 and then 4, so pixels 4 to 15 are converted
      // twice. The outputs must therefore not overlap the input.
      const size_t x = std::min(next, width - kStep);
      convertStep<kRedFirst>(pixels + x * kPixelBytes, y + x, cb + x, cr + x);
    }
    return;
  }
  // A row shorter than a vector goes through full-size buffers, so that nothing past `width` is
  // read from or written to the caller's rows.
  uint8_t padded[kStep * kPixelBytes] = {};
  uint8_t converted[3][kStep];
  std::memcpy(padded, pixels, width * kPixelBytes);
  convertStep<kRedFirst>(padded, converted[0], converted[1], converted[2]);
  std::memcpy(y, converted[0], width);
  std::memcpy(cb, converted[1], width);
  std::memcpy(cr, converted[2], width);
}

HWY_INLINE hn::Vec<Halves> pairSums(const uint8_t* samples) {
  const auto pairs = hn::BitCast(Halves(), hn::LoadU(Bytes(), samples));
  return hn::Add(hn::And(pairs, hn::Set(Halves(), 0xFF)), hn::ShiftRight<8>(pairs));
}

HWY_INLINE hn::Vec<Halves> groupMeans(const uint8_t* top, const uint8_t* bottom) {
  // Even lanes add 1 and odd lanes 2, as 1 + x % 2 does in downsampleOneByOne. A sum of 6 gives 1
  // in an even column and 2 in an odd one.
  const auto bias = hn::OddEven(hn::Set(Halves(), 2), hn::Set(Halves(), 1));
  return hn::ShiftRight<2>(hn::Add(hn::Add(pairSums(top), pairSums(bottom)), bias));
}

}  // namespace

void convertRgbaRow(const uint8_t* pixels, size_t width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  convertRow<true>(pixels, width, y, cb, cr);
}

void convertBgraRow(const uint8_t* pixels, size_t width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  convertRow<false>(pixels, width, y, cb, cr);
}

// Returns how many of the `count` groups it did: as many as fill whole vectors.
size_t downsampleVectors(const uint8_t* top, const uint8_t* bottom, size_t count, uint8_t* output) {
  size_t x = 0;
  for (; x + kStep <= count; x += kStep, top += 2 * kStep, bottom += 2 * kStep) {
    const auto means = lowBytes(groupMeans(top, bottom), groupMeans(top + kStep, bottom + kStep));
    hn::StoreU(means, Bytes(), output + x);
  }
  return x;
}

}  // namespace nalvo::encode::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::encode {
namespace {

HWY_EXPORT(convertRgbaRow);
HWY_EXPORT(convertBgraRow);
HWY_EXPORT(downsampleVectors);

template <typename ConvertRow>
void convertRows(ConvertRow convert, uint32_t width, const uint8_t* const* inputRows,
                 const SampleRows* outputs, uint32_t firstOutputRow, uint32_t rowCount) {
  for (uint32_t i = 0; i < rowCount; ++i) {
    const uint32_t row = firstOutputRow + i;
    convert(inputRows[i], width, outputs[0][row], outputs[1][row], outputs[2][row]);
  }
}

// The rounding alternates between down and up, so that it adds no tint.
void downsampleOneByOne(const uint8_t* const* rows, size_t lastColumn, uint8_t* output,
                        size_t first, size_t end) {
  for (size_t x = first; x < end; ++x) {
    // Columns past the last one repeat it: with a last column of 18, group 9 reads column 18
    // twice, and so do the groups after it.
    const size_t left = std::min(2 * x, lastColumn);
    const size_t right = std::min(2 * x + 1, lastColumn);
    const size_t sum = rows[0][left] + rows[0][right] + rows[1][left] + rows[1][right];
    output[x] = static_cast<uint8_t>((sum + 1 + x % 2) >> 2);
  }
}

}  // namespace

void rgba8888_to_ycbcr_neon(uint32_t width, const uint8_t* const* inputRows,
                            const SampleRows* outputs, uint32_t firstOutputRow, uint32_t rowCount) {
  convertRows(HWY_DYNAMIC_DISPATCH(convertRgbaRow), width, inputRows, outputs, firstOutputRow,
              rowCount);
}

void bgra8888_to_ycbcr_neon(uint32_t width, const uint8_t* const* inputRows,
                            const SampleRows* outputs, uint32_t firstOutputRow, uint32_t rowCount) {
  convertRows(HWY_DYNAMIC_DISPATCH(convertBgraRow), width, inputRows, outputs, firstOutputRow,
              rowCount);
}

void h2v2_downsample_neon(uint32_t width, uint32_t /*maxV*/, uint32_t rowCount,
                          uint32_t widthInBlocks, const uint8_t* const* inputRows,
                          SampleRows outputRows) {
  // Without this, width - 1 would wrap to the largest uint32_t and the clamp on columns would have
  // no effect.
  if (width == 0) return;
  const size_t outputWidth = size_t{widthInBlocks} * kBlockSide;
  // The vector loop may take only groups whose two columns both lie inside the row. A width of 19
  // has 9 of them; the scalar loop fills the rest of the blocks.
  const size_t wholeGroups = std::min<size_t>(width / 2, outputWidth);
  for (uint32_t row = 0; row < rowCount; ++row, inputRows += 2) {
    const size_t done = HWY_DYNAMIC_DISPATCH(downsampleVectors)(inputRows[0], inputRows[1],
                                                                wholeGroups, outputRows[row]);
    downsampleOneByOne(inputRows, width - 1, outputRows[row], done, outputWidth);
  }
}

void h2v2_downsample(uint32_t /*width*/, uint32_t /*maxV*/, uint32_t rowCount,
                     uint32_t widthInBlocks, const uint8_t* const* inputRows,
                     SampleRows outputRows) {
  for (uint32_t row = 0; row < rowCount; ++row, inputRows += 2) {
    // SIZE_MAX turns the clamp off, so each input row must really hold twice as many samples as
    // the output row.
    downsampleOneByOne(inputRows, SIZE_MAX, outputRows[row], 0, size_t{widthInBlocks} * kBlockSide);
  }
}

}  // namespace nalvo::encode
#endif
