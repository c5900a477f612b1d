// Two calls, header and pixels, through which an image framework drives the decoder. They put up
// with more damage than the other entry points.
#include "core/log.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/progressive_scans.h"
#include "jpeg/decode/row_runner.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jpeg {
namespace {

// Decodes an image in two calls that share a decoder parked in the job. The first reads the
// header, stores the image and output sizes in the job and leaves the decoder there together with
// its reader. The second takes both out, plans the output, prepares the scans and runs the rows
// into the caller's buffer. The parked decoder serves one decode, so each needs a header call
// before it. Some failures in the rows still count as success.
constexpr const char* kInitializeName = "NALVODRUV_SkiaInitializeJPEG";
constexpr const char* kDecodeName = "NALVODRUV_SkiaDecodeJPEG";

// Keeps the reader alive between the two calls.
struct WaitingReader : DecoderAttachment {
  std::unique_ptr<ScopedReader> reader;
};

// Rounds up, so that a partial last block still gets a pixel: 1001 at sample size 4 gives 251.
Size outputSizeOf(const Frame& frame, uint32_t sampleSize) {
  return {ceilDiv(frame.width, sampleSize), ceilDiv(frame.height, sampleSize)};
}

bool readHeader(DecInfo& job, uint32_t sampleSize) {
  DRUVJ_DestroyJpegInfo(&job);
  auto waiting = tryMake<WaitingReader>();
  if (!waiting) return failWith(ErrorCode::OutOfMemory, kJpegLog.fail(false, kInitializeName, 661));
  waiting->reader = openReader(job, {kInitializeName, 661, 671});
  if (!waiting->reader) return false;
  JpegInfoPtr jpeg(DRUVJ_PreInitialize(&job, waiting->reader.get()));
  if (!jpeg) return failWith(ErrorCode::Initialization, kJpegLog.fail(false, kInitializeName, 671));

  const Size size = outputSizeOf(jpeg->frame, sampleSize);
  job.imageWidth = jpeg->frame.width;
  job.imageHeight = jpeg->frame.height;
  // A frame side of 0 would give 0 here, and the job is never told less than 1.
  job.outputWidth = std::max(size.width, 1U);
  job.outputHeight = std::max(size.height, 1U);
  // The decoder now owns the reader it was set up with. Only ownership moves; the reader stays at
  // its address, so pointers to it remain good.
  jpeg->attachment = std::move(waiting);
  keepDecoder(job, std::move(jpeg));
  return true;
}

// Empty unless the first call left one. Only such a kept decoder still has a reader.
Decoder takeWaitingDecoder(DecInfo& job) {
  Decoder decoder;
  JpegInfo* kept = keptDecoderOf(job);
  if (!kept || !kept->reader || kept->job != &job) return decoder;
  // Cleared before the local decoder takes over, so that the job and the local never both own it.
  job.jpeg.keptDecoder = nullptr;
  decoder.jpeg.reset(kept);
  // The cast relies on the reader test above, since the attachment's type is not checked here.
  decoder.reader = std::move(static_cast<WaitingReader&>(*kept->attachment).reader);
  return decoder;
}

bool findScans(JpegInfo& jpeg) {
  switch (prepareScans(jpeg)) {
    case ScanSearch::Done:
      return true;
    case ScanSearch::MissingTables:
      return jpeg.output.plan.scale.index == Scale::kEighth;  // the file may end in its DC scan
    case ScanSearch::NoMemory:
      return kJpegLog.fail(false, kDecodeName, 950);
    case ScanSearch::SetupFailed:
      return failWith(ErrorCode::Initialization, kJpegLog.fail(false, kDecodeName, 1073));
    default:
      return false;
  }
}

// Asked only after an error that was no cancel. A sequential image passes once half the window's
// bottom row is reached, such as row 300 of 600. A progressive one passes only at 1/8 scale.
bool toleratesFailure(const JpegInfo& jpeg) {
  const OutputState& output = jpeg.output;
  if (!jpeg.frame.isProgressive()) return output.scaledRow >= output.plan.window.bottom / 2;
  if (output.plan.scale.index == Scale::kEighth) return true;
  setError(ErrorCode::Initialization);
  return kJpegLog.fail(false, kDecodeName, output.plan.scale.index == Scale::kFull ? 1114 : 1092);
}

bool decodeRows(JpegInfo& jpeg, void* buffer, uint32_t sampleSize) {
  constexpr uint32_t kSmallestCoarsenedSide = 1024;
  DecInfo& job = *jpeg.job;
  // The shorter side decides, so 4000x1000 is switched to the normal mode too. This has to precede
  // DRUVJ_PostInitialize, which is given the job.
  if (std::min(jpeg.frame.width, jpeg.frame.height) < kSmallestCoarsenedSide) {
    job.mode = static_cast<int32_t>(DecMode::Normal);
  }
  const Size size = outputSizeOf(jpeg.frame, sampleSize);
  OutputTarget target = makeTarget(buffer, size);
  if (!DRUVJ_PostInitialize(&job, &target, &jpeg) || !canDeliver(jpeg) ||
      !attachSecondDecoder(jpeg, size) || !findScans(jpeg)) {
    return false;
  }
  // runRows reports a cancel as an error as well. Without the cancel test, a picture stopped
  // halfway could pass as tolerable damage.
  return runRows(jpeg, rowLoopFor(jpeg)) != RowResult::Error ||
         (!cancelRequested(job) && toleratesFailure(jpeg));
}

}  // namespace
}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

int NALVODRUV_SkiaInitializeJPEG(DecInfo* job, uint32_t sampleSize) {
  if (!job || !job->io || sampleSize == 0) return 0;
  nalvo::clearError();
  return readHeader(*job, sampleSize);
}

int NALVODRUV_SkiaDecodeJPEG(DecInfo* job, void* buffer, uint32_t sampleSize) {
  if (!job || !buffer) return 0;
  // The local owns the decoder from here, so it is used up whatever follows, even when the sample
  // size is 0.
  const Decoder decoder = takeWaitingDecoder(*job);
  if (!decoder) return 0;
  if (sampleSize != 0 && decodeRows(*decoder, buffer, sampleSize)) return 1;
  return nalvo::cancelRequested(*job) ? NALVO_CANCELLED : 0;
}
