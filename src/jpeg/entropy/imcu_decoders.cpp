// Each named iMCU decoder is the common walk with its own MCU decoders, sink and log line.
#include "jpeg/entropy/imcu_decoders.h"

#include <algorithm>

#include "core/log.h"
#include "jpeg/entropy/imcu_walk.h"
#include "jpeg/entropy/progressive_mcu.h"
#include "jpeg/entropy/scan_info.h"
#include "jpeg/entropy/sequential_mcu.h"

namespace nalvo::jpeg {
namespace {

constexpr uint32_t kChunkScanMode = 1;

// By scale index: the decoders that keep what the scale's transform reads.
constexpr std::array<DecodeMcuFunc, 4> kDecoders = {DRUVJ_DecodeMcu, DRUVJ_DecodeMcu_2to1,
                                                    DRUVJ_DecodeMcu_4to1, DRUVJ_DecodeMcu_8to1};
// In the same order as kDecoders, since one index picks from both and the two must keep the same
// coefficients.
constexpr std::array<DecodeMcuFunc, 4> kResumers = {
    DRUVJ_DecodeMcuRegion, DRUVJ_DecodeMcu_2to1Region, DRUVJ_DecodeMcu_4to1Region,
    DRUVJ_DecodeMcu_8to1Region};

// Three eighths shares the decoder of one half. Scales below an eighth share the last one, so
// index 5 gives 3.
uint32_t decoderIndex(const Scale& scale) {
  return scale.isThreeEighths() ? Scale::kHalf : std::min(scale.index, Scale::kEighth);
}

// The larger transforms of one-pass mode get every coefficient along the right and bottom edges.
RowResult walkOnePass(JpegInfo& jpeg, ComponentRows samples, Coverage coverage, FailureLine failure,
                      int edgeSite) {
  const OutputPlan& plan = jpeg.output.plan;
  uint32_t index = decoderIndex(plan.scale);
  // Four components use the decoder of the next larger scale, which keeps more coefficients: at a
  // quarter, that of one half. Index 0 is left alone, as it is unsigned and would wrap.
  if (jpeg.frame.componentCount == kMaxComponents && index > Scale::kFull) --index;
  // The row that reaches the lower edge of the crop is decoded in full, whatever was chosen above.
  // `index` has to be final here, because it picks both the decoder and the resumer.
  if (scaledRowsOf(jpeg, jpeg.imcuRow).end >= plan.crop.bottom) index = Scale::kFull;
  return walkImcuRow(jpeg, samples,
                     {.coverage = coverage,
                      .decode = kDecoders[index],
                      .failure = failure,
                      .resume = kResumers[index],
                      .decodeLast = DRUVJ_DecodeMcu,
                      .edgeSite = edgeSite});
}

RowResult walkRegion(JpegInfo& jpeg, ComponentRows samples, uint32_t scaleIndex,
                     FailureLine failure, BatchSink sink = transformBatch) {
  // These fields go by position: coverage, decoder, failure line, sink, resumer. A field added
  // between them in the struct would shift the rest.
  return walkImcuRow(
      jpeg, samples,
      {Coverage::Region, kDecoders[scaleIndex], failure, sink, kResumers[scaleIndex]});
}

// The sampling makes no difference to the walk, which finds every block through the scan.
RowResult walkDcTerms(JpegInfo& jpeg, ComponentRows samples, BatchSink sink) {
  // The callers share this text, so the log does not tell which of them failed.
  constexpr FailureLine kFailure{"DRUVJ_DecodeSingleiMcu_resize : DRUVJ_DecodeMcu_Nto1 fail"};
  // One value per block is all that these scales use, so the decoder that keeps the least will do.
  return walkImcuRow(jpeg, samples, {Coverage::Whole, DRUVJ_DecodeMcu_8to1, kFailure, sink});
}

RowResult walkFirstProgressiveScan(JpegInfo& jpeg, ComponentRows samples) {
  // Samples are made straight from this scan, so it has to be one of DC terms alone, with `dc` set
  // for every block. Later scans could not add to samples already written.
  if (jpeg.scan.spectralEnd != 0 || !everyBlockHas(jpeg, &BlockCoding::dc)) return RowResult::Error;
  return DRUVJ_DecodeSingleiMcuResizeNto1(&jpeg, samples, DRUVJ_ProgDecodeMcu);
}

// Children and mid-points take the sample size from the job.
void noteSampleSize(JpegInfo& jpeg) {
  // A size already in the job stands. Otherwise scale index 4 gives 1 << 4 = 16.
  if (jpeg.job->sampleSize == 0) jpeg.job->sampleSize = 1 << jpeg.output.plan.scale.index;
}

// Fixes the third argument, so that the function fits where a DecodeMcuFunc is wanted.
int scanLeavingInvalid(JpegInfo* jpeg, Block* const* blocks) {
  return DRUVJ_DecodeMcuScan(jpeg, blocks, 1);
}

}  // namespace

// ---- The whole picture ----

RowResult DRUVJ_DecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples) {
  // `__func__` has to be written in the named function itself; inside a shared helper, the log
  // would show the helper's name.
  return walkImcuRow(*jpeg, samples, {Coverage::Whole, DRUVJ_DecodeMcu, {__func__, 8370}});
}

RowResult DRUVJ_DecodeSingleiMcu_resize(JpegInfo* jpeg, ComponentRows samples) {
  const Scale scale = jpeg->output.plan.scale;
  // The full size has decoders of its own and is refused here. The order of the next tests
  // matters: a progressive frame takes its own way at any reduced scale, and three eighths is
  // settled before the installed decoder is asked.
  if (scale.index == Scale::kFull) return RowResult::Error;
  if (jpeg->frame.isProgressive()) return walkFirstProgressiveScan(*jpeg, samples);
  if (scale.isThreeEighths()) {
    return DRUVJ_DecodeSingleiMcuResizeNto1(jpeg, samples, DRUVJ_DecodeMcu_2to1);
  }
  // The installed pointer has to be a decoder for one scale. If it led back to this function, the
  // call would never end.
  if (!scale.picksBlocks()) return jpeg->coef.decodeImcu(jpeg, samples);
  noteSampleSize(*jpeg);
  return DRUVJ_DecodeSingleiMcuResizeMore16(jpeg, samples);
}

RowResult DRUVJ_DecodeSingleiMcuResize2to1(JpegInfo* jpeg, ComponentRows samples) {
  return walkImcuRow(*jpeg, samples, {Coverage::Whole, DRUVJ_DecodeMcu_2to1, {__func__, 11364}});
}

RowResult DRUVJ_DecodeSingleiMcuResize4to1(JpegInfo* jpeg, ComponentRows samples) {
  return walkImcuRow(*jpeg, samples, {Coverage::Whole, DRUVJ_DecodeMcu_4to1, {__func__, 11687}});
}

RowResult DRUVJ_DecodeSingleiMcuResize8to1(JpegInfo* jpeg, ComponentRows samples) {
  // The pass over a large source only finds the places at which its bands start.
  const BatchSink sink = jpeg->job->parallel.largeSource ? nullptr : transformBatch;
  return walkImcuRow(*jpeg, samples,
                     {Coverage::Whole, DRUVJ_DecodeMcu_8to1, {__func__, 11845}, sink});
}

RowResult DRUVJ_DecodeSingleiMcuResize8to1_YUV444(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, transformBatch);
}

RowResult DRUVJ_DecodeSingleiMcuResize8to1_YUV422H2V1(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, transformBatch);
}

RowResult DRUVJ_DecodeSingleiMcuResize8to1_YUV420(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, transformBatch);
}

// The caller chooses what is decoded: DRUVJ_DecodeMcu_2to1 for three eighths, DRUVJ_ProgDecodeMcu
// for a first progressive scan.
RowResult DRUVJ_DecodeSingleiMcuResizeNto1(JpegInfo* jpeg, ComponentRows samples,
                                           DecodeMcuFunc decode) {
  return walkImcuRow(*jpeg, samples, {Coverage::Whole, decode, {__func__, 11243}});
}

// From here on the sink picks from the decoded DC terms instead of transforming them, as there are
// fewer samples than blocks.
RowResult DRUVJ_DecodeSingleiMcuResizeMore16(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, pickFromBatch);
}

RowResult DRUVJ_DecodeSingleiMcuResize16_YUV444(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, pickFromBatch);
}

RowResult DRUVJ_DecodeSingleiMcuResize16_YUV420(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, pickFromBatch);
}

RowResult DRUVJ_DecodeSingleiMcuResize16_YUV422H1V2(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, pickFromBatch);
}

RowResult DRUVJ_DecodeSingleiMcuResize16_YUV422H2V1(JpegInfo* jpeg, ComponentRows samples) {
  return walkDcTerms(*jpeg, samples, pickFromBatch);
}

// The decoder is not fixed here: walkOnePass takes it from the output plan, anew for each iMCU
// row. The second number is passed on as the edge site.
RowResult DRUVJ_DecompressOnepass(JpegInfo* jpeg, ComponentRows samples) {
  return walkOnePass(*jpeg, samples, Coverage::Whole, {__func__, 11509}, 11567);
}

// ---- A band ----

RowResult DRUVJ_PartialDecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples) {
  return walkImcuRow(*jpeg, samples, {Coverage::Band, DRUVJ_DecodeMcu, {__func__, 9070}});
}

RowResult DRUVJ_PartialDecodeSingleiMcu_resize(JpegInfo* jpeg, ComponentRows samples) {
  const Scale scale = jpeg->output.plan.scale;
  if (jpeg->frame.isProgressive()) return RowResult::Error;
  // Unlike the decoder of the whole picture, this one chooses the MCU decoder itself and hands it
  // down. Three eighths needs no branch, because decoderIndex already maps it to one half, and the
  // full size gets DRUVJ_DecodeMcu.
  const DecodeMcuFunc decode = kDecoders[decoderIndex(scale)];
  if (!scale.picksBlocks()) return jpeg->coef.decodePartial(jpeg, samples, decode);
  noteSampleSize(*jpeg);
  return DRUVJ_PartialDecodeSingleiMcuResizeMore16(jpeg, samples, decode);
}

RowResult DRUVJ_PartialDecodeSingleiMcuResizeNto1(JpegInfo* jpeg, ComponentRows samples,
                                                  DecodeMcuFunc decode) {
  return walkImcuRow(*jpeg, samples, {Coverage::Band, decode, {__func__, 9876}});
}

RowResult DRUVJ_PartialDecodeSingleiMcuResize8to1(JpegInfo* jpeg, ComponentRows samples,
                                                  DecodeMcuFunc decode) {
  return walkImcuRow(*jpeg, samples, {Coverage::Band, decode, {__func__, 10053}});
}

RowResult DRUVJ_PartialDecodeSingleiMcuResizeMore16(JpegInfo* jpeg, ComponentRows samples,
                                                    DecodeMcuFunc decode) {
  // The number in the log depends on whether this iMCU row has any output rows. At such small
  // scales it may have none, and its MCUs are still walked.
  const int site = scaledRowsOf(*jpeg, jpeg->imcuRow).empty() ? 10290 : 10254;
  return walkImcuRow(*jpeg, samples, {Coverage::Band, decode, {__func__, site}, pickFromBatch});
}

// The decoder passed in is ignored, since walkOnePass makes its own choice for each row. The
// parameter keeps the signature with which `decodePartial` is called.
RowResult DRUVJ_PartialDecompressOnepass(JpegInfo* jpeg, ComponentRows samples,
                                         DecodeMcuFunc /*decode*/) {
  return walkOnePass(*jpeg, samples, Coverage::Band, {__func__, 9629}, 9685);
}

RowResult DRUVJ_CropDecodeNEncodeSingleiMcu(JpegInfo* jpeg) {
  // No sample rows are given: the batches go to the encoder, so this sink must not be exchanged
  // for one that writes samples.
  return walkImcuRow(*jpeg, nullptr,
                     {Coverage::Band, DRUVJ_DecodeMcu, {__func__, 9263}, encodeBatch});
}

// ---- A region ----

RowResult DRUVJ_RegionDecodeSingleiMcu(JpegInfo* jpeg, ComponentRows samples) {
  return walkRegion(*jpeg, samples, Scale::kFull, {__func__, 8520});
}

// Makes no checks of its own; the scale was settled when the decoder was installed.
RowResult DRUVJ_RegionDecodeSingleiMcu_resize(JpegInfo* jpeg, ComponentRows samples) {
  return jpeg->coef.decodeImcu(jpeg, samples);
}

RowResult DRUVJ_RegionDecodeSingleiMcuResize2to1(JpegInfo* jpeg, ComponentRows samples) {
  return walkRegion(*jpeg, samples, Scale::kHalf, {__func__, 10620});
}

RowResult DRUVJ_RegionDecodeSingleiMcuResize4to1(JpegInfo* jpeg, ComponentRows samples) {
  return walkRegion(*jpeg, samples, Scale::kQuarter, {__func__, 10781});
}

RowResult DRUVJ_RegionDecodeSingleiMcuResize8to1(JpegInfo* jpeg, ComponentRows samples) {
  return walkRegion(*jpeg, samples, Scale::kEighth, {__func__, 10926});
}

RowResult DRUVJ_RegionDecodeSingleiMcuResizeMore16(JpegInfo* jpeg, ComponentRows samples) {
  // The decoder for an eighth keeps enough for every smaller scale too; only the sink differs from
  // the function above.
  return walkRegion(*jpeg, samples, Scale::kEighth, {__func__, 11077}, pickFromBatch);
}

RowResult DRUVJ_RegionDecompressOnepass(JpegInfo* jpeg, ComponentRows samples) {
  return walkOnePass(*jpeg, samples, Coverage::Region, {__func__, 10408}, 10479);
}

// Indexed by scale. Entry 0 is the 2to1 decoder, not the full-size one, and the last three scales
// share an entry. The length follows Scale::kSmallest, so a new scale needs its entry here.
const std::array<DecodeSingleiMcuFunc, Scale::kSmallest + 1> pRegionDecodingResize = {
    DRUVJ_RegionDecodeSingleiMcuResize2to1,   DRUVJ_RegionDecodeSingleiMcuResize2to1,
    DRUVJ_RegionDecodeSingleiMcuResize4to1,   DRUVJ_RegionDecodeSingleiMcuResize8to1,
    DRUVJ_RegionDecodeSingleiMcuResizeMore16, DRUVJ_RegionDecodeSingleiMcuResizeMore16,
    DRUVJ_RegionDecodeSingleiMcuResizeMore16};

// ---- No samples ----

RowResult DRUVJ_RegionDecodeSingleiMcuScan(JpegInfo* jpeg, ComponentRows /*unused*/,
                                           uint32_t scanWord, uint32_t scanMode) {
  // A mode other than 0 needs a scan word. Without one, only mode 0 is left, and that records as
  // it passes over.
  if (jpeg->frame.isProgressive() || (scanMode != 0 && scanWord == 0)) return RowResult::Error;
  // Asked before any bit is read, so a call after the last row ends quietly and leaves the stream
  // alone.
  if (jpeg->imcuRow >= jpeg->frame.imcuRows()) return RowResult::End;

  DecodeMcuFunc pass = scanWord != 0 ? scanLeavingInvalid : passOverAndRecord;
  // The chunk mode overrides the choice made from the scan word.
  if (scanMode == kChunkScanMode) pass = DRUVJ_DecodeMcuDualDecodeDC;
  if (passOverImcuRow(*jpeg, pass)) return leaveImcuRow(*jpeg);

  // A scanner that cannot go on has simply come to its end: its records are as good as ever.
  const bool tolerated = scanMode == kChunkScanMode || failureIsTolerated(*jpeg);
  // Tolerance is asked about first, while the decoder still stands at the row that failed. The row
  // is left on failure too, but its result is dropped, as the failure decides what is returned.
  leaveImcuRow(*jpeg);
  return tolerated ? RowResult::End : RowResult::EntropyError;
}

RowResult DRUVJ_SkipSingleiMcu(JpegInfo* jpeg) {
  if (jpeg->frame.isProgressive()) return RowResult::Error;
  // Skipping also ends once the output is complete, even if iMCU rows remain in the frame.
  if (jpeg->output.complete() || jpeg->imcuRow >= jpeg->frame.imcuRows()) return RowResult::End;
  // A skipped row is delivered like a decoded one, where the scan above merely leaves it.
  if (passOverImcuRow(*jpeg, DRUVJ_SkipMcuDual)) return deliverImcuRow(*jpeg);
  // A tolerated failure looks to the caller like the end of the picture and is not logged.
  if (failureIsTolerated(*jpeg)) return RowResult::End;
  return kJpegLog.fail(RowResult::EntropyError, __func__, 2122);
}

}  // namespace nalvo::jpeg
