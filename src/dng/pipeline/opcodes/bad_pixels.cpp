// Chooses the repair for each defect, and averages neighbours where no direction can be trusted.
#include "dng/pipeline/opcodes/bad_pixels.h"

#include <array>
#include <span>
#include <utility>

#include "dng/pipeline/opcodes/directional_repair.h"

namespace nalvo::dng {
namespace {

// The neighbours at one distance: an offset turned by quarters, and its mirror image likewise.
struct Ring {
  // In each ring below, major and minor are both odd or both even, so a green pixel reaches greens
  // at all of them.
  int32_t major;
  int32_t minor;

  // Red and blue only recur at even offsets.
  bool hasOnlyGreens() const { return major % 2 != 0; }

  template <typename Visit>
  void forEachOffset(Visit visit) const {
    // On an axis or a diagonal the four turns already include the mirror image. {2, 0} therefore
    // gives 4 offsets and {3, 1} gives 8; without this test the former would be visited twice.
    const bool isOwnMirrorImage = minor == 0 || minor == major;
    for (NalvoDngPoint offset : {NalvoDngPoint{major, minor}, NalvoDngPoint{minor, major}}) {
      // A quarter turn takes (v, h) to (h, -v): (3, 1), (1, -3), (-3, -1), (-1, 3).
      for (int turn = 0; turn < 4; ++turn, offset = {offset.h, -offset.v}) visit(offset);
      if (isOwnMirrorImage) return;
    }
  }
};

// The nearest first.
constexpr std::array<Ring, 8> kRings{
    {{1, 1}, {2, 0}, {2, 2}, {3, 1}, {4, 0}, {3, 3}, {4, 2}, {4, 4}}};
// Listed points look no further than two pixels away, while rectangles, which can be wide, go
// through all the rings.
constexpr size_t kRingsForPoints = 3;

class Mean {
 public:
  void add(uint16_t sample) {
    total_ += sample;
    ++count_;
  }
  bool isEmpty() const { return count_ == 0; }
  // Adding half the count rounds to nearest: 10, 11 and 11 give (32 + 1) / 3 = 11. Ask isEmpty()
  // first, since an empty mean would divide by zero.
  uint16_t value() const { return static_cast<uint16_t>((total_ + count_ / 2) / count_); }

 private:
  uint32_t total_ = 0;
  uint32_t count_ = 0;
};

// Takes the mean of the first ring that has a sound pixel of the same colour, if any has.
template <typename IsSound>
void fillFromRings(const BayerPlane& plane, NalvoDngPoint point, std::span<const Ring> rings,
                   const IsSound& isSound) {
  const bool isGreen = plane.isGreen(point.v, point.h);
  for (const Ring& ring : rings) {
    if (ring.hasOnlyGreens() && !isGreen) continue;
    Mean mean;
    ring.forEachOffset([&](NalvoDngPoint offset) {
      // Tested in 64 bits before the neighbour is formed, because the 32-bit sums below could
      // overflow for a point near the end of the range.
      if (!plane.contains(int64_t{point.v} + offset.v, int64_t{point.h} + offset.h)) return;
      const NalvoDngPoint neighbour{point.v + offset.v, point.h + offset.h};
      if (isSound(neighbour)) mean.add(plane.at(neighbour.v, neighbour.h));
    });
    // An empty ring passes the search on to the next one. If all of them are empty, the pixel
    // keeps its value.
    if (mean.isEmpty()) continue;
    plane.at(point.v, point.h) = mean.value();
    return;
  }
}

// Samples are accessed as uint16_t, so other pixel types are refused. The area is replaced by its
// place in the whole image, because the listed positions and the Bayer phase count from there.
BayerPlane bayerPlaneOf(const NalvoDngImage& image, const Placement& placement, uint32_t phase,
                        const char* refusal) {
  if (image.pixelType() != PixelType::Uint16) throwBadFormat(refusal);
  BayerPlane plane{image.buffer(), phase};
  plane.buffer.area = placement.toWhole(image.bounds());
  return plane;
}

// The column needs a neighbour within the plane on both sides. Its height does not matter, so a
// single pixel qualifies as well. Given a transposed plane and rectangle, this answers the same
// question for a row.
bool isInnerColumn(const BayerPlane& plane, const NalvoDngRect& rect) {
  return rect.width() == 1 && rect.left > plane.bounds().left &&
         rect.right < plane.bounds().right && hasRoomForColumnRepair(plane);
}

}  // namespace

NalvoDngOpcodeFixBadPixelsConstant::NalvoDngOpcodeFixBadPixelsConstant(NalvoDngStream& stream)
    : NalvoDngFilterOpcode(OpcodeId::FixBadPixelsConstant, stream) {
  requireParameterBytes(stream, 2 * sizeof(uint32_t), 0,
                        "NalvoDngOpcodeFixBadPixelsConstant::NalvoDngOpcodeFixBadPixelsConstant");
  marker_ = static_cast<uint16_t>(stream.get_NMUINT32());
  bayerPhase_ = stream.get_NMUINT32();
}

NalvoDngOpcodeFixBadPixelsConstant::NalvoDngOpcodeFixBadPixelsConstant(uint32_t constant,
                                                                       uint32_t bayerPhase)
    : NalvoDngFilterOpcode(OpcodeId::FixBadPixelsConstant),
      marker_(static_cast<uint16_t>(constant)),
      bayerPhase_(bayerPhase) {}

uint16_t NalvoDngOpcodeFixBadPixelsConstant::repaired(const BayerPlane& plane, int32_t row,
                                                      int32_t col) const {
  // At the border, greens count their mirror images and the others do without.
  const bool isGreen = plane.isGreen(row, col);
  Mean mean;
  // Greens use their four diagonal neighbours. Around red and blue those have the opposite colour,
  // so the four at distance 2 along the row and column serve instead.
  kRings[isGreen ? 0 : 1].forEachOffset([&](NalvoDngPoint offset) {
    int64_t fromRow = int64_t{row} + offset.v;
    int64_t fromCol = int64_t{col} + offset.h;
    if (isGreen) {
      fromRow = plane.mirroredRow(fromRow);
      fromCol = plane.mirroredCol(fromCol);
    }
    // This matters for greens too: in an image one row high, row -1 mirrors to row 1, which is
    // still outside.
    if (!plane.contains(fromRow, fromCol)) return;
    const uint16_t sample = plane.at(static_cast<int32_t>(fromRow), static_cast<int32_t>(fromCol));
    // Marked neighbours are bad themselves. If no other is left, the marker is returned and the
    // pixel stays as it was.
    if (sample != marker_) mean.add(sample);
  });
  return mean.isEmpty() ? marker_ : mean.value();
}

void NalvoDngOpcodeFixBadPixelsConstant::processArea(const StageContext& context,
                                                     NalvoDngImage& source,
                                                     NalvoDngImage& destination) const {
  constexpr char kRefusal[] = "NalvoDngOpcodeFixBadPixelsConstant::processArea";
  const Placement placement = placementOf(context, source);
  const BayerPlane from = bayerPlaneOf(source, placement, bayerPhase_, kRefusal);
  const BayerPlane to = bayerPlaneOf(destination, placement, bayerPhase_, kRefusal);
  // The destination starts as a copy, and the loop then reads from the source and writes to the
  // destination. No repaired value enters the repair of a neighbour, so the scan order has no
  // effect on the result.
  destination.putBuffer(source.buffer());
  for (int32_t row = from.bounds().top; row < from.bounds().bottom && !context.isCancelled();
       ++row) {
    for (int32_t col = from.bounds().left; col < from.bounds().right; ++col) {
      if (from.at(row, col) == marker_) to.at(row, col) = repaired(from, row, col);
    }
  }
}

// The phase precedes the two counts in the stream, so it has to be read here in the initialiser,
// before the body runs.
NalvoDngOpcodeFixBadPixelList::NalvoDngOpcodeFixBadPixelList(NalvoDngStream& stream)
    : NalvoDngFilterOpcode(OpcodeId::FixBadPixelList, stream), bayerPhase_(stream.get_NMUINT32()) {
  constexpr uint32_t kLeadingBytes = 3 * sizeof(uint32_t);
  const uint64_t points = stream.get_NMUINT32();
  const uint64_t rects = stream.get_NMUINT32();
  // The counts are held in 64 bits so that this sum cannot wrap. Two points and one rectangle need
  // 12 + (4 + 4) * 4 = 44 bytes. The check comes before the loops, whose length the counts decide.
  requireParameterBytes(stream, kLeadingBytes + (2 * points + 4 * rects) * sizeof(uint32_t),
                        kLeadingBytes,
                        "NalvoDngOpcodeFixBadPixelList::NalvoDngOpcodeFixBadPixelList");
  for (uint64_t i = 0; i < points; ++i) {
    const auto row = static_cast<int32_t>(stream.get_NMUINT32());
    list_.addPoint({row, static_cast<int32_t>(stream.get_NMUINT32())});
  }
  for (uint64_t i = 0; i < rects; ++i) list_.addRect(readRect(stream));
  // The point searches are binary and would miss entries in an unsorted list.
  list_.sort();
}

NalvoDngOpcodeFixBadPixelList::NalvoDngOpcodeFixBadPixelList(NalvoDngBadPixelList list,
                                                             uint32_t bayerPhase)
    : NalvoDngFilterOpcode(OpcodeId::FixBadPixelList),
      list_(std::move(list)),
      bayerPhase_(bayerPhase) {
  // The caller may pass the list in any order.
  list_.sort();
}

void NalvoDngOpcodeFixBadPixelList::processArea(const StageContext& context, NalvoDngImage& source,
                                                NalvoDngImage& destination) const {
  // Unlike the repair of marked pixels, this one works in place on the source; the swap at the end
  // hands the result to the destination.
  const BayerPlane plane = bayerPlaneOf(source, placementOf(context, source), bayerPhase_,
                                        "NalvoDngOpcodeFixBadPixelList::processArea");
  for (uint32_t i = 0; i < list_.points().size() && !context.isCancelled(); ++i) {
    repairPoint(plane, i);
  }
  // The map has an entry for each pixel of the plane, so it is not built for a list without
  // rectangles.
  if (!list_.rects().empty()) repairRects(context, plane);
  destination.swapDngImage(source);
}

// Points outside the plane are skipped. The directional estimate reads the 5 by 5 square around
// the point without checking bounds or soundness, so it is chosen when that whole square is inside
// and free of other defects; otherwise the rings are used.
void NalvoDngOpcodeFixBadPixelList::repairPoint(const BayerPlane& plane, uint32_t index) const {
  constexpr int64_t kReach = kIsolatedPixelReach;
  const NalvoDngPoint point = list_.points()[index];
  if (!plane.contains(point.v, point.h)) return;
  // Two opposite corners are enough, since the plane is a rectangle. The 64-bit reach keeps the
  // sums from overflowing.
  if (plane.contains(point.v - kReach, point.h - kReach) &&
      plane.contains(point.v + kReach, point.h + kReach) && list_.isPointIsolated(index, kReach)) {
    FixIsolatedPixel(plane, point);
  } else {
    FixClusteredPixel(plane, index);
  }
}

void NalvoDngOpcodeFixBadPixelList::repairRects(const StageContext& context,
                                                const BayerPlane& plane) const {
  const std::vector<NalvoDngRect>& rects = list_.rects();
  BadRectMap map(plane.bounds());
  // All rectangles must be in the map before the first repair; otherwise pixels of a later
  // rectangle would pass for sound.
  for (size_t i = 0; i < rects.size() && !context.isCancelled(); ++i) map.add(rects[i]);

  for (uint32_t i = 0; i < rects.size() && !context.isCancelled(); ++i) {
    const NalvoDngRect rect = rects[i] & plane.bounds();
    const bool isColumn = isInnerColumn(plane, rect);
    const bool isRow = isInnerColumn(plane.transposed(), BayerPlane::transposed(rect));
    // The directional estimate looks kBadColumnReach pixels to each side, so another rectangle
    // that near sends this one to the rings. Listed points are not asked about, as they have been
    // repaired by now. A rectangle that qualifies both ways is treated as a column.
    if (!(isColumn || isRow) || !list_.isRectIsolated(i, kBadColumnReach)) {
      FixClusteredRect(context, plane, rect, map);
    } else if (isColumn) {
      FixSingleColumn(plane, rect);
    } else {
      FixSingleRow(plane, rect);
    }
  }
}

void NalvoDngOpcodeFixBadPixelList::FixIsolatedPixel(const BayerPlane& plane, NalvoDngPoint point) {
  plane.at(point.v, point.h) = estimateIsolatedPixel(plane, point.v, point.h);
}

void NalvoDngOpcodeFixBadPixelList::FixClusteredPixel(const BayerPlane& plane,
                                                      uint32_t index) const {
  // Soundness comes from the list and not from what has been repaired so far, so the order of the
  // points does not change the result.
  const auto isSound = [&](NalvoDngPoint neighbour) {
    return list_.isPointValid(neighbour, plane.bounds(), index);
  };
  fillFromRings(plane, list_.points()[index], std::span(kRings).first(kRingsForPoints), isSound);
}

void NalvoDngOpcodeFixBadPixelList::FixSingleColumn(const BayerPlane& plane,
                                                    const NalvoDngRect& rect) {
  // The estimate takes nothing from the column itself, so values written for earlier rows do not
  // influence later ones.
  for (int32_t row = rect.top; row < rect.bottom; ++row) {
    plane.at(row, rect.left) = estimateInBadColumn(plane, row, rect.left);
  }
}

void NalvoDngOpcodeFixBadPixelList::FixSingleRow(const BayerPlane& plane,
                                                 const NalvoDngRect& rect) {
  // The transposed plane refers to the same samples, so the column repair writes straight into the
  // row.
  FixSingleColumn(plane.transposed(), BayerPlane::transposed(rect));
}

// Only pixels outside all rectangles are read, so a second repair would give the same value again.
void NalvoDngOpcodeFixBadPixelList::FixClusteredRect(const StageContext& context,
                                                     const BayerPlane& plane,
                                                     const NalvoDngRect& rect, BadRectMap& map) {
  const auto isSound = [&](NalvoDngPoint neighbour) { return !map.covers(neighbour); };
  const auto repair = [&](NalvoDngPoint point) { fillFromRings(plane, point, kRings, isSound); };
  for (int32_t row = rect.top; row < rect.bottom && !context.isCancelled(); ++row) {
    // Where rectangles overlap, pixels already repaired are skipped. They still count as covered,
    // so they never serve as sound neighbours.
    map.repairOnce(row, rect.left, rect.right, repair);
  }
}

}  // namespace nalvo::dng
