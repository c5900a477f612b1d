// Sample-size choices and the small exported helpers that callers of the decoder use.
#include "jpeg/decode/sample_size.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {
namespace {

// Works out by which power of two an image can be reduced for a target size, and offers some
// integer helpers beside it. The two choices share one rounding rule and one test for empty sides,
// and answer 0 when a side is below 1. largestSampleSize settles for a result no smaller than the
// target where it can, while exactSampleSize insists on hitting it. The exported functions widen
// their arguments to 64 bits, so a negative side arrives as negative and is refused.
constexpr int64_t kLargestExactRatio = 32;

constexpr int64_t divideRoundingHalfUp(int64_t value, int64_t divisor) {
  // Meant for sizes above 0: 7 / 2 gives 16 / 4 = 4, and 5 / 4 gives 14 / 8 = 1.
  return (2 * value + divisor) / (2 * divisor);
}

bool hasEmptySide(const Reduction& reduction) {
  return std::min({reduction.imageWidth, reduction.imageHeight, reduction.targetWidth,
                   reduction.targetHeight}) < 1;
}

}  // namespace

uint32_t largestSampleSize(const Reduction& reduction, uint32_t limit) {
  if (hasEmptySide(reduction)) return 0;
  // Cross-multiplying compares the two ratios without rounding. For 4000x3000 to 1000x500,
  // 2,000,000 <= 3,000,000, so the width decides; from a limit of 8, 500 falls short of 1000 and 4
  // reaches it.
  const bool widthDecides = reduction.targetHeight * reduction.imageWidth <=
                            reduction.targetWidth * reduction.imageHeight;
  const int64_t side = widthDecides ? reduction.imageWidth : reduction.imageHeight;
  const int64_t target = widthDecides ? reduction.targetWidth : reduction.targetHeight;
  // The limit must itself be a power of two for the halving to give one. A target larger than the
  // image ends at 1.
  uint32_t sampleSize = limit;
  while (sampleSize > 1 && divideRoundingHalfUp(side, sampleSize) < target) sampleSize /= 2;
  return sampleSize;
}

uint32_t exactSampleSize(const Reduction& reduction) {
  if (hasEmptySide(reduction)) return 0;
  const int64_t ratio = divideRoundingHalfUp(reduction.imageWidth, reduction.targetWidth);
  if (ratio != divideRoundingHalfUp(reduction.imageHeight, reduction.targetHeight)) return 0;
  // The clamp keeps the ratio inside the range before it is narrowed. Rounding down can miss: 300
  // to 100 has ratio 3, which becomes 2, and the check below then finds 150 and gives 0.
  const uint32_t sampleSize =
      std::bit_floor(static_cast<uint32_t>(std::clamp<int64_t>(ratio, 1, kLargestExactRatio)));
  const bool exact =
      divideRoundingHalfUp(reduction.imageWidth, sampleSize) == reduction.targetWidth &&
      divideRoundingHalfUp(reduction.imageHeight, sampleSize) == reduction.targetHeight;
  return exact ? sampleSize : 0;
}

}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

int getSampleSize(int32_t imageWidth, int32_t imageHeight, uint32_t targetWidth,
                  uint32_t targetHeight) {
  return static_cast<int>(
      largestSampleSize({imageWidth, imageHeight, targetWidth, targetHeight}, 8));
}

int getSampleSize2(int32_t imageWidth, int32_t imageHeight, uint32_t targetWidth,
                   uint32_t targetHeight) {
  return static_cast<int>(
      largestSampleSize({imageWidth, imageHeight, targetWidth, targetHeight}, 16));
}

int checkOneToOne(int32_t imageWidth, int32_t imageHeight, int32_t targetWidth,
                  int32_t targetHeight) {
  return exactSampleSize({imageWidth, imageHeight, targetWidth, targetHeight}) != 0;
}

const char* DRUVJ_GetVersion() { return "3.73.75.200422"; }

// The sign comes from the remainders: GCD(-12, -8) is -4. If `b` is 0 the result is `a`.
int32_t GCD(int32_t a, int32_t b) {
  // 64 bits, so that INT32_MIN % -1 is defined.
  int64_t dividend = a;
  int64_t divisor = b;
  while (divisor != 0) dividend = std::exchange(divisor, dividend % divisor);
  return static_cast<int32_t>(dividend);
}

int32_t LCM(int32_t a, int32_t b) {
  // Past this test the divisor below cannot be 0, as GCD is 0 only when both arguments are.
  if (b == 0) return 0;
  const auto product = static_cast<int32_t>(int64_t{a} * b);
  return static_cast<int32_t>(int64_t{product} / GCD(a, b));
}

// Works only for a power of two, whose lower bits form the mask: 13 and 8 give 20 & ~7 = 16.
uint32_t round_up_pow2(uint32_t value, uint32_t powerOfTwo) {
  return (value + powerOfTwo - 1) & ~(powerOfTwo - 1);
}
