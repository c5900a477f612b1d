// The tables, and the one loop that reads them.
#include "jpeg/encode/api/rgb565_tables.h"

#include <algorithm>

#include "jpeg/encode/input/layouts.h"
#include "jpeg/encode/state/rounding.h"

namespace nalvo::encode {
namespace {

constexpr int kFractionBits = 16;
constexpr int32_t kHalf = 1 << (kFractionBits - 1);
constexpr int32_t kNeutralChroma = 127;
// Room for negative sums: with the tables below, luma plus a chroma offset runs from about -225 to
// 482, which stays inside the 1024 entries of ruv_TabRangeLimit.
constexpr int32_t kRangeCenter = 512;

constexpr int32_t fixed(double value) { return toFixedPoint(value, kFractionBits); }

// The right shift rounds down, so adding a half first gives the nearest whole number. For 1.402,
// sample 255 is 128 steps from neutral and gives 179, and sample 0 gives -178. A shift of 0 leaves
// the entry in fixed point.
constexpr ChromaTable chromaTable(int32_t weight, int32_t rounding, int shift) {
  ChromaTable table{};
  for (int32_t sample = 0; sample < std::ssize(table); ++sample) {
    table[sample] = (weight * (sample - kNeutralChroma) + rounding) >> shift;
  }
  return table;
}

uint16_t toRgb565(int32_t luma, uint8_t cb, uint8_t cr) {
  // The pointer starts at the entry for luma, so a signed chroma offset can index it directly and
  // comes out clamped. Luma 255 with an offset of 179 reads entry 946, which is 255.
  const uint8_t* limit = &ruv_TabRangeLimit[kRangeCenter + luma];
  return packRgb565(limit[ruv_TabCrToR[cr]],
                    limit[(ruv_TabCrToG[cr] + ruv_TabCbToG[cb]) >> kFractionBits],
                    limit[ruv_TabCbToB[cb]]);
}

// `chromaStep` is the distance between neighbouring samples of one chroma component.
int convert(const RawInfo& picture, ptrdiff_t chromaStep, uint16_t* destination) {
  // An empty picture counts as done and writes nothing. The test comes before the layout lookup,
  // whose result is dereferenced unchecked, so callers must pass a color type that has a layout.
  if (picture.width < 1 || picture.height < 1) return 1;
  const EncSource source = placePlanes(picture, *findLayout(picture.colorType));
  for (ptrdiff_t y = 0; y < picture.height; ++y) {
    const uint8_t* luma = source.positions[0] + y * source.strides[0];
    // Two rows share one chroma row: y = 2 and y = 3 both read row 1. The halving must come before
    // the multiplication, or odd rows would start in the middle of a chroma row.
    const uint8_t* cb = source.positions[1] + y / 2 * source.strides[1];
    const uint8_t* cr = source.positions[2] + y / 2 * source.strides[2];
    for (ptrdiff_t x = 0; x < picture.width; ++x) {
      *destination++ = toRgb565(luma[x], cb[x / 2 * chromaStep], cr[x / 2 * chromaStep]);
    }
  }
  return 1;
}

}  // namespace

constinit const ChromaTable ruv_TabCrToR = chromaTable(fixed(1.40200), kHalf, kFractionBits);
constinit const ChromaTable ruv_TabCbToB = chromaTable(fixed(1.77200), kHalf, kFractionBits);
// No rounding here, because ruv_TabCbToG already carries the half for the sum of both. Adding it
// twice would push green upwards.
constinit const ChromaTable ruv_TabCrToG = chromaTable(-fixed(0.71414), 0, 0);
constinit const ChromaTable ruv_TabCbToG = chromaTable(-fixed(0.34414), kHalf, 0);

// Entries 0 to 512 hold 0, then the values climb to 255 at entry 767 and stay there. constinit has
// the table ready before any dynamic initialiser runs.
constinit const std::array<uint8_t, 1024> ruv_TabRangeLimit = [] {
  std::array<uint8_t, 1024> table{};
  for (int32_t i = 0; i < std::ssize(table); ++i) {
    table[i] = static_cast<uint8_t>(std::clamp(i - kRangeCenter, 0, 255));
  }
  return table;
}();

int ruv_TabYUV420_to_RGB565(const uint8_t* source, int32_t width, int32_t height,
                            uint16_t* destination) {
  return convert(describePicture(source, width, height, NALVO_COLOR_I420), 1, destination);
}

int ruv_TabNV21_to_RGB565(const uint8_t* source, int32_t width, int32_t height,
                          uint16_t* destination) {
  // NV21 keeps the two chroma components in alternate bytes, hence a step of 2: pixel 5 reads its
  // sample at 5 / 2 * 2 = 4 bytes from the component's start.
  return convert(describePicture(source, width, height, NALVO_COLOR_NV21), 2, destination);
}

}  // namespace nalvo::encode
