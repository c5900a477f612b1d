// The inner loops of the conversions that only move bits.
#include "transform/color/repack_rows.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
// Holds the vector loops that swap, interleave and pack bytes, built once for each Highway target
// because foreach_target.h includes this path again. Each kernel works in whole vectors and
// finishes the remainder one element at a time, with the same result. The functions at the end,
// built once, pass each call to the kernel for the best target the processor supports.
#define HWY_TARGET_INCLUDE "transform/color/repack_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::transform::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::ScalableTag<uint8_t> kBytes;
using Bytes = hn::Vec<decltype(kBytes)>;

void swapPairsKernel(const uint8_t* pairs, uint8_t* out, size_t count) {
  const hn::Repartition<uint16_t, decltype(kBytes)> words;
  size_t i = 0;
  // Here i counts pairs, not bytes. The bound lets a vector be loaded only when it fits whole, so
  // nothing is read or written past the end.
  for (; i + hn::Lanes(words) <= count; i += hn::Lanes(words)) {
    const auto both = hn::BitCast(words, hn::LoadU(kBytes, pairs + 2 * i));
    // Exchanges the bytes of each 16-bit lane: 0x3412 gives 0x1200 | 0x0034 = 0x1234.
    hn::StoreU(hn::BitCast(kBytes, hn::Or(hn::ShiftLeft<8>(both), hn::ShiftRight<8>(both))), kBytes,
               out + 2 * i);
  }
  for (; i < count; ++i) {
    out[2 * i] = pairs[2 * i + 1];
    out[2 * i + 1] = pairs[2 * i];
  }
}

void interleavePlanesKernel(const uint8_t* first, const uint8_t* second, uint8_t* out,
                            size_t count) {
  size_t i = 0;
  for (; i + hn::Lanes(kBytes) <= count; i += hn::Lanes(kBytes)) {
    hn::StoreInterleaved2(hn::LoadU(kBytes, first + i), hn::LoadU(kBytes, second + i), kBytes,
                          out + 2 * i);
  }
  for (; i < count; ++i) {
    out[2 * i] = first[i];
    out[2 * i + 1] = second[i];
  }
}

void packPixelsTo565Kernel(const uint8_t* pixels, uint8_t* out, size_t count) {
  size_t i = 0;
  for (; i + hn::Lanes(kBytes) <= count; i += hn::Lanes(kBytes)) {
    Bytes red;
    Bytes green;
    Bytes blue;
    Bytes alpha;
    hn::LoadInterleaved4(kBytes, pixels + 4 * i, red, green, blue, alpha);
    // Low byte of the pixel: the middle three bits of green above the top five of blue. The mask
    // removes green's two lowest bits, which RGB565 has no room for. Red 200, green 100, blue 50
    // give 0x20 | 0x06 = 0x26 here and 0xC8 | 0x03 = 0xCB in the high byte. Alpha is dropped.
    const Bytes low =
        hn::Or(hn::And(hn::ShiftLeft<3>(green), hn::Set(kBytes, 0xE0)), hn::ShiftRight<3>(blue));
    const Bytes high = hn::Or(hn::And(red, hn::Set(kBytes, 0xF8)), hn::ShiftRight<5>(green));
    hn::StoreInterleaved2(low, high, kBytes, out + 2 * i);
  }
  for (; i < count; ++i) {
    const uint8_t* pixel = pixels + 4 * i;
    out[2 * i] = static_cast<uint8_t>(((pixel[1] << 3) & 0xE0) | (pixel[2] >> 3));
    out[2 * i + 1] = static_cast<uint8_t>((pixel[0] & 0xF8) | (pixel[1] >> 5));
  }
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(swapPairsKernel);
HWY_EXPORT(interleavePlanesKernel);
HWY_EXPORT(packPixelsTo565Kernel);

void swapPairs(const uint8_t* pairs, uint8_t* out, size_t count) {
  HWY_DYNAMIC_DISPATCH(swapPairsKernel)(pairs, out, count);
}

void interleavePlanes(const uint8_t* first, const uint8_t* second, uint8_t* out, size_t count) {
  HWY_DYNAMIC_DISPATCH(interleavePlanesKernel)(first, second, out, count);
}

void packPixelsTo565(const uint8_t* pixels, uint8_t* out, size_t count) {
  HWY_DYNAMIC_DISPATCH(packPixelsTo565Kernel)(pixels, out, count);
}

}  // namespace nalvo::transform
#endif
