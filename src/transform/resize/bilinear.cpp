// The bilinear resize: position tables, placement, bands, and halving for large reductions.
#include "transform/resize/bilinear.h"

#include <algorithm>

#include "core/image_types.h"
#include "nalvo/transform/resize.h"
#include "transform/common/placement.h"
#include "transform/resize/bilinear_rows.h"

namespace nalvo::transform {
namespace {

// Resizes by mixing neighbouring source samples at positions worked out beforehand. Entries lead
// to resize, which checks the job and lets a request override the source size and colour type,
// then to interpolate, which builds one table per direction and describes the work in bilinear_arg
// records. _nx_bilinear_tp carries out a record, either one band on the pool or the whole picture
// on the calling thread. The records point into tables owned by interpolate, so all bands must end
// before it returns. Large reductions may first pass through smaller intermediate pictures.
constexpr int kLeastBandedHeight = 1024;
constexpr BandFamily kBilinearBands{kResizeLog, kResizeAllocationTexts, Completion::CallerDrain};

// Every path asks here first, and a type that yields nullopt ends the work: resize and
// resizeBilinearInSteps return false, and the band task does nothing.
std::optional<Layout> bilinearLayoutOf(uint32_t colorType) {
  const auto type = static_cast<ColorType>(colorType);
  if (type != ColorType::Rgba8888 && type != ColorType::Bgra8888 && !isYuv420(type)) {
    return std::nullopt;
  }
  return layoutOf(colorType);
}

SourcePlanes sourcePlanesOf(const uint8_t* source, Layout layout, Extent size,
                            const TransformRequest* request) {
  if (request == nullptr) return SourcePlanes::packed(source, layout, size);
  // With a request, source is only the first plane and the chroma pointers come from the request,
  // so they may lie anywhere.
  return {
      {source, layout == Layout::Planar ? request->sourceU : request->sourceUV, request->sourceV}};
}

// Where the visible outputs of one direction lie in the source, corner to corner.
class PositionTable {
 public:
  // Output i reads at i * source / resized. From 100 samples to 40 the ratio is 2.5, so output 3
  // lies at 7.5: sample 7 and half of kBilinearOne. The ratio uses the full resized extent, so
  // clipping to the visible part moves no position.
  [[nodiscard]] bool build(int sourceExtent, int resizedExtent, int visible) {
    if (!positions_.allocate(visible) || !fractions_.allocate(visible)) return false;
    // Single precision is part of the result. It can round a position up to the extent itself.
    const float ratio = static_cast<float>(sourceExtent) / static_cast<float>(resizedExtent);
    for (int i = 0; i < visible; ++i) {
      const float position = ratio * static_cast<float>(i);
      const auto whole = static_cast<int64_t>(position);
      positions_[i] = static_cast<int32_t>(std::min<int64_t>(whole, sourceExtent - 1));
      // Uses the whole part before clamping. If a position rounds up to an extent of 4, this gives
      // sample 3 with fraction 0; the clamped value would give a full kBilinearOne.
      fractions_[i] = static_cast<int32_t>((position - static_cast<float>(whole)) * kBilinearOne);
      // Positions never decrease, so this ends just past the last output outside the tail. With 4
      // samples and 4 outputs, outputs 0 and 1 pass and the tail begins at 2.
      if (positions_[i] < sourceExtent - 2) firstTail_ = i + 1;
    }
    return true;
  }

  const int32_t* positions() const { return positions_.data(); }
  const int32_t* fractions() const { return fractions_.data(); }
  // With firstTail_ at 98, the band 64 to 100 has 2 tails, the band 0 to 64 has none, and the band
  // 99 to 100 is held to its single row.
  int tailsIn(Band outputs) const {
    return std::clamp(outputs.end() - firstTail_, 0, outputs.rows);
  }

 private:
  Buffer<int32_t> positions_;
  Buffer<int32_t> fractions_;
  int firstTail_ = 0;
};

void interpolateBand(const bilinear_arg& band, Layout layout) {
  // band.rows is the visible height of the whole picture, not of this band, so that each band
  // arrives at the same canvas and plane offsets.
  const Placement placement = Placement::of(band.request, {band.canvasWidth, band.rows});
  const SourcePlanes source =
      sourcePlanesOf(band.source, layout, {band.sourceWidth, band.sourceHeight}, band.request);
  // Turns the pitch in bytes back into pixels, for instance 512 / 4 = 128, so that PlaneList can
  // derive the pitch of every plane.
  const PlaneList from(
      layout, {static_cast<int>(band.sourcePitch / band.bytesPerPixel), band.sourceHeight});
  const PlaneList to(layout, placement.canvas);
  for (int i = 0; i < to.count(); ++i) {
    const int step = to[i].isChroma ? 2 : 1;
    const Rows canvas = to[i].rowsIn(band.destination);
    // The tables count in luma samples and serve all planes, with step 2 for chroma. Tails are
    // given by their absolute start: endRow 100 with 2 tail rows gives 98.
    const BilinearPlane plane{
        .source = {source.data[i], from[i].pitch()},
        .destination =
            canvas.from(placement.y / step, ptrdiff_t{placement.x / step} * to[i].unitBytes),
        .unitBytes = to[i].unitBytes,
        .width = to[i].isChroma ? chromaExtent(band.columns) : band.columns,
        .columns = {band.columnPositions, band.columnFractions, band.columns - band.tailColumns,
                    step},
        .rows = {band.rowPositions, band.rowFractions, band.endRow - band.tailRows, step}};
    interpolateRows(plane, to[i].shareOf({band.firstRow, band.endRow - band.firstRow}));
  }
}

// For a job that has been checked and has something to show.
bool interpolate(const char* function, const BilinearJob& job, Layout layout, Threads threads) {
  const Placement placement = Placement::of(job.request, job.resized);
  const Extent visible = placement.visiblePart(job.resized);
  PositionTable columns;
  PositionTable rows;
  if (!columns.build(job.sourceSize.width, job.resized.width, visible.width) ||
      !rows.build(job.sourceSize.height, job.resized.height, visible.height)) {
    return kResizeLog.fail(false, function, 271);
  }
  // Must come before any band runs and happen once, or it would wipe rows already written.
  if (job.request != nullptr) clearToBlack(job.destination, layout, placement.canvas);

  const Plane sourceRow =
      PlaneList(layout, {sourceStrideOf(job.request, job.sourceSize.width), 1})[0];
  const auto describe = [&](bilinear_arg& record, Band band) {
    record = {.request = job.request,
              .sourceWidth = job.sourceSize.width,
              .sourceHeight = job.sourceSize.height,
              .columns = visible.width,
              .rows = visible.height,
              .source = job.source,
              .destination = job.destination,
              .colorType = job.colorType,
              .columnFractions = columns.fractions(),
              .rowFractions = rows.fractions(),
              .columnPositions = columns.positions(),
              .rowPositions = rows.positions(),
              .firstRow = band.first,
              .endRow = band.end(),
              .canvasWidth = placement.canvas.width,
              .sourcePitch = sourceRow.pitch(),
              .bytesPerPixel = sourceRow.unitBytes,
              .tailColumns = columns.tailsIn({0, visible.width}),
              .tailRows = rows.tailsIn(band)};
  };
  const BandPlan plan =
      BandPlan::nearest(visible.height, resizeBandRows(job.sourceSize.height, job.resized.height));
  // When runBands returns false, the whole picture is done below on this thread, which overwrites
  // whatever rows were already made.
  if (threads == Threads::Pool && runBands(kBilinearBands, plan, _nx_bilinear_tp, describe)) {
    return true;
  }
  bilinear_arg whole;
  describe(whole, {0, visible.height});
  _nx_bilinear_tp(&whole);
  return true;
}

bool checkSizes(Extent source, Extent resized) {
  if (!source.isEmpty() && !resized.isEmpty()) return true;
  kResizeLog.print("wdt : %d, hgt : %d, reWdt : %d, reHgt : %d", source.width, source.height,
                   resized.width, resized.height);
  return false;
}

// `function` is the exported name that log lines carry.
bool resize(const char* function, BilinearJob job, Threads threads) {
  // Tests the sizes passed as arguments, even though a request then replaces the source size. The
  // replaced size is tested again further down.
  if (!checkSizes(job.sourceSize, job.resized)) return false;
  if (job.request != nullptr) {
    job.sourceSize = {job.request->sourceWidth, job.request->sourceHeight};
    job.colorType = job.request->sourceColorType;
  }
  const auto layout = bilinearLayoutOf(job.colorType);
  const Placement placement = Placement::of(job.request, job.resized);
  if (!layout || job.destination == nullptr || job.sourceSize.isEmpty() ||
      placement.canvas.isEmpty() ||
      !sourcePlanesOf(job.source, *layout, job.sourceSize, job.request).isComplete(*layout)) {
    return false;
  }
  // Nothing of the picture can be shown, yet the black canvas is a valid result, so this counts as
  // success.
  if (!placement.isInside() || placement.visiblePart(job.resized).isEmpty()) {
    clearToBlack(job.destination, *layout, placement.canvas);
    return true;
  }
  return interpolate(function, job, *layout, threads);
}

// Halves the source until the ratio that remains is about 2. Returns false when memory ran out.
bool resizeByHalving(const BilinearJob& job, Layout layout, int ratio) {
  // Expects a job without a request, since resize would put the request's source size in place of
  // each step's. For 1600 to 200 the ratio is 8: the rounds give 800 and 400, and the last resize
  // goes from 400 to 200.
  BilinearJob step = job;
  Buffer<uint8_t> current;
  for (int factor = 2;; factor *= 2) {
    Buffer<uint8_t> halved;
    BilinearJob halving = step;
    halving.resized = {job.sourceSize.width / factor, job.sourceSize.height / factor};
    if (!halved.allocate(PlaneList(layout, halving.resized).bytes())) return false;
    halving.destination = halved.data();
    if (!resizeBilinear(halving)) return false;
    // Only now may the previous picture go, as the resize above was still reading it. The source
    // pointer is then taken afresh from the new owner.
    current = std::move(halved);
    step.source = current.data();
    step.sourceSize = halving.resized;
    // step still has the job's own destination and resized size, so this last resize writes the
    // final picture.
    if (factor >= ratio / 2) return resizeBilinear(step);
  }
}

}  // namespace

bool resizeBilinear(const BilinearJob& job) {
  // The height of the result decides: 1023 rows stay on the calling thread, 1024 go to the pool.
  if (job.resized.height < kLeastBandedHeight) {
    return resize("nx_bilinear_sg", job, Threads::Caller);
  }
  return resize("nx_bilinear", job, Threads::Pool);
}

bool resizeBilinearInSteps(const BilinearJob& job) {
  constexpr int kLeastHalvedRatio = 4;
  const auto layout = bilinearLayoutOf(job.colorType);
  // The sizes must be checked before the divisions below, which would otherwise divide by zero.
  if (!checkSizes(job.sourceSize, job.resized) || !layout) return false;
  const int ratio = std::min(job.sourceSize.width / job.resized.width,
                             job.sourceSize.height / job.resized.height);
  // The smaller of the two ratios counts, so 4000 by 3000 to 1000 by 500 gives 4 and is halved. If
  // halving fails, the picture is resized directly from the source.
  return (ratio >= kLeastHalvedRatio && resizeByHalving(job, *layout, ratio)) ||
         resizeBilinear(job);
}

}  // namespace nalvo::transform

using namespace nalvo::transform;

void nx_bilinear(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                 int32_t dstWidth, int32_t dstHeight, uint32_t colorType,
                 const TransformRequest* request) {
  resizeBilinear({src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, colorType, request});
}

void nx_bilinear_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                    int32_t dstWidth, int32_t dstHeight, uint32_t colorType,
                    const TransformRequest* request) {
  // __func__ yields the same name that resizeBilinear passes for small pictures, so log lines
  // match. Height plays no part here.
  resize(__func__, {src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, colorType, request},
         Threads::Caller);
}

void _nx_bilinear_tp(bilinear_arg* band) {
  if (band == nullptr) return;
  if (const auto layout = bilinearLayoutOf(band->colorType)) interpolateBand(*band, *layout);
}

void nx_bilinear_ex(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                    int32_t dstWidth, int32_t dstHeight, uint32_t colorType) {
  resizeBilinearInSteps({src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, colorType});
}
