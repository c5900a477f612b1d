// Rotation in place: the image is turned into a temporary one, which is then copied back.
#include "transform/rotate/rotate.h"

#include <cstring>
#include <limits>

#include "core/image_types.h"
#include "core/memory.h"
#include "nalvo/transform/rotate.h"
#include "transform/rotate/plane_moves.h"

namespace nalvo::transform {
namespace {

constexpr int kLeastBandedHeight = 513;

// A source band becomes a column of the turned image. At this height the column is whole cache
// lines wide, so that two threads rarely write the same one.
constexpr int kLeastBandRows = 128;
constexpr int kMostBands = 2000;

constexpr BandFamily kRotateBands{kRotateLog, kResizeAllocationTexts, Completion::CallerDrain};

void turnPlane(Turn turn, const Plane& plane, Band band, const uint8_t* image, uint8_t* turned) {
  if (band.rows < 1) return;
  const ptrdiff_t unit = plane.unitBytes;
  const auto [width, height] = plane.size;
  const Extent part{width, band.rows};
  const ConstRows from = plane.rowsIn(image).from(band.first);
  const Rows to{turned + plane.offset, sizeAfter(turn, plane.size).width * unit};
  switch (turn) {
    case Turn::Quarter:
      transposePlane(from.upwardsFrom(band.rows - 1), to.from(0, (height - band.end()) * unit),
                     part, plane.unitBytes);
      break;
    case Turn::Half:
      mirrorRows(from, to.upwardsFrom(height - 1 - band.first), part, plane.unitBytes);
      break;
    case Turn::ThreeQuarters:
      transposePlane(from, to.from(0, band.first * unit).upwardsFrom(width - 1), part,
                     plane.unitBytes);
      break;
  }
}

void turnBand(Turn turn, const rotate_arg* band) {
  const auto layout = band != nullptr ? layoutOf(band->colorType) : std::nullopt;
  if (!layout) return;
  for (const Plane& plane : PlaneList(*layout, {band->width, band->height})) {
    turnPlane(turn, plane, plane.shareOf({band->firstRow, band->rows}), band->image, band->turned);
  }
}

auto* taskFor(Turn turn) {
  if (turn == Turn::Half) return _nalvo_rotate_180;
  return turn == Turn::Quarter ? _nalvo_rotate_90 : _nalvo_rotate_270;
}

// `function` is the exported name that log lines carry.
int rotate(const char* function, uint8_t* image, Extent size, uint32_t colorType, int degrees,
           Threads threads) {
  const auto turn = turnOf(degrees);
  if (image == nullptr || size.isEmpty() || !turn) return 0;
  const auto layout = layoutOf(colorType);
  if (!layout) return kRotateLog.fail(0, function, 96);
  if (!fitsRotation(*layout, size)) return 0;

  const size_t bytes = PlaneList(*layout, size).bytes();
  Buffer<uint8_t> turned;
  if (!turned.allocate(bytes)) {
    return kRotateLog.failPrinting(0, "[%s:%d, size : %d]", function, 104, static_cast<int>(bytes));
  }
  preferHugePages(turned.data(), bytes);
  runRotateTask(taskFor(*turn),
                {image, turned.data(), size.width, size.height, 0, size.height, colorType},
                threads);
  std::memcpy(image, turned.data(), bytes);
  return 1;
}

int rotateBySize(const char* function, uint8_t* image, Extent size, uint32_t colorType,
                 int degrees) {
  if (size.height >= kLeastBandedHeight) {
    return nalvo_fast_rotate(image, size.width, size.height, colorType, degrees);
  }
  return rotate(function, image, size, colorType, degrees, Threads::Caller);
}

}  // namespace

std::optional<Turn> turnOf(int64_t degrees) {
  if (degrees == 90) return Turn::Quarter;
  if (degrees == 180) return Turn::Half;
  if (degrees == 270) return Turn::ThreeQuarters;
  return std::nullopt;
}

bool fitsRotation(Layout layout, Extent size) {
  return PlaneList(layout, size).bytes() <=
         static_cast<size_t>(std::numeric_limits<int32_t>::max());
}

void runRotateTask(void (*task)(rotate_arg*), rotate_arg whole, Threads threads) {
  int bandRows = kLeastBandRows;
  while (whole.rows / bandRows >= kMostBands) bandRows *= 2;
  const auto describe = [&](rotate_arg& record, Band band) {
    record = whole;
    record.firstRow = band.first;
    record.rows = band.rows;
  };
  if (threads == Threads::Pool &&
      runBands(kRotateBands, BandPlan::nearest(whole.rows, bandRows), task, describe)) {
    return;
  }
  task(&whole);
}

}  // namespace nalvo::transform

using namespace nalvo::transform;

int nalvo_rotate(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                 int32_t degrees) {
  const auto turn = turnOf(degrees);
  if (turn == Turn::Quarter) return nalvo_rotate_90(buffer, width, height, colorType);
  if (turn == Turn::Half) return nalvo_rotate_180(buffer, width, height, colorType);
  if (turn == Turn::ThreeQuarters) return nalvo_rotate_270(buffer, width, height, colorType);
  return 0;
}

int nalvo_rotate_90(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType) {
  return rotateBySize(__func__, buffer, {width, height}, colorType, 90);
}

int nalvo_rotate_180(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType) {
  return rotateBySize(__func__, buffer, {width, height}, colorType, 180);
}

int nalvo_rotate_270(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType) {
  return rotateBySize(__func__, buffer, {width, height}, colorType, 270);
}

int nalvo_fast_rotate(uint8_t* buffer, int32_t width, int32_t height, uint32_t colorType,
                      int32_t degrees) {
  return rotate(__func__, buffer, {width, height}, colorType, degrees, Threads::Pool);
}

void nalvo_rotate_8888_neon(uint8_t* buffer, int32_t width, int32_t height, int32_t degrees) {
  rotate(__func__, buffer, {width, height}, static_cast<uint32_t>(nalvo::ColorType::Rgba8888),
         degrees, Threads::Caller);
}

void _nalvo_rotate_90(rotate_arg* band) { turnBand(Turn::Quarter, band); }
void _nalvo_rotate_180(rotate_arg* band) { turnBand(Turn::Half, band); }
void _nalvo_rotate_270(rotate_arg* band) { turnBand(Turn::ThreeQuarters, band); }

void nalvo_rotate_4x4_90_neon(const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,
                              const uint8_t* s3, uint8_t* t0, uint8_t* t1, uint8_t* t2,
                              uint8_t* t3) {
  transposeFourByFour({s3, s2, s1, s0}, {t0, t1, t2, t3});
}

void nalvo_rotate_4x4_180_neon(const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,
                               const uint8_t* s3, uint8_t* t0, uint8_t* t1, uint8_t* t2,
                               uint8_t* t3) {
  mirrorFourByFour({s3, s2, s1, s0}, {t0, t1, t2, t3});
}

void nalvo_rotate_4x4_270_neon(const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,
                               const uint8_t* s3, uint8_t* t0, uint8_t* t1, uint8_t* t2,
                               uint8_t* t3) {
  transposeFourByFour({s0, s1, s2, s3}, {t3, t2, t1, t0});
}
