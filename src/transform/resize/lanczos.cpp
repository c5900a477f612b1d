// The Lanczos resize: the tables of one call, its bands, and the entries.
#include "transform/resize/lanczos.h"

#include <algorithm>

#include "nalvo/transform/resize.h"
#include "transform/common/bands.h"
#include "transform/resize/lanczos_rows.h"

namespace nalvo::transform {
namespace {

constexpr BandFamily kLanczosBands{kResizeLog,
                                   {"arg malloc fail", "arg[0] malloc fail", "arg[%d] malloc fail"},
                                   Completion::CallerDrainIfFree,
                                   "nalvo_resize_lanczos"};

// The positions and weights of every destination column and row, corner to corner.
class Tables {
 public:
  // Returns null, or the log line for the table that could not be allocated.
  const char* build(Extent source, Extent resized) {
    // Every allocation comes before the first place() call, which reads the lookup and the length
    // of the position buffers. The first one to fail decides the returned text.
    if (!columns_.positions.allocate(resized.width)) return "iu is null";
    if (!rows_.positions.allocate(resized.height)) return "iv is null";
    lookup_.reset(create_lanczos_lookup());
    if (!lookup_) return "lookup fail";
    if (!columns_.weights.allocate(resized.width)) return "x_kernel is null";
    if (!rows_.weights.allocate(resized.height)) return "y_kernel is null";

    // Columns accumulate their step and rows multiply it; the two round differently.
    const double columnStep = static_cast<double>(source.width) / resized.width;
    double centre = 0;
    // Shrinking 8 columns to 4 gives a step of 2 and centres 0, 2, 4 and 6; enlarging 4 to 8 gives
    // a step of 0.5 and centres from 0 to 3.5.
    for (int i = 0; i < resized.width; ++i) {
      place(columns_, i, centre, source.width);
      centre += columnStep;
    }
    const double rowStep = static_cast<double>(source.height) / resized.height;
    for (int i = 0; i < resized.height; ++i) place(rows_, i, rowStep * i, source.height);
    return nullptr;
  }

  // Borrowed, like the pointers in the two axes below: they are good only after build() has
  // succeeded and while this object lives.
  const float* lookup() const { return lookup_.get(); }
  LanczosAxis columns() const { return {columns_.positions.data(), columns_.weights.data()}; }
  LanczosAxis rows() const { return {rows_.positions.data(), rows_.weights.data()}; }

 private:
  struct Axis {
    Buffer<int32_t> positions;
    Buffer<LanczosWeights> weights;
  };

  // The position keeps only the whole part of the centre, while the weights get the centre itself,
  // because its fraction shifts the kernel.
  void place(Axis& axis, int output, double centre, int sourceExtent) const {
    // Resized extent over source extent, so it is below 1 when shrinking: 4 outputs from 8 samples
    // give 0.5, which stretches the kernel to twice its width.
    const float scale =
        static_cast<float>(axis.positions.size()) / static_cast<float>(sourceExtent);
    // The cap keeps the position on a real sample even if the accumulated column centre has
    // rounded up to the source extent: with 8 samples, a centre of 8 is stored as 7.
    axis.positions[output] = static_cast<int32_t>(std::min<double>(centre, sourceExtent - 1));
    lanczos_tap_weights(lookup(), &axis.weights[output], centre, scale);
  }

  MallocPtr<float> lookup_;
  Axis columns_;
  Axis rows_;
};

// Rows follow each other without padding, so 100 pixels of 4 channels make a pitch of 400 bytes.
// Nothing is checked here; isAcceptable() has to see the result before it is used.
LanczosImages packedImages(const uint8_t* source, Extent sourceSize, uint8_t* destination,
                           Extent resized, int channels) {
  return {{source, ptrdiff_t{sourceSize.width} * channels},
          sourceSize,
          {destination, ptrdiff_t{resized.width} * channels},
          resized,
          channels};
}

// The channel limits protect the strip loop in filterLanczosRows, which divides
// kLanczosMostChannels by the channel count. Zero would divide by zero, and a count above the
// limit would give strips of no columns and a loop that never ends.
bool isAcceptable(const LanczosImages& images) {
  return images.source.first != nullptr && images.destination.first != nullptr &&
         !images.sourceSize.isEmpty() && !images.destinationSize.isEmpty() &&
         images.channels >= 1 && images.channels <= kLanczosMostChannels;
}

// Filters the full height in one pass on the calling thread. The check has to precede build(),
// which divides by the resized width and height.
bool resizeWhole(const LanczosImages& images) {
  Tables tables;
  if (!isAcceptable(images) || tables.build(images.sourceSize, images.destinationSize) != nullptr) {
    return false;
  }
  filterLanczosRows(images, tables.columns(), tables.rows());
  return true;
}

bool resizePacked(const LanczosImages& images) {
  if (!isAcceptable(images)) return false;
  const Extent source = images.sourceSize;
  const Extent resized = images.destinationSize;
  // The quotient is 0 when enlarging, so kUsualBandRows takes over; only a source more than that
  // many times as high raises the value. The division relies on the check above for a height that
  // is not zero.
  const BandPlan plan =
      BandPlan::nearest(resized.height, std::max(source.height / resized.height, kUsualBandRows));
  if (plan.count < 2) return resizeWhole(images);

  Tables tables;
  if (const char* failure = tables.build(source, resized)) {
    return kResizeLog.failPrinting(false, failure);
  }
  // The source and the tables stay whole, because a band's windows reach up to three source rows
  // beyond its own positions; only the destination pointer moves to the band. Each record borrows
  // from `tables`, which must outlive every band.
  const auto describe = [&](lanczos_arg& record, Band band) {
    record = {.sourceWidth = source.width,
              .sourceHeight = source.height,
              .resizedWidth = resized.width,
              .resizedHeight = resized.height,
              .source = images.source.first,
              .destination = images.destination[band.first],
              .channels = images.channels,
              .firstRow = band.first,
              .rows = band.rows,
              .lookup = tables.lookup(),
              .columnWeights = tables.columns().weights,
              .rowWeights = tables.rows().weights,
              .columnPositions = tables.columns().positions,
              .rowPositions = tables.rows().positions};
  };
  // A destination row depends only on the source and the tables, so filtering the whole image here
  // gives what the bands would have given. That is why the result is true either way.
  if (!runBands(kLanczosBands, plan, _resize_lanczos_tp, describe)) {
    filterLanczosRows(images, tables.columns(), tables.rows());
  }
  return true;
}

std::optional<Layout> lanczosLayoutOf(uint32_t type) {
  if (type == NALVO_LANCZOS_RGBA8888) return Layout::FourBytes;
  if (type == NALVO_LANCZOS_I420) return Layout::Planar;
  if (type == NALVO_LANCZOS_SEMI_PLANAR) return Layout::SemiPlanar;
  return std::nullopt;
}

}  // namespace

bool resizePlanesByLanczos(Layout layout, const uint8_t* source, Extent sourceSize,
                           uint8_t* destination, Extent resized) {
  const PlaneList from(layout, sourceSize);
  const PlaneList to(layout, resized);
  bool complete = true;
  for (int i = 0; i < to.count(); ++i) {
    // The &= does not short-circuit: after one plane fails, the later ones are still resized, and
    // the result stays false.
    complete &= resizePacked({from[i].rowsIn(source), from[i].size, to[i].rowsIn(destination),
                              to[i].size, to[i].unitBytes});
  }
  return complete;
}

}  // namespace nalvo::transform

using namespace nalvo::transform;

// The result is dropped. Null buffers, empty sizes or an unfit channel count leave the destination
// untouched and log nothing.
void nalvo_resize_lanczos(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                          int32_t dstWidth, int32_t dstHeight, int32_t channels) {
  resizePacked(packedImages(src, {srcWidth, srcHeight}, dst, {dstWidth, dstHeight}, channels));
}

void nalvo_lanczos(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                   int32_t dstWidth, int32_t dstHeight, uint32_t type) {
  const Extent sourceSize{srcWidth, srcHeight};
  const Extent resized{dstWidth, dstHeight};
  // These checks supply what resizePlanesByLanczos expects of its caller. They stop at the first
  // failure, so a null buffer is handled before the sizes are looked at, and the type comes last.
  if (src == nullptr || dst == nullptr) return kResizeLog.site(__func__, 702);
  if (sourceSize.isEmpty() || resized.isEmpty()) {
    return kResizeLog.print("orgwdt : %d, orghgt : %d, scldwdt : %d, scldhgt : %d\n", srcWidth,
                            srcHeight, dstWidth, dstHeight);
  }
  const auto layout = lanczosLayoutOf(type);
  if (!layout) return kResizeLog.print("type : %d\n", static_cast<int>(type));
  resizePlanesByLanczos(*layout, src, sourceSize, dst, resized);
}

void NxTransformLanczos(const NxImage* src, const NxImage* dst) {
  // Both images are checked before their bytesPerPixel are compared, so a null one is never
  // dereferenced.
  if (checkNxImage(src) == 0 || checkNxImage(dst) == 0 ||
      src->bytesPerPixel != dst->bytesPerPixel) {
    return;
  }
  // Each stride serves as the pitch, so rows may carry padding. This entry does not split the work
  // into bands, whatever the height.
  resizeWhole({{src->data, src->stride},
               {src->width, src->height},
               {dst->data, dst->stride},
               {dst->width, dst->height},
               src->bytesPerPixel});
}

void resizeLanczos(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                   int32_t dstWidth, int32_t dstHeight, int32_t bytesPerPixel) {
  resizeWhole(packedImages(src, {srcWidth, srcHeight}, dst, {dstWidth, dstHeight}, bytesPerPixel));
}

int checkNxImage(const NxImage* image) {
  // The smallest of the four numbers being at least 1 means that none of them is zero or negative.
  return image != nullptr && image->data != nullptr &&
         std::min({image->width, image->height, image->stride, image->bytesPerPixel}) >= 1;
}

void _resize_lanczos_tp(lanczos_arg* band) {
  if (band == nullptr || band->lookup == nullptr) return;
  // The destination is only as high as the band, but the source keeps its full height, so edge
  // rows repeat only at the real top and bottom of the image and not at band borders.
  const LanczosImages images =
      packedImages(band->source, {band->sourceWidth, band->sourceHeight}, band->destination,
                   {band->resizedWidth, band->rows}, band->channels);
  if (!isAcceptable(images)) return;
  // Only the row tables are advanced. In a band that starts at row 16, output row 0 uses
  // rowPositions[16], and the destination pointer already stands at that row.
  filterLanczosRows(images, {band->columnPositions, band->columnWeights},
                    LanczosAxis{band->rowPositions, band->rowWeights}.from(band->firstRow));
}
