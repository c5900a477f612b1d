// The area resize: placement in the canvas, the planes of each layout, and the bands.
#include "transform/resize/area.h"

#include <algorithm>
#include <cstring>

#include "transform/common/placement.h"

namespace nalvo::transform {
namespace {

// Resizes an image by area sampling, whole or in bands of source rows. resizeArea and
// resizeAreaClipped check the job, clear the canvas of a placed image and call run, which builds
// one shared record and has moveToBand set what differs between bands. Bands go to the family's
// task; if none are run, resizeAreaBand does the whole image. It gets the geometry of each plane
// from areaPlane and hands the band's output rows to resizeAreaRows. Clearing has to come before
// run, because the bands write just the visible part of the image.
constexpr BandFamily kAreaBands{kResizeLog, kResizeAllocationTexts, Completion::CallerDrain};

// Chroma is sampled for the resized size rounded up to a multiple of 4, and then cropped.
int64_t paddedChromaExtent(int lumaExtent) { return (int64_t{lumaExtent} + 3) / 4 * 2; }

// A resized extent of 10 is sampled as 6 chroma units, of which at most 5 are shown.
SampleAxis chromaAxis(int sourceExtent, int resizedExtent) {
  return {chromaExtent(sourceExtent), paddedChromaExtent(resizedExtent)};
}

AreaPlane areaPlane(const AreaFamily& family, const resize_arg& job, int index) {
  const Extent resized{job.resizedWidth, job.resizedHeight};
  const Placement placement = Placement::of(job.request, resized);
  // The stride stands in for the width, so that the pitch includes any padding at the end of a
  // row. A stride of 101 makes chroma rows 51 units long.
  const Plane from = PlaneList(family.layout, {job.sourceStride, job.sourceHeight})[index];
  const Plane to = PlaneList(family.layout, placement.canvas)[index];
  const std::array sources{job.source, job.sourceU, job.sourceV};

  AreaPlane plane{.source = {sources[index], from.pitch()},
                  .destination = to.rowsIn(job.destination),
                  .unitBytes = to.unitBytes,
                  .averaging = family.averaging,
                  .columns = {job.sourceWidth, resized.width},
                  .rows = {job.sourceHeight, resized.height},
                  .visible = placement.visiblePart(resized)};
  Placement inPlane = placement;
  if (to.isChroma) {
    inPlane = {to.size, chromaExtent(placement.x), chromaExtent(placement.y)};
    plane.visible = inPlane.visiblePart(plane.visible.chroma());
    plane.rows = chromaAxis(job.sourceHeight, resized.height);
    // Pairs are measured in bytes, which rounds their quarter points more finely.
    const SampleAxis samples = chromaAxis(job.sourceWidth, resized.width);
    plane.columns = {samples.sourceLength * to.unitBytes, samples.resizedLength * to.unitBytes};
  }
  // With nothing visible the rows stay at the start of the plane, so no pointer is moved past the
  // canvas.
  if (!plane.visible.isEmpty()) {
    plane.destination = plane.destination.from(inPlane.y, ptrdiff_t{inPlane.x} * to.unitBytes);
  }
  return plane;
}

AreaWalk walkAt(const SampleAxis& rows, int sourceRow, int64_t pitch, int64_t origin) {
  const int64_t first = rows.firstSamplesBefore(sourceRow);
  const int64_t second = rows.secondSamplesBefore(sourceRow);
  const auto firstIndex = static_cast<uint32_t>(origin + first * pitch);
  const auto secondIndex = static_cast<uint32_t>(origin + second * pitch);
  return {sourceRow,
          static_cast<uint32_t>(rows.firstPosition(first)),
          static_cast<uint32_t>(rows.secondPosition(second)),
          static_cast<uint32_t>(sourceRow * rows.resizedLength),
          {firstIndex, firstIndex, secondIndex, secondIndex}};
}

// Cuts an overhanging extent down to `room`, and the source extent in proportion.
void clipExtent(int room, int32_t& resized, int32_t& requestedSource, int& source) {
  if (resized <= room) return;
  // Cutting 400 resized pixels to a room of 300 turns 800 requested source pixels into 600. The
  // fraction is dropped, and the clamp keeps the result between 1 and the source extent, which
  // must itself be at least 1.
  const auto share = static_cast<int>(static_cast<double>(room) / resized * requestedSource);
  source = std::clamp(share, 1, source);
  requestedSource = source;
  resized = room;
}

// A source without rows is never read: every sum of it is 0.
bool hasNoRows(const AreaJob& job) { return job.sourceSize.height < 1; }

bool isAcceptable(const AreaFamily& family, const AreaJob& job) {
  const Placement placement = Placement::of(job.request, job.resized);
  const bool readable = job.source.isComplete(family.layout) && !job.sourceSize.isEmpty();
  return (readable || hasNoRows(job)) && job.destination != nullptr && !job.resized.isEmpty() &&
         !placement.canvas.isEmpty() && placement.isInside();
}

void writeZeroSums(const AreaFamily& family, const resize_arg& record) {
  for (int index = 0; index < PlaneList(family.layout, {}).count(); ++index) {
    const AreaPlane plane = areaPlane(family, record, index);
    const auto rowBytes = static_cast<size_t>(plane.visible.width) * plane.unitBytes;
    // Chroma gets 0 here too, not the neutral value that clearToBlack leaves around the image.
    for (int y = 0; y < plane.visible.height; ++y) std::memset(plane.destination[y], 0, rowBytes);
  }
}

resize_arg recordFor(const AreaJob& job, int sourceStride) {
  resize_arg record{};
  record.sourceWidth = job.sourceSize.width;
  record.sourceHeight = job.sourceSize.height;
  record.sourceStride = sourceStride;
  record.sourcePlaneRows =
      job.request != nullptr ? job.request->sourcePlaneRows : job.sourceSize.height;
  record.resizedWidth = job.resized.width;
  record.resizedHeight = job.resized.height;
  record.bandRows = resizeBandRows(job.sourceSize.height, job.resized.height);
  record.source = job.source.data[0];
  record.destination = job.destination;
  record.sourceU = job.source.data[1];
  record.sourceV = job.source.data[2];
  record.request = job.request;
  return record;
}

void run(const AreaFamily& family, const AreaJob& job, int sourceStride, Threads threads) {
  const Extent canvas = Placement::of(job.request, job.resized).canvas;
  const resize_arg shared = recordFor(job, sourceStride);
  const auto describe = [&](resize_arg& record, Band band) {
    record = shared;
    moveToBand(record, family.layout, {job.sourceSize, job.resized, canvas.width}, band);
  };
  // A band without source rows owns no output rows, so the zeros have to be written here.
  if (hasNoRows(job)) return writeZeroSums(family, shared);
  const BandPlan plan = BandPlan::nearest(shared.sourceHeight, shared.bandRows);
  // For 1080 rows in bands of 32 the plan has 34 bands, the last with 24 rows. True means that
  // every band has finished, since the pool is joined before runBands returns; false leaves the
  // whole image to do below.
  if (threads == Threads::Pool && runBands(kAreaBands, plan, family.task, describe)) return;
  resize_arg whole;
  describe(whole, {0, shared.sourceHeight});
  resizeAreaBand(family, &whole);
}

}  // namespace

AreaJob AreaJob::placed(SourcePlanes source, Extent sourceSize, const TransformRequest* request) {
  if (request == nullptr) return {};
  return {source,
          request->destination,
          sourceSize,
          {request->resizedWidth, request->resizedHeight},
          request};
}

void moveToBand(resize_arg& record, Layout layout, const AreaScale& scale, Band band) {
  const PlaneList source(layout, {record.sourceStride, scale.source.height});
  const Placement placement = Placement::of(record.request, scale.resized);
  const int64_t origin = int64_t{placement.y} * scale.pitch + placement.x;
  record.luma =
      walkAt({scale.source.height, scale.resized.height}, band.first, scale.pitch, origin);
  record.lumaOffset = static_cast<size_t>(source[0].pitch()) * band.first;
  record.lumaRows = band.rows;
  if (source.count() == 1) return;

  const Band chroma = band.chroma();
  const int64_t chromaPitch = int64_t{chromaExtent(scale.pitch)} * source[1].unitBytes;
  record.chroma =
      walkAt(chromaAxis(scale.source.height, scale.resized.height), chroma.first, chromaPitch, 0);
  record.chromaOffset = static_cast<size_t>(source[1].pitch()) * chroma.first;
  record.chromaRows = chroma.rows;
}

void advanceBand(resize_arg* record, Layout layout, const AreaScale& scale) {
  if (record == nullptr || scale.source.isEmpty() || scale.resized.isEmpty()) return;
  const int height = scale.source.height;
  // The start stops at the source height, where the band has no rows left. With 100 rows in steps
  // of 32, it goes from 64 to 96 with 4 rows, then to 100 with none. The sum is made in 64 bits so
  // that it cannot overflow.
  const auto first = static_cast<int>(
      std::min<int64_t>(int64_t{record->luma.startRow} + record->bandRows, height));
  moveToBand(*record, layout, scale, {first, std::min(record->bandRows, height - first)});
}

void resizeAreaBand(const AreaFamily& family, resize_arg* band) {
  if (band == nullptr) return;
  for (int index = 0; index < PlaneList(family.layout, {}).count(); ++index) {
    const AreaPlane plane = areaPlane(family, *band, index);
    const Band source = index == 0 ? Band{band->luma.startRow, band->lumaRows}
                                   : Band{band->chroma.startRow, band->chromaRows};
    const auto rowsBefore = [&](int sourceRow) {
      return static_cast<int>(
          std::min<int64_t>(plane.rows.firstSamplesBefore(sourceRow), plane.visible.height));
    };
    // Neighbouring bands get the same count for the source row where they meet, so their output
    // rows join without gap or overlap. A band may own no output rows, for instance when the crop
    // hides them.
    const int first = rowsBefore(source.first);
    resizeAreaRows(plane, {first, rowsBefore(source.end()) - first});
  }
  // The store comes after the pixels, so a thread that reads the 1 with acquire order sees them
  // too.
  __atomic_store_n(&band->done, 1, __ATOMIC_RELEASE);
}

bool resizeArea(const AreaFamily& family, const AreaJob& job, Threads threads) {
  if (!isAcceptable(family, job)) return false;
  // Without a request the image fills its canvas, which leaves no margin to clear.
  if (job.request != nullptr) {
    clearToBlack(job.destination, family.layout, Placement::of(job.request, {}).canvas);
  }
  run(family, job, sourceStrideOf(job.request, job.sourceSize.width), threads);
  return true;
}

void resizeAreaClipped(const AreaFamily& family, const uint8_t* source, Extent sourceSize,
                       TransformRequest* request, Threads threads) {
  AreaJob job = AreaJob::placed({{source}}, sourceSize, request);
  // An image that is too wide is cut down later, but a resized height above the canvas height is
  // refused before anything is written.
  if (request == nullptr || !isAcceptable(family, job) ||
      request->resizedHeight > request->canvasHeight) {
    return;
  }
  const Extent canvas{request->canvasWidth, request->canvasHeight};
  // Without rows there is nothing to cut down: the canvas stays as cleared.
  if (hasNoRows(job)) return clearToBlack(job.destination, family.layout, canvas);
  // Both cuts change the caller's request as well as the job, so they come after the checks that
  // may refuse it.
  clipExtent(request->canvasWidth - request->offsetX, request->resizedWidth, request->sourceWidth,
             job.sourceSize.width);
  clipExtent(request->canvasHeight - request->offsetY, request->resizedHeight,
             request->sourceHeight, job.sourceSize.height);
  job.resized = {request->resizedWidth, request->resizedHeight};
  clearToBlack(job.destination, family.layout, canvas);
  // An offset on the far edge leaves a resized extent of 0, and a height of 0 would become a
  // divisor in resizeBandRows. The stride falls back on the uncut source width, because the cut
  // does not move the rows in memory.
  if (!job.resized.isEmpty()) run(family, job, sourceStrideOf(request, sourceSize.width), threads);
}

}  // namespace nalvo::transform
