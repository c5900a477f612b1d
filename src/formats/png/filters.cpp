// The row filters. Three of them need the pixel to the left, so a vector holds just one pixel, and
// the baseline instructions are as fast as any.
#include "formats/png/filters.h"

#include <hwy/highway.h>

#include <cstring>

// Restores a filtered PNG row in place, one pixel at a time, from the bytes already restored to
// its left and in the row above. unfilterRow picks the filter from the file's byte, and for Sub,
// Average and Paeth a loop compiled for that filter and pixel size. Pixels must go from left to
// right, because each result is the next one's left neighbour.
HWY_BEFORE_NAMESPACE();
namespace nalvo::formats::png {
namespace {
namespace hn = hwy::HWY_NAMESPACE;

// The values are the filter bytes stored in the file, so their order must not change.
enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

using ByteTag = hn::FixedTag<uint8_t, kFilterSlack>;
using WordTag = hn::Rebind<int16_t, ByteTag>;
using Pixel = hn::Vec<WordTag>;

// Loads 8 bytes whatever the pixel size, which is why the rows need slack. The 16-bit lanes keep
// sums and differences from wrapping.
HWY_INLINE Pixel loadPixel(const uint8_t* bytes) {
  return hn::PromoteTo(WordTag(), hn::LoadU(ByteTag(), bytes));
}

// Of the three neighbours, the one nearest to left + above - corner.
HWY_INLINE Pixel paethPrediction(Pixel left, Pixel above, Pixel corner) {
  // The estimate minus `above` is left - corner, and minus `left` it is above - corner, so each
  // difference measures the distance to the other neighbour. Left 100, above 50 and corner 60 give
  // distances 10, 40 and 30, and left wins.
  const Pixel downwards = hn::Sub(left, corner);
  const Pixel rightwards = hn::Sub(above, corner);
  const Pixel leftDistance = hn::Abs(rightwards);
  const Pixel aboveDistance = hn::Abs(downwards);
  const Pixel cornerDistance = hn::Abs(hn::Add(downwards, rightwards));
  const Pixel other = hn::IfThenElse(hn::Gt(aboveDistance, cornerDistance), corner, above);
  // Both comparisons are strict, so ties go to left, then above, then corner, as PNG demands.
  return hn::IfThenElse(hn::Gt(leftDistance, hn::Min(aboveDistance, cornerDistance)), other, left);
}

template <Filter kFilter, size_t kPixelBytes>
void addPredictions(uint8_t* row, const uint8_t* aboveRow, size_t size) {
  // The first pixel has no left neighbour, and PNG counts the missing ones as zero.
  Pixel left = hn::Zero(WordTag());
  Pixel corner = left;
  for (size_t i = 0; i < size; i += kPixelBytes) {
    const Pixel above = loadPixel(aboveRow + i);
    const Pixel prediction = kFilter == kSub       ? left
                             : kFilter == kAverage ? hn::ShiftRight<1>(hn::Add(left, above))
                                                   : paethPrediction(left, above, corner);
    // Sums wrap modulo 256: 200 + 100 gives 44. Without the mask DemoteTo would saturate to 255.
    left = hn::And(hn::Add(loadPixel(row + i), prediction), hn::Set(WordTag(), 0xFF));
    corner = above;

    // A direct 8-byte store would overwrite following pixels that are still filtered, so only this
    // pixel's bytes are copied back.
    uint8_t restored[kFilterSlack];
    hn::StoreU(hn::DemoteTo(ByteTag(), left), ByteTag(), restored);
    std::memcpy(row + i, restored, kPixelBytes);
  }
}

template <Filter kFilter>
auto unfilterFor(uint32_t pixelBytes) {
  switch (pixelBytes) {
    case 1:
      return addPredictions<kFilter, 1>;
    case 2:
      return addPredictions<kFilter, 2>;
    case 3:
      return addPredictions<kFilter, 3>;
    case 4:
      return addPredictions<kFilter, 4>;
    case 6:
      return addPredictions<kFilter, 6>;
    // Takes 8 bytes, the one remaining PNG pixel size: RGBA of 16 bits.
    default:
      return addPredictions<kFilter, 8>;
  }
}

}  // namespace

bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t size,
                 uint32_t pixelBytes) {
  switch (filter) {
    case kNone:
      return true;
    case kSub:
      unfilterFor<kSub>(pixelBytes)(row, above, size);
      return true;
    case kUp:
      // Needs no left neighbour, so the pixel size does not matter. The byte addition wraps as PNG
      // requires.
      for (size_t i = 0; i < size; ++i) row[i] += above[i];
      return true;
    case kAverage:
      unfilterFor<kAverage>(pixelBytes)(row, above, size);
      return true;
    case kPaeth:
      unfilterFor<kPaeth>(pixelBytes)(row, above, size);
      return true;
    default:
      return false;
  }
}

}  // namespace nalvo::formats::png
HWY_AFTER_NAMESPACE();
