// Transposing and mirroring planes in blocks of 16 bytes.
#include "transform/rotate/plane_moves.h"

#include <algorithm>
#include <cstring>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/rotate/plane_moves.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace nalvo::transform::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr int kBlockBytes = 16;
constexpr hn::Full128<uint8_t> kBlock;
using Block = hn::Vec<decltype(kBlock)>;

// Transposes a square of units that is one block wide. Interleaving the upper half of the rows with
// the lower half rotates the bits of each unit's index by one, so log2(side) rounds exchange row
// and column.
template <class Unit, class From, class To>
HWY_INLINE void transposeSquare(const From& from, const To& to) {
  constexpr int kSide = kBlockBytes / sizeof(Unit);
  const hn::Full128<Unit> units;
  hn::Vec<decltype(units)> rows[kSide];
#pragma GCC unroll 16
  for (int i = 0; i < kSide; ++i) rows[i] = hn::BitCast(units, hn::LoadU(kBlock, from[i]));
#pragma GCC unroll 4
  for (int round = 1; round < kSide; round *= 2) {
    hn::Vec<decltype(units)> before[kSide];
#pragma GCC unroll 16
    for (int i = 0; i < kSide; ++i) before[i] = rows[i];
#pragma GCC unroll 8
    for (int i = 0; i < kSide / 2; ++i) {
      rows[2 * i] = hn::InterleaveLower(units, before[i], before[i + kSide / 2]);
      rows[2 * i + 1] = hn::InterleaveUpper(units, before[i], before[i + kSide / 2]);
    }
  }
#pragma GCC unroll 16
  for (int i = 0; i < kSide; ++i) hn::StoreU(hn::BitCast(kBlock, rows[i]), kBlock, to[i]);
}

template <class Unit>
void transposeUnits(ConstRows from, Rows to, Extent size) {
  constexpr ptrdiff_t kUnit = sizeof(Unit);
  constexpr int kSide = kBlockBytes / kUnit;
  if (size.width < kSide || size.height < kSide) {
    for (int row = 0; row < size.height; ++row) {
      for (int column = 0; column < size.width; ++column) {
        std::memcpy(to[column] + row * kUnit, from[row] + column * kUnit, kUnit);
      }
    }
    return;
  }
  // The source lines of one stripe stay in the cache while their squares are used up. The last
  // square of each direction steps back to overlap its neighbour, so there are no edges left over.
  constexpr int kStripeRows = 128;
  for (ptrdiff_t top = 0; top < size.height; top += kStripeRows) {
    const ptrdiff_t bottom = std::min<ptrdiff_t>(top + kStripeRows, size.height);
    for (ptrdiff_t x = 0; x < size.width; x += kSide) {
      const ptrdiff_t column = std::min<ptrdiff_t>(x, size.width - kSide);
      for (ptrdiff_t y = top; y < bottom; y += kSide) {
        const ptrdiff_t row = std::min<ptrdiff_t>(y, size.height - kSide);
        transposeSquare<Unit>(from.from(row, column * kUnit), to.from(column, row * kUnit));
      }
    }
  }
}

// The byte shuffle that reverses the units of a block.
Block reversal(int unitBytes) {
  return hn::Xor(hn::Iota(kBlock, 0), hn::Set(kBlock, kBlockBytes - unitBytes));
}

// Works from both ends inwards and reads both before it writes, so `to` may be `from`.
void mirrorRow(const uint8_t* from, uint8_t* to, ptrdiff_t bytes, int unitBytes) {
  const Block order = reversal(unitBytes);
  ptrdiff_t left = 0;
  ptrdiff_t right = bytes;
  for (; right - left >= kBlockBytes; left += kBlockBytes, right -= kBlockBytes) {
    const Block leftUnits = hn::LoadU(kBlock, from + left);
    const Block rightUnits = hn::LoadU(kBlock, from + right - kBlockBytes);
    hn::StoreU(hn::TableLookupBytes(rightUnits, order), kBlock, to + left);
    hn::StoreU(hn::TableLookupBytes(leftUnits, order), kBlock, to + right - kBlockBytes);
  }
  if (right <= left) return;
  const ptrdiff_t rest = right - left;
  uint8_t middle[kBlockBytes] = {};
  std::memcpy(middle, from + left, rest);
  hn::StoreU(hn::TableLookupBytes(hn::LoadU(kBlock, middle), order), kBlock, middle);
  std::memcpy(to + left, middle + kBlockBytes - rest, rest);
}

void transposePlaneKernel(ConstRows from, Rows to, Extent size, int unitBytes) {
  if (unitBytes == 1) return transposeUnits<uint8_t>(from, to, size);
  if (unitBytes == 2) return transposeUnits<uint16_t>(from, to, size);
  transposeUnits<uint32_t>(from, to, size);
}

void mirrorRowsKernel(ConstRows from, Rows to, Extent size, int unitBytes) {
  for (int row = 0; row < size.height; ++row) {
    mirrorRow(from[row], to[row], static_cast<ptrdiff_t>(size.width) * unitBytes, unitBytes);
  }
}

void swapBytesKernel(uint8_t* first, uint8_t* second, size_t count) {
  const hn::ScalableTag<uint8_t> bytes;
  size_t done = 0;
  for (; done + hn::Lanes(bytes) <= count; done += hn::Lanes(bytes)) {
    const auto kept = hn::LoadU(bytes, first + done);
    hn::StoreU(hn::LoadU(bytes, second + done), bytes, first + done);
    hn::StoreU(kept, bytes, second + done);
  }
  std::swap_ranges(first + done, first + count, second + done);
}

void transposeFourByFourKernel(const std::array<const uint8_t*, 4>& from,
                               const std::array<uint8_t*, 4>& to) {
  transposeSquare<uint32_t>(from, to);
}

void mirrorFourByFourKernel(const std::array<const uint8_t*, 4>& from,
                            const std::array<uint8_t*, 4>& to) {
  Block rows[4];
  for (size_t i = 0; i < from.size(); ++i) rows[i] = hn::LoadU(kBlock, from[i]);
  for (size_t i = 0; i < from.size(); ++i) {
    hn::StoreU(hn::TableLookupBytes(rows[i], reversal(4)), kBlock, to[i]);
  }
}

}  // namespace
}  // namespace nalvo::transform::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nalvo::transform {

HWY_EXPORT(transposePlaneKernel);
HWY_EXPORT(mirrorRowsKernel);
HWY_EXPORT(swapBytesKernel);
HWY_EXPORT(transposeFourByFourKernel);
HWY_EXPORT(mirrorFourByFourKernel);

void transposePlane(ConstRows from, Rows to, Extent size, int unitBytes) {
  HWY_DYNAMIC_DISPATCH(transposePlaneKernel)(from, to, size, unitBytes);
}

void mirrorRows(ConstRows from, Rows to, Extent size, int unitBytes) {
  HWY_DYNAMIC_DISPATCH(mirrorRowsKernel)(from, to, size, unitBytes);
}

void swapBytes(uint8_t* first, uint8_t* second, size_t count) {
  HWY_DYNAMIC_DISPATCH(swapBytesKernel)(first, second, count);
}

void transposeFourByFour(const std::array<const uint8_t*, 4>& from,
                         const std::array<uint8_t*, 4>& to) {
  HWY_DYNAMIC_DISPATCH(transposeFourByFourKernel)(from, to);
}

void mirrorFourByFour(const std::array<const uint8_t*, 4>& from,
                      const std::array<uint8_t*, 4>& to) {
  HWY_DYNAMIC_DISPATCH(mirrorFourByFourKernel)(from, to);
}

}  // namespace nalvo::transform
#endif
