// The premultiplying kernel.
#include "formats/png/premultiply.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/png/premultiply.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::formats::png::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using ByteTag = hn::ScalableTag<uint8_t>;
using WordTag = hn::Repartition<uint16_t, ByteTag>;

// With t = value * alpha + 128, (t + (t >> 8)) >> 8 is the exactly rounded quotient by 255.
HWY_INLINE hn::Vec<WordTag> scale(hn::Vec<WordTag> value, hn::Vec<WordTag> alpha) {
  const auto biased = hn::Add(hn::Mul(value, alpha), hn::Set(WordTag(), 128));
  return hn::ShiftRight<8>(hn::Add(biased, hn::ShiftRight<8>(biased)));
}

// A pixel is two words: its first two colours, then its third colour and its alpha.
HWY_INLINE void premultiplyVector(uint8_t* pixels) {
  const ByteTag bytes;
  const WordTag words;
  const hn::Repartition<uint32_t, ByteTag> wholePixels;
  const auto loaded = hn::BitCast(words, hn::LoadU(bytes, pixels));
  const auto lowAlpha = hn::ShiftRight<24>(hn::BitCast(wholePixels, loaded));
  const auto alpha = hn::BitCast(words, hn::Or(lowAlpha, hn::ShiftLeft<16>(lowAlpha)));
  // Alpha itself is multiplied by 255, which leaves it as it is.
  const auto keepAlpha = hn::BitCast(words, hn::Set(wholePixels, 0x00FF0000));

  const auto even = scale(hn::And(loaded, hn::Set(words, 0xFF)), alpha);
  const auto odd = scale(hn::ShiftRight<8>(loaded), hn::Or(alpha, keepAlpha));
  hn::StoreU(hn::BitCast(bytes, hn::Or(even, hn::ShiftLeft<8>(odd))), bytes, pixels);
}

void premultiplyRow(uint8_t* pixels, size_t count) {
  const size_t vectorSize = hn::Lanes(ByteTag());
  size_t left = count * 4;
  for (; left >= vectorSize; left -= vectorSize, pixels += vectorSize) premultiplyVector(pixels);

  uint8_t rest[HWY_MAX_BYTES] = {};
  std::memcpy(rest, pixels, left);
  premultiplyVector(rest);
  std::memcpy(pixels, rest, left);
}

}  // namespace nalvo::formats::png::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::formats::png {

HWY_EXPORT(premultiplyRow);

void premultiply(uint8_t* pixels, size_t count) {
  HWY_DYNAMIC_DISPATCH(premultiplyRow)(pixels, count);
}

}  // namespace nalvo::formats::png
#endif
