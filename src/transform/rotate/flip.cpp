// Mirroring in place, left-right and top-bottom. It needs no temporary memory.
#include <algorithm>

#include "nalvo/transform/rotate.h"
#include "transform/rotate/plane_moves.h"
#include "transform/rotate/rotate.h"

namespace nalvo::transform {
namespace {

std::optional<Layout> flippableLayoutOf(uint32_t colorType) {
  const auto layout = layoutOf(colorType);
  return layout == Layout::TwoBytes ? std::nullopt : layout;
}

void flipPlane(int mode, const Plane& plane, Band band, uint8_t* image) {
  const Rows rows = plane.rowsIn(image);
  if (mode == NALVO_FLIP_LEFT_RIGHT) {
    const Rows part = rows.from(band.first);
    mirrorRows({part.first, part.pitch}, part, {plane.size.width, band.rows}, plane.unitBytes);
    return;
  }
  const int height = plane.size.height;
  for (int row = band.first; row < std::min(band.end(), height / 2); ++row) {
    swapBytes(rows[row], rows[height - 1 - row], static_cast<size_t>(rows.pitch));
  }
}

void flipBand(int mode, const rotate_arg* band) {
  const auto layout = band != nullptr ? flippableLayoutOf(band->colorType) : std::nullopt;
  if (!layout) return;
  for (const Plane& plane : PlaneList(*layout, {band->width, band->height})) {
    flipPlane(mode, plane, plane.shareOf({band->firstRow, band->rows}), band->image);
  }
}

// `function` is the exported name that log lines carry.
int flip(const char* function, uint8_t* image, Extent size, uint32_t colorType, int mode,
         Threads threads) {
  if (image == nullptr || size.isEmpty() || !isFlipMode(mode)) return 0;
  if (!flippableLayoutOf(colorType)) return kRotateLog.fail(0, function, 412);
  runRotateTask(mode == NALVO_FLIP_LEFT_RIGHT ? _nalvo_flip_h : _nalvo_flip_v,
                {image, nullptr, size.width, size.height, 0, size.height, colorType}, threads);
  return 1;
}

}  // namespace

bool isFlipMode(int mode) { return mode == NALVO_FLIP_TOP_BOTTOM || mode == NALVO_FLIP_LEFT_RIGHT; }

}  // namespace nalvo::transform

using namespace nalvo::transform;

int nalvo_flip(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType, int32_t mode) {
  if (mode == NALVO_FLIP_TOP_BOTTOM) return nalvo_flip_v(buffer, width, height, colorType);
  if (mode == NALVO_FLIP_LEFT_RIGHT) return nalvo_flip_h(buffer, width, height, colorType);
  return 0;
}

int nalvo_flip_h(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType) {
  return flip(__func__, buffer, {width, height}, colorType, NALVO_FLIP_LEFT_RIGHT, Threads::Caller);
}

int nalvo_flip_v(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType) {
  return flip(__func__, buffer, {width, height}, colorType, NALVO_FLIP_TOP_BOTTOM, Threads::Caller);
}

int nalvo_fast_flip(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                    int32_t mode) {
  return flip(__func__, buffer, {width, height}, colorType, mode, Threads::Pool);
}

void _nalvo_flip_h(rotate_arg* band) { flipBand(NALVO_FLIP_LEFT_RIGHT, band); }
void _nalvo_flip_v(rotate_arg* band) { flipBand(NALVO_FLIP_TOP_BOTTOM, band); }
