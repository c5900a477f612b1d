// One controller under all the row loops: refill the sample rows when they are used up, then take
// one step of output.
#include "jpeg/entropy/row_loops.h"

#include "core/log.h"
#include "jpeg/entropy/imcu_decoders.h"
#include "jpeg/entropy/progressive_replay.h"
#include "jpeg/reconstruct/output_step.h"

namespace nalvo::jpeg {
namespace {

// Drives decoding one step at a time. Each sequential or progressive loop names its decoder and
// log sites in a Loop and passes it to step or stepThroughImcuRow. These share jpeg.output.rows:
// while it is drained, fillRows calls the decoder, and otherwise the output stage uses up what is
// there. readImcuRow surrounds every decoder call with the job's check and the error report. The
// scan loops produce no samples and call it directly, once per iMCU row.
struct Loop {
  const char* name;
  int cancelSite;
  int errorSite;
  DecodeSingleiMcuFunc decode;
};

bool isFailure(RowResult result) {
  return result == RowResult::EntropyError || result == RowResult::Error;
}

// Asks the job whether to go on, and then calls `read`.
template <typename Read>
RowResult readImcuRow(JpegInfo& jpeg, const Loop& loop, Read read) {
  // Asked before anything is read, so a cancelled job stops between iMCU rows. Without a checkFn
  // the loop runs on.
  if (jpeg.checkFn && !jpeg.checkFn(jpeg.job, jpeg.output.rowsWritten)) {
    return kJpegLog.fail(RowResult::Error, loop.name, loop.cancelSite);
  }
  const RowResult result = read();
  // Both kinds of failure become RowResult::Error, which is why the callers test for that value
  // alone.
  return isFailure(result) ? kJpegLog.fail(RowResult::Error, loop.name, loop.errorSite) : result;
}

// Below 1/8 it can take several iMCU rows to get one row of samples.
RowResult fillRows(JpegInfo& jpeg, const Loop& loop) {
  // This start value lets the loop begin. It is also the result when rows are still waiting and
  // nothing is decoded.
  RowResult result = RowResult::RowDone;
  while (result == RowResult::RowDone && jpeg.output.rows.drained()) {
    result = readImcuRow(jpeg, loop, [&] {
      const ComponentRows samples = jpeg.output.rows.lists();
      const RowResult first = loop.decode(&jpeg, samples);
      // The second decoder, if there is one, gets the same sample lists. When both succeed, the
      // first one's result decides whether the loop goes on.
      if (isFailure(first) || !jpeg.second) return first;
      const RowResult second = loop.decode(jpeg.second, samples);
      return isFailure(second) ? second : first;
    });
  }
  return result;
}

// The decoder's result is passed on only if the step also used its rows up.
template <auto kOutput = DRUVJ_SetupUpsample>
RowResult step(JpegInfo& jpeg, SampleRows out, uint32_t* rowCounter, uint32_t rowsAvailable,
               const Loop& loop) {
  const MainController& rows = jpeg.output.rows;
  RowResult result = RowResult::Pending;
  if (rows.drained()) {
    result = fillRows(jpeg, loop);
    // Rows that are still drained mean that the decoder stopped without samples, for example with
    // RowResult::End, so there is nothing to output.
    if (result == RowResult::Error || rows.drained()) return result;
  }
  kOutput(&jpeg, out, rowCounter, rowsAvailable);
  // If eight sample rows are output one a step, all eight steps give Pending: the first leaves
  // rows over, and the last did no decoding. If one step uses up all that it decoded, the caller
  // sees the decoder's result.
  return rows.drained() ? result : RowResult::Pending;
}

RowResult skipImcuRow(JpegInfo* jpeg, ComponentRows /*samples*/) {
  return DRUVJ_SkipSingleiMcu(jpeg);
}

RowResult stepThroughImcuRow(JpegInfo& jpeg, SampleRows out, uint32_t* rowCounter,
                             uint32_t rowsAvailable, bool skip, Loop loop) {
  // The loop is taken by value so that its decoder can be replaced here.
  if (skip) loop.decode = skipImcuRow;
  const RowResult result = fillRows(jpeg, loop);
  if (result == RowResult::Error) return result;

  OutputState& output = jpeg.output;
  // Written on every call, so a skipped row does not affect the next one.
  output.skipOutput = skip;
  while (!output.rows.drained() && rowsAvailable > 0) {
    *rowCounter = 0;
    DRUVJ_SetupUpsample(&jpeg, out, rowCounter, rowsAvailable);
    // The output stage adds to the counter, so it is zeroed before each round. Two rounds of 2
    // rows then move scaledRow by 4; without the reset they would add 2 and then 4.
    output.scaledRow += *rowCounter;
  }
  *rowCounter = 0;
  return result;
}

RowResult encodeCropRow(JpegInfo* jpeg, ComponentRows /*samples*/) {
  return DRUVJ_CropDecodeNEncodeSingleiMcu(jpeg);
}

// Snapshots take precedence over a band, and the plain reduced decoder is what remains.
DecodeSingleiMcuFunc reducedDecoderOf(const JpegInfo& jpeg) {
  if (jpeg.startsFromSnapshots()) return DRUVJ_RegionDecodeSingleiMcu_resize;
  return decodesBand(jpeg) ? DRUVJ_PartialDecodeSingleiMcu_resize : DRUVJ_DecodeSingleiMcu_resize;
}

}  // namespace

RowResult DRUVJ_ProcessData(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                            uint32_t rowsAvailable) {
  return step(*jpeg, out, rowCounter, rowsAvailable,
              {__func__, 7491, 7510, DRUVJ_DecodeSingleiMcu});
}

RowResult DRUVJ_ProcessData_resize(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                   uint32_t rowsAvailable) {
  return step(*jpeg, out, rowCounter, rowsAvailable,
              {__func__, 7639, 7712, reducedDecoderOf(*jpeg)});
}

RowResult DRUVJ_ProcessDataRegion(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                  uint32_t rowsAvailable) {
  // The decoder is read from the coefficient state at each step, so it must be set before the
  // first.
  return step(*jpeg, out, rowCounter, rowsAvailable, {__func__, 7171, 7193, jpeg->coef.decodeImcu});
}

RowResult DRUVJ_ProcessDataPartial(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                   uint32_t rowsAvailable) {
  // With a crop encoder the row goes to encodeCropRow, which does not touch the sample lists.
  const DecodeSingleiMcuFunc decode =
      jpeg->job->jpeg.cropEncoder ? encodeCropRow : DRUVJ_PartialDecodeSingleiMcu;
  return step(*jpeg, out, rowCounter, rowsAvailable, {__func__, 7314, 7361, decode});
}

RowResult DRUVJ_ProcessDataSkipRow(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                   uint32_t rowsAvailable) {
  // Rows are still decoded here, at full or reduced scale; only the output stage differs.
  const bool reduced = jpeg->output.plan.scale.index != Scale::kFull;
  const DecodeSingleiMcuFunc decode =
      reduced ? DRUVJ_DecodeSingleiMcu_resize : DRUVJ_DecodeSingleiMcu;
  return step<DRUVJ_SkipRowUpsample>(*jpeg, out, rowCounter, rowsAvailable,
                                     {__func__, 7806, 7819, decode});
}

RowResult DRUVJ_ProcessMCU(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                           uint32_t rowsAvailable, int32_t skip) {
  return stepThroughImcuRow(*jpeg, out, rowCounter, rowsAvailable, skip != 0,
                            {__func__, 2166, 2181, DRUVJ_DecodeSingleiMcu});
}

RowResult DRUVJ_ProcessDataMCU_resize(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                      uint32_t rowsAvailable, int32_t skip) {
  return stepThroughImcuRow(*jpeg, out, rowCounter, rowsAvailable, skip != 0,
                            {__func__, 2295, 2309, DRUVJ_DecodeSingleiMcu_resize});
}

RowResult DRUVJ_ProcessDataScan(JpegInfo* jpeg, uint32_t* rowCounter, uint32_t scanWord,
                                uint32_t scanMode) {
  // The loop has no decoder because readImcuRow uses only its name and sites, and the lambda does
  // the reading.
  const RowResult result = readImcuRow(*jpeg, {__func__, 430, 442, nullptr}, [&] {
    return DRUVJ_RegionDecodeSingleiMcuScan(jpeg, nullptr, scanWord, scanMode);
  });
  // Only a finished row is counted. At the end or on failure *rowCounter keeps the caller's value,
  // so the result must be checked first.
  if (result == RowResult::RowDone) {
    ++jpeg->output.rowsWritten;  // for the progress report
    *rowCounter = 1;
  }
  return result;
}

RowResult DRUVJ_ProgProcessData(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                uint32_t rowsAvailable) {
  return step(*jpeg, out, rowCounter, rowsAvailable,
              {__func__, 7943, 7993, DRUVJ_ProgDecodeSingleiMcu});
}

RowResult DRUVJ_ProgProcessData_resize(JpegInfo* jpeg, SampleRows out, uint32_t* rowCounter,
                                       uint32_t rowsAvailable) {
  return step(*jpeg, out, rowCounter, rowsAvailable,
              {__func__, 8111, 8154, DRUVJ_ProgDecodeSingleiMcu});
}

// Leaves the row counter alone, so a caller can follow progress only by the result.
RowResult DRUVJ_ProgProcessDataScan(JpegInfo* jpeg, SampleRows /*out*/, uint32_t* /*rowCounter*/,
                                    uint32_t /*rowsAvailable*/) {
  return readImcuRow(*jpeg, {__func__, 7900, 7913, nullptr},
                     [&] { return DRUVJ_ProgDecodeSingleiMcuScan(jpeg); });
}

void startAtImcuRow(JpegInfo& jpeg, uint32_t imcuRow) {
  jpeg.imcuRow = imcuRow;
  jpeg.output.scaledRow = scaledRowsOf(jpeg, imcuRow).begin;
  // Leftover samples belong to the old position. Dropping them leaves the rows drained, which
  // makes the next step decode.
  jpeg.output.rows.discard();
}

}  // namespace nalvo::jpeg
