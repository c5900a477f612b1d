// Recording the scans of a progressive image.
#include "jpeg/decode/progressive_scans.h"

#include "jpeg/entropy/scan_info.h"
#include "jpeg/setup/markers.h"
#include "jpeg/setup/scan_setup.h"

namespace nalvo::jpeg {
namespace {

// Whether the first `count` scans serve the decoder's reduced transforms. Refinements that follow
// are given up for speed.
bool suffice(const JpegInfo& jpeg, const ProgressiveState& recorded, uint32_t count) {
  const OutputPlan& plan = jpeg.output.plan;
  // In a one-pass plan or at other scales no prefix is enough, so the search runs until the scans
  // end or kMaxScans is reached.
  if (plan.onePass || (plan.scale.index != Scale::kHalf && plan.scale.index != Scale::kQuarter)) {
    return false;
  }
  const uint32_t lastCoefficient = plan.scale.index == Scale::kHalf ? 19 : 5;
  uint32_t complete = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Scan& scan = recorded.scans[i]->scan;
    // A DC scan ends at 0 and marks nothing, and a valid AC scan holds one component, so its first
    // entry names it. Coefficients 1 to 5 mark their component at a quarter, where 5 is enough,
    // but not at a half, which needs 19.
    if (scan.spectralEnd >= lastCoefficient) complete |= 1U << scan.components[0].index;
  }
  return complete == (1U << jpeg.frame.componentCount) - 1;
}

ScanSearch finishSearch(const JpegInfo& jpeg) {
  return scanHasAllTables(jpeg) ? ScanSearch::Done : ScanSearch::MissingTables;
}

// A region decoder takes the scans that were found when the map was built.
ScanSearch adoptKeptScans(JpegInfo& jpeg) {
  const JpegInfo& kept = *keptDecoderOf(*jpeg.job);
  // Takes the shortest prefix that suffices, or every kept scan when none does, as at full scale.
  uint32_t count = 0;
  while (count < kept.progressive.scanCount && !suffice(jpeg, kept.progressive, count)) ++count;
  return adoptScans(jpeg, kept, count) ? ScanSearch::Done : ScanSearch::NoMemory;
}

}  // namespace

bool decodesFirstScanOnly(const JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  // The answer must not change during a decode, because replaysScans() asks again. It holds since
  // prepareScans() records nothing when this is true, which leaves scanCount at 0.
  return jpeg.frame.isProgressive() && plan.scale.index == Scale::kEighth && !plan.onePass &&
         !jpeg.startsFromSnapshots() && !jpeg.job->region.enabled &&
         !jpeg.frame.firstScanIsPartial() && jpeg.progressive.scanCount == 0 &&
         jpeg.scan.spectralEnd == 0;
}

bool hasValidParameters(const Scan& scan) {
  const bool validBand = scan.spectralStart == 0
                             ? scan.spectralEnd == 0
                             : scan.spectralStart <= scan.spectralEnd &&
                                   scan.spectralEnd < kBlockArea && scan.componentCount == 1;
  // A bitHigh of 0 is a first pass. A refinement adds exactly one bit: from 2 to 1 is valid, from
  // 2 to 0 is not.
  return validBand && (scan.bitHigh == 0 || scan.bitLow == scan.bitHigh - 1) &&
         scan.bitLow <= kLargestPointTransform;
}

ScanSearch recordScan(JpegInfo& jpeg) {
  ProgressiveState& progressive = jpeg.progressive;
  if (!hasValidParameters(jpeg.scan)) return ScanSearch::BadParameters;
  // The index stays in range because the search ends once scanCount reaches kMaxScans. The count
  // grows only after the slot is filled, so suffice() can dereference every scan below it.
  std::unique_ptr<ScanInfo>& slot = progressive.scans[progressive.scanCount];
  DRUVJ_SetupScanInfo(&jpeg, &slot);
  if (!slot) return ScanSearch::NoMemory;
  ++progressive.scanCount;
  if (progressive.scanCount == kMaxScans || suffice(jpeg, progressive, progressive.scanCount)) {
    return finishSearch(jpeg);
  }

  // The end of the image and a damaged header both leave us with the scans so far.
  Status status = Status::Ok;
  const auto marker = static_cast<Marker>(parseMarkersAfterScan(jpeg, status));
  if (status != Status::Ok) {
    // A failure at Sof0 is the exception: the scans so far are not used.
    return marker == Marker::Sof0 ? ScanSearch::BadMarkers : finishSearch(jpeg);
  }
  if (!hasValidParameters(jpeg.scan)) return ScanSearch::BadParameters;
  return DRUVJ_InitDecBeforeScan(&jpeg) == Status::Ok ? ScanSearch::More : ScanSearch::SetupFailed;
}

ScanSearch prepareScans(JpegInfo& jpeg) {
  if (!jpeg.frame.isProgressive()) return ScanSearch::Done;
  if (decodesFirstScanOnly(jpeg)) {
    return hasValidParameters(jpeg.scan) ? ScanSearch::Done : ScanSearch::BadParameters;
  }
  const bool hasRows = jpeg.progressive.rows.blocks || allocateCoefficientRows(jpeg);
  ScanSearch state = hasRows ? ScanSearch::More : ScanSearch::NoMemory;
  if (hasRows && jpeg.startsFromSnapshots()) state = adoptKeptScans(jpeg);
  while (state == ScanSearch::More) state = recordScan(jpeg);
  return state == ScanSearch::NoMemory ? failWith(ErrorCode::OutOfMemory, state) : state;
}

}  // namespace nalvo::jpeg
