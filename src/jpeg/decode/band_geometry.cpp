// The thresholds and band heights of the threaded decodes.
#include "jpeg/decode/band_geometry.h"

#include <numeric>

#include "core/checked.h"
#include "jpeg/decode/sample_size.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {
namespace {

// Chooses how a decode is shared among threads and computes the bands for it. planParallelDecode
// turns down small, progressive, enlarged and inexactly scaled requests, sends reductions beyond
// 1/4 without restart markers to scan-and-merge, and otherwise sizes mid-point bands, with coarser
// cuts to fall back on. The functions after it return grids whose count() is one when the first
// band is empty or covers all rows.
constexpr uint32_t kSmallestParallelSide = 512;
constexpr uint64_t kLargeSourceBytes = 1536 * 1024;
constexpr uint32_t kThreads = 6;
constexpr uint32_t kLargeSourceThreads = 5;
constexpr uint32_t kFewestMidPointBands = 4;

// The height of the shortest run of MCU rows that ends at a restart marker.
uint32_t restartGroupRows(const SourceShape& source) {
  const uint32_t mcuHeight = kBlockSide * source.maxV;
  // Without markers each MCU row is a group of its own. The early return also keeps the quotient
  // below from becoming 0, a height that nothing can be rounded to.
  if (source.restartInterval == 0) return mcuHeight;
  const uint32_t mcuColumns = ceilDiv(source.width, kBlockSide * std::max(source.maxH, 1U));
  // Markers and row ends meet again after interval / gcd MCU rows. With 120 MCU columns and an
  // interval of 180 the gcd is 60, so that is after three rows, or 360 MCUs.
  return mcuHeight * (source.restartInterval / std::gcd(mcuColumns, source.restartInterval));
}

uint32_t smallestParallelOutput(int32_t sampleSize) {
  if (sampleSize == 2) return 257;
  if (sampleSize < 8) return 140;
  return sampleSize == 8 ? 1 : 64;
}

// Threads cost more than they save on small pictures.
bool isWorthSplitting(const SourceShape& source, const ParallelRequest& request) {
  if (source.progressive || source.width < request.width || source.height < request.height) {
    return false;
  }
  if (std::min(source.width, source.height) < kSmallestParallelSide) return false;
  const uint32_t shortSide = std::min(request.width, request.height);
  return shortSide >= smallestParallelOutput(request.sampleSize);
}

// The height of a mid-point band in rows of the source.
uint32_t midPointBandHeight(const SourceShape& source, const ParallelRequest& request,
                            const ParallelPlan& plan) {
  const uint32_t sampleSize = plan.sampleSize;
  const bool thinStripes =
      (sampleSize == 2 || sampleSize == 4) && (source.restartInterval != 0 || plan.largeSource);
  const uint32_t stripeRows = thinStripes ? 32 / sampleSize : 128;
  const uint32_t wanted =
      sampleSize <= 4 ? stripeRows * sampleSize : ceilDiv(source.height, 16) / plan.threads;

  const uint32_t group = restartGroupRows(source);
  const uint32_t height = roundUp(wanted, group) * std::max(sampleSize / 8, 1U);
  // A band has to begin at a group and hold whole output rows, or whole pairs, so that dividing by
  // the sample size leaves nothing over. With a group of 48, sample size 2 and paired rows, 32
  // wanted rows become 48, which are 24 output rows.
  return roundUp(height, std::lcm(group, sampleSize * (request.pairedRows ? 2 : 1)));
}

}  // namespace

ParallelPlan planParallelDecode(const SourceShape& source, const ParallelRequest& request) {
  if (!isWorthSplitting(source, request)) return {Strategy::Single};
  const uint32_t sampleSize =
      exactSampleSize({source.width, source.height, request.width, request.height});
  if (sampleSize == 0) return {Strategy::Single};
  if (source.maxV == 0) return {Strategy::Refuse};

  const bool hasRestarts = source.restartInterval != 0;
  if (!hasRestarts && sampleSize > 4) return {Strategy::ScanAndMerge, sampleSize};

  ParallelPlan plan{Strategy::MidPointBands, sampleSize};
  plan.largeSource = !hasRestarts && sampleSize > 1 && source.bytes >= kLargeSourceBytes;
  plan.threads = plan.largeSource ? kLargeSourceThreads : kThreads;
  const uint32_t bandHeight = midPointBandHeight(source, request, plan);
  plan.grid = {request.height, bandHeight / sampleSize, bandHeight / sampleSize};
  // Outside a large source the last band is left to the leading pass: at full size, 4096 rows in
  // bands of 128 give 4095 / 128 = 31 queued bands out of 32.
  plan.queuedBands =
      plan.largeSource ? plan.grid.count() : (source.height - sampleSize) / bandHeight;

  if (plan.queuedBands < kFewestMidPointBands || source.components != 3 || request.hasRegion) {
    return {hasRestarts ? Strategy::RestartBands : Strategy::TwoHalves, sampleSize};
  }
  if (sampleSize >= 16 && std::max(source.maxH, source.maxV) > 2) return {Strategy::Single};
  return plan;
}

BandGrid restartBands(const SourceShape& source, uint32_t rows) {
  // The quarter is rounded down first, so a fifth band can appear: 1025 rows with groups of 8 give
  // four bands of 256 rows and one of a single row.
  const uint32_t bandRows = roundUp(rows / 4, restartGroupRows(source));
  return {rows, bandRows, bandRows};
}

BandGrid twoHalves(uint32_t rows) {
  // 1000 rows give 600, cut to 592, and leave 408.
  const uint32_t upper = static_cast<uint32_t>(static_cast<float>(rows) * 0.6F) / 16 * 16;
  return {rows, upper, rows - upper};
}

BandGrid regionHalves(uint32_t rows) {
  const uint32_t upper = rows < kFewestRowsToSplit ? rows : rows / 2 + (rows / 2) % 16;
  return {rows, upper, rows - upper};
}

BandGrid regionStripes(RowSpan region, uint32_t sampleSize) {
  const uint32_t stripeRows = sampleSize == 1 ? 128 : sampleSize == 2 ? 64 : 16;
  // A region from row 100 at sample size 1 begins with 28 rows, which puts the later stripes on
  // multiples of 128.
  return {region.rows, stripeRows - region.top % stripeRows, stripeRows};
}

uint32_t chunkInterval(uint64_t pixels, uint64_t sourceBytes) {
  constexpr int kShortest = 12;
  constexpr int kLongest = 64;
  if (pixels < 8'000'000 || sourceBytes == 0) return kShortest;
  // More bits a pixel mean fewer MCUs, and so fewer records, in a chunk of a given size.
  const double pixelsPerByte = static_cast<double>(pixels) / static_cast<double>(sourceBytes);
  if (pixelsPerByte > static_cast<double>(6.2F)) return kShortest;
  // Two pixels a byte give 733184 / 16384 = 44, less 2, so 42 units.
  const int interval = static_cast<int>((936 - 110 * pixelsPerByte) * 1024) / 16384 - 2;
  return static_cast<uint32_t>(std::clamp(interval, kShortest, kLongest));
}

}  // namespace nalvo::jpeg
