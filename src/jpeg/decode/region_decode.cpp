// The entry points that decode one region, on one thread or two.
#include "jpeg/decode/region_decode.h"

#include <optional>

#include "jpeg/decode/band_threads.h"
#include "jpeg/decode/child_job.h"
#include "jpeg/decode/region_map.h"
#include "jpeg/decode/region_stripes.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {
namespace {

// In the job's own layout unless `colorType` says another.
bool decodeOnOneThread(DecInfo& job, const RegionRequest& request,
                       std::optional<uint32_t> colorType = std::nullopt) {
  // Under NALVO_OPTION_KEEP_STATE a failed map is final, so the region is refused here instead of
  // being decoded without one.
  if (regionMapFailed(job) && hasOption(job, NALVO_OPTION_KEEP_STATE)) return false;
  const DecInfoPtr child = makeChild(job, request.region, request.sampleSize);
  // Only the child takes the other layout, and it is gone when this returns, so the job stays
  // untouched for decodes beside this one.
  if (child && colorType) child->colorType = *colorType;
  return child &&
         NALVODRUV_DecodeJPEG(child.get(), request.buffer, request.size.width, request.size.height);
}

// Every outcome but Decoded becomes false, on which decodeOnTwoThreads() starts over with one
// decoder.
bool decodeHalves(DecInfo& job, const RegionRequest& request) {
  return runBands(job, request, regionHalves(request.region.height), decode_jpeg2, true) ==
         BandsOutcome::Decoded;
}

// Without a map to borrow, each part would build its own, or find an EXIF turn for itself.
bool canSplit(const DecInfo& job) {
  // A shareable source and stacked rows are needed in either case. Without a usable map, one of
  // the two options is enough to rule a split out.
  return hasShareableSource(job) && hasStackedRows(job) &&
         (usesRegionMap(job) ||
          !hasOption(job, NALVO_OPTION_KEEP_STATE | NALVO_OPTION_EXIF_ROTATE));
}

using SplitDecode = bool (*)(DecInfo& job, const RegionRequest& request);

bool decodeOnTwoThreads(DecInfo& job, const RegionRequest& request, SplitDecode split) {
  const JpegInfo* kept = keptDecoderOf(job);
  if (request.region.height < kFewestRowsToSplit || (kept && kept->frame.isProgressive())) {
    return decodeOnOneThread(job, request);
  }
  // These layouts fail outright, with no fallback to one thread. The test comes after the one for
  // height, so a Yuyv region with fewer than kFewestRowsToSplit rows is still handed to a single
  // decoder.
  if (!isBandColorType(colorTypeOf(job)) || colorTypeOf(job) == ColorType::Yuyv) return false;

  // No part may lie below the image.
  RegionRequest inside = request;
  // With a size of 1000 rows, a region of 300 rows from row 900 is cut to 100. The std::min keeps
  // the unsigned subtraction from wrapping: a top at row 1200 gives 0 rows, not a huge number.
  // Only the split sees the cut region, while the single decoder gets the request as it came.
  const uint32_t rowsBelowTop =
      request.size.height - std::min(request.region.y, request.size.height);
  inside.region.height = std::min(request.region.height, rowsBelowTop);
  // The height is tested again because the cut may have left too few rows.
  const bool splits = inside.region.height >= kFewestRowsToSplit && canSplit(job);

  // When the split fails, one decoder has the last word on the whole region.
  return (splits && split(job, inside)) || decodeOnOneThread(job, request);
}

RegionRequest requestOf(void* buffer, uint32_t width, uint32_t height, uint64_t origin,
                        uint64_t size, uint32_t sampleSize) {
  return {static_cast<uint8_t*>(buffer), {width, height}, unpackRegion(origin, size), sampleSize};
}

// A caller's child holds a map only while it decodes, whether borrowed or built for the occasion.
template <typename Decode>
bool withRegionMap(DecInfo& job, Decode decode) {
  // A job without a parent owns its map, which must outlast this call for later regions.
  if (!job.family.parent) return decode();
  // Both outcomes reach the cleanup below, so a failed borrow or decode leaves nothing behind in
  // the child.
  const bool decoded = borrowRegionMap(job) && decode();
  DRUVJ_DestroyJpegInfo(&job);
  // Clearing the pointer along with the free matters: a flag left in place would be read by
  // regionMapFailed() and freed again by the next call.
  NALVODRUV_OsFree(std::exchange(job.jpeg.regionMap, nullptr));
  return decoded;
}

}  // namespace

int decodeRegionIn(DecInfo& job, uint32_t colorType, void* buffer, uint32_t width, uint32_t height,
                   uint64_t origin, uint64_t size, uint32_t sampleSize) {
  // The layout is handed over even when it is 0, since the optional then still holds a value.
  return buffer && decodeOnOneThread(
                       job, requestOf(buffer, width, height, origin, size, sampleSize), colorType);
}

}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

int NALVODRUV_DecodeRegion(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                           uint64_t origin, uint64_t size, uint32_t sampleSize) {
  return job && buffer &&
         decodeOnOneThread(*job, requestOf(buffer, width, height, origin, size, sampleSize));
}

int NALVODRUV_PDecodeRegion(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                            uint64_t origin, uint64_t size, uint32_t sampleSize) {
  return job && job->io && buffer &&
         decodeOnTwoThreads(*job, requestOf(buffer, width, height, origin, size, sampleSize),
                            decodeHalves);
}

int NALVODRUV_P2DecodeRegion(DecInfo* job, void* buffer, uint32_t width, uint32_t height,
                             uint64_t origin, uint64_t size, uint32_t sampleSize) {
  return job && job->io && buffer &&
         decodeOnTwoThreads(*job, requestOf(buffer, width, height, origin, size, sampleSize),
                            decodeStripes);
}

DecInfo* NALVODRUV_CreateRegionDecoderInstance(DecInfo* job, uint64_t origin, uint64_t size,
                                               uint32_t sampleSize) {
  return DRUVJ_CreateTemporaryDecInfo(job, origin, size, sampleSize);
}

int NALVODRUV_DecodeRegionBase(DecInfo* child, void* buffer, uint32_t width, uint32_t height) {
  // The failure test sits inside the callback because it must see the flag as borrowRegionMap()
  // left it.
  return child && buffer && withRegionMap(*child, [&] {
           return !regionMapFailed(*child) && NALVODRUV_DecodeJPEG(child, buffer, width, height);
         });
}

int NALVODRUV_PDecodeRegionBase(DecInfo* child, void* buffer, uint32_t width, uint32_t height,
                                uint64_t origin, uint64_t size, uint32_t sampleSize) {
  // The map is in place before the region is split, so canSplit() can find it and the parts can
  // borrow it from this child.
  return child && withRegionMap(*child, [&] {
           return NALVODRUV_PDecodeRegion(child, buffer, width, height, origin, size, sampleSize);
         });
}
