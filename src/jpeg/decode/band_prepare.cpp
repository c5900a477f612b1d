// Preparing a band-by-band decode: its decoder, those of its mid-points, and the scans of a
// progressive image, a few at a time.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/probe/probe.h"
#include "jpeg/decode/band_decoder.h"
#include "jpeg/decode/child_job.h"
#include "jpeg/decode/mid_point.h"
#include "jpeg/decode/progressive_scans.h"
#include "jpeg/entropy/row_loops.h"
#include "jpeg/entropy/scan_info.h"
#include "jpeg/setup/thumbnail.h"

namespace nalvo::jpeg {
namespace {

// Opens the decoder that a band-by-band decode keeps in job.jpeg.bandDecoder and brings it to the
// point where rows can be asked for. NALVODRUV_InitJPEGIter opens it over the embedded thumbnail
// or the main image. NALVODRUV_PrepareJPEGIter opens the main image when the slot has no live
// decoder, adds the mid-point decoders, and then searches for scans; the caller repeats it with
// the same size for as long as it returns More. What the search has reached stays in the decoder
// between those calls.
constexpr uint32_t kLargestBandSampling = 3;

// With this bit the two thumbnail bits never read NALVO_OPTION_THUMBNAIL.
constexpr uint32_t kOptionMainImage = 0x1;

bool initFailure(const char* reason) {
  return kJpegLog.failPrinting(false, "NALVODRUV_DecodeJPEG : %s", reason);
}

// A region, or thumbnail bytes that reach the end of the source, rules the thumbnail out, and
// openBandDecoder goes on to the main image.
bool hasJpegThumbnail(const DecInfo& job, const EmbeddedThumb& thumbnail) {
  return thumbnail.found && thumbnail.dataOffset != 0 &&
         thumbnail.dataOffset + thumbnail.length < job.io->size && !job.region.enabled &&
         (thumbnail.compression == kThumbnailJpeg ||
          thumbnail.compression == kThumbnailResourceJpeg);
}

bool openThumbnail(DecInfo& job, StreamReader& reader, const FileHeader& header, void* buffer,
                   Size size) {
  if (!reader.seek(header.thumbnail.dataOffset)) return false;
  const int32_t sampleSize = job.sampleSize;
  job.mode = static_cast<int32_t>(DecMode::Thumbnail);
  // With a sample size the thumbnail stands in for the reduced main image: a width of 4000 at
  // sample size 8 is reported as 500, and the job's sample size becomes 1 so that the reduction is
  // not applied a second time. Without one the thumbnail reports its own size.
  job.imageWidth = sampleSize > 0 ? header.width / sampleSize : header.thumbnail.width;
  job.imageHeight = sampleSize > 0 ? header.height / sampleSize : header.thumbnail.height;
  job.sampleSize = sampleSize > 0 ? 1 : 0;
  if (!DRUVJ_JPEGDecIterInit(&job, &reader, buffer, size.width, size.height)) {
    // openMainImage runs next on the same job and needs the caller's sample size again.
    job.sampleSize = sampleSize;
    return false;
  }
  // Its data ends with its bytes, also when its end marker is missing and the main image follows.
  decoderIn(job.jpeg.bandDecoder)->decoder->progressive.dataEnd =
      header.thumbnail.dataOffset + header.thumbnail.length;
  return true;
}

bool openMainImage(DecInfo& job, StreamReader& reader, void* buffer, Size size) {
  if (!reader.seek(job.header.jpegStart)) return initFailure("seek Fail");
  job.mode = static_cast<int32_t>(DecMode::Normal);
  // Clears the sizes that a failed thumbnail attempt may have left.
  job.imageWidth = job.imageHeight = 0;
  const uint32_t options = job.options;
  // The option is set for the opening alone; the caller's options come back whether or not it
  // succeeds.
  job.options |= NALVO_OPTION_BANDS;
  const bool opened = DRUVJ_JPEGDecIterInit(&job, &reader, buffer, size.width, size.height);
  job.options = options;
  return opened || initFailure("decode Fail");
}

bool openBandDecoder(DecInfo& job, void* buffer, Size size) {
  if (size.width == 0 || size.height == 0) return initFailure("Invalid Size");
  // Begun before the EXIF and the header are searched, which may take the whole source, so that a
  // cancel that comes meanwhile stops them, and the decoder opened after.
  const JobCall call(job);
  if (!applyExifRotation(job)) return false;
  auto reader = tryMake<ScopedReader>();
  if (!reader || !reader->open(*job.io)) {
    return failWith(ErrorCode::OutOfMemory, initFailure("malloc Fail"));
  }

  bool opened = false;
  if ((job.options & NALVO_OPTION_THUMBNAIL_MASK) == NALVO_OPTION_THUMBNAIL) {
    FileHeader header;
    if (!reader->seek(job.header.jpegStart)) return initFailure("seek Fail");
    // An unreadable header ends the call, while a thumbnail that is unsuitable or will not open
    // leads to the main image.
    if (parseFileHeader(*reader, header, &job) != Status::Ok) return false;
    opened = hasJpegThumbnail(job, header.thumbnail) &&
             openThumbnail(job, *reader, header, buffer, size);
  }
  if (!opened && !openMainImage(job, *reader, buffer, size)) return false;
  // The decoder was opened over this reader and goes on reading from it in later calls. Moving the
  // owning pointer leaves the reader at its address and ties its life to the decoder's.
  decoderIn(job.jpeg.bandDecoder)->decoder.reader = std::move(reader);
  return true;
}

// The first even output row that is made only of image rows from `sourceRow` on.
uint32_t firstOutputRowFrom(const OutputPlan& plan, uint32_t sourceRow) {
  // Each division rounds up, so that no row above the mid-point is needed. At a scale of 1/8,
  // source row 1024 is scaled row 128; with a crop from 20 that is 200 rows high and placed at
  // 150, it is row 108 of the crop, then output row 81, and 82 once made even. A mid-point above
  // the crop gives 0.
  const uint32_t scaledRow = ceilDiv(sourceRow * plan.scale.numerator, 1U << plan.scale.index);
  const uint64_t rowInCrop = scaledRow - std::min(scaledRow, plan.crop.top);
  const uint64_t row = ceilDiv(rowInCrop * plan.placed.height, plan.crop.height());
  return static_cast<uint32_t>(std::min<uint64_t>(roundUp<uint64_t>(row, 2), plan.placed.height));
}

// A mid-point decoder is a child job whose region is everything below the mid-point.
std::unique_ptr<BandDecoder> openAtMidPoint(DecInfo& job, const BandDecoder& top,
                                            const MidPoint& point) {
  const OutputPlan& plan = top.decoder->output.plan;
  const uint32_t sourceRow = point.imcuRow * top.decoder->frame.mcuHeight();
  const uint32_t firstRow = firstOutputRowFrom(plan, sourceRow);
  DecInfoPtr child =
      makeChild(job, makeRegion(0, firstRow, plan.placed.width, plan.placed.height - firstRow),
                static_cast<uint32_t>(job.sampleSize));
  if (child) child->options |= NALVO_OPTION_BANDS;
  Decoder decoder = openDecoder(std::move(child), top.size);
  auto band = decoder ? tryMake<BandDecoder>(std::move(decoder), top.size) : nullptr;
  if (!band) return nullptr;
  band->sourceRow = sourceRow;
  band->nextRow = band->firstRow = firstRow;
  // The child counts its rows from its own top, so its end moves down by firstRow to be in rows of
  // the whole output.
  band->endRow += firstRow;

  // Should a resampler reach above the mid-point after all, the decoder skips there from the top.
  JpegInfo& jpeg = *band->decoder;
  const bool startsInTime = firstNeededImcuRow(jpeg) >= point.imcuRow;
  // A failed resumeAt gives null, which fails the whole preparation. A decoder that has to start
  // from the top is kept.
  return !startsInTime || resumeAt(jpeg, point) ? std::move(band) : nullptr;
}

bool isEmptyRecord(const MidPoint* point) {
  constexpr MidPoint kEmpty = {};
  return !point || std::memcmp(point, &kEmpty, sizeof kEmpty) == 0;
}

bool openMidPointDecoders(DecInfo& job, const BandDecoder& top) {
  const JpegInfo& jpeg = *top.decoder;
  // When this is false the loaded records are still checked against the image, but no decoder is
  // opened for them and the one from the top does all the work.
  const bool resumable = !jpeg.frame.isProgressive() && !needsSecondDecoder(jpeg) &&
                         !job.region.enabled && hasShareableSource(job);
  const std::span points = midPointSlots(job);
  for (size_t i = 0; i < points.size(); ++i) {
    if (jpeg.frame.isProgressive() || isEmptyRecord(points[i])) continue;
    // A record of another image is an error and not skipped, since resuming from it would decode
    // from the wrong state.
    if (!belongsTo(*points[i], jpeg)) return false;
    if (resumable &&
        !install(job, job.jpeg.midPointDecoders[i], openAtMidPoint(job, top, *points[i]))) {
      return kJpegLog.failPrinting(false, "DRUVJ_StartDecompression : DRUVJ_InitUpsampler fail");
    }
  }
  return true;
}

// Finding a scan means passing over its data, so the caller of a large file gets more turns.
bool yieldsAfter(uint32_t scans, int64_t sourceBytes) {
  // After the last count in a list the search no longer pauses, so the remaining scans are found
  // in one call. A file of exactly 10 MB gets the middle list.
  constexpr int64_t kMegabyte = 1 << 20;
  const auto isOneOf = [scans](std::initializer_list<uint32_t> counts) {
    return std::find(counts.begin(), counts.end(), scans) != counts.end();
  };
  if (sourceBytes > 10 * kMegabyte) return isOneOf({1, 2, 3, 5, 7, 10});
  return sourceBytes > 4 * kMegabyte ? isOneOf({1, 2, 3, 10}) : isOneOf({1, 4});
}

BandResult findSomeScans(BandDecoder& band) {
  if (band.scansFound) return BandResult::Done;
  JpegInfo& jpeg = *band.decoder;
  ScanSearch state = ScanSearch::More;
  if (!replaysScans(jpeg)) {
    state = prepareScans(jpeg);
  } else if (!jpeg.progressive.rows.blocks) {
    // Allocating takes a turn of its own: the first call returns More before it has looked for a
    // scan, and the next one finds the rows in place and begins recording.
    return allocateCoefficientRows(jpeg) ? BandResult::More : BandResult::Failed;
  }
  while (state == ScanSearch::More) {
    state = recordScan(jpeg);
    if (state == ScanSearch::More && yieldsAfter(jpeg.progressive.scanCount, jpeg.job->io->size)) {
      return BandResult::More;
    }
  }
  // Remembered so that further calls return Done at once and do not search again.
  band.scansFound = state == ScanSearch::Done;
  return band.scansFound ? BandResult::Done : BandResult::Failed;
}

BandResult prepare(DecInfo& job, Size size) {
  // What a finished decode left in the slot has no rows to give.
  const BandDecoder* earlier = decoderIn(job.jpeg.bandDecoder);
  if (!earlier || !earlier->decoder) {
    job.options |= kOptionMainImage;
    // The decoder from the top comes first, because the mid-point decoders take their output plan,
    // frame and size from it.
    if (!NALVODRUV_InitJPEGIter(&job, nullptr, size.width, size.height) ||
        !openMidPointDecoders(job, *decoderIn(job.jpeg.bandDecoder))) {
      return BandResult::Failed;
    }
  }
  BandDecoder& band = *decoderIn(job.jpeg.bandDecoder);
  const Frame& frame = band.decoder->frame;
  // The output plan was made for the prepared size, so a later call cannot change it.
  if (size != band.size || std::max(frame.maxH, frame.maxV) > kLargestBandSampling) {
    return BandResult::Failed;
  }
  return findSomeScans(band);
}

}  // namespace

Status DRUVJ_DecodeImageIterInit(DecInfo* job, StreamReader* reader, OutputTarget* target) {
  if (!job || !reader || !target) return Status::Error;
  const Size size = {target->width, target->height};
  Decoder decoder;
  decoder.jpeg.reset(DRUVJ_Initialize(job, reader, target));
  // The JpegInfo is already owned by `decoder` here, so a failure on the way to install frees it.
  if (!decoder || !attachSecondDecoder(*decoder, size)) return Status::Error;
  auto band = tryMake<BandDecoder>(std::move(decoder), size);
  return install(*job, job->jpeg.bandDecoder, std::move(band)) ? Status::Ok : Status::Error;
}

int DRUVJ_JPEGDecIterInit(DecInfo* job, StreamReader* reader, void* buffer, uint32_t width,
                          uint32_t height) {
  OutputTarget target = makeTarget(buffer, {width, height});
  if (DRUVJ_DecodeImageIterInit(job, reader, &target) == Status::Ok) return 1;
  return kJpegLog.failPrinting(0, "DRUVJ_DecodeFrame : DRUVJ_DecodeImage fail");
}

int DRUVJ_JPEGDecIterInitProg(JpegInfo* jpeg) {
  if (!jpeg) return 0;
  DecInfo& job = *jpeg->job;
  BandDecoder* band = decoderIn(job.jpeg.bandDecoder);
  const bool isBandDecoder = band && band->decoder.jpeg.get() == jpeg;
  // A band decoder whose scans were found by earlier prepare calls is not searched again.
  if ((isBandDecoder && band->scansFound) || prepareScans(*jpeg) == ScanSearch::Done) {
    if (isBandDecoder) band->scansFound = true;
    return static_cast<int>(Status::Ok);
  }
  // The JpegInfo is gone after a failure, and the caller must not use it again. One that belongs
  // to the slot is freed through the slot, which would otherwise keep a pointer to freed memory.
  if (isBandDecoder) {
    abandon(job, job.jpeg.bandDecoder);
  } else {
    DRUVJ_DeleteDecoderInfo(jpeg);
  }
  return 0;
}

}  // namespace nalvo::jpeg

using namespace nalvo::jpeg;

int NALVODRUV_InitJPEGIter(DecInfo* job, void* buffer, uint32_t width, uint32_t height) {
  nalvo::clearError();
  return job && job->io && openBandDecoder(*job, buffer, {width, height});
}

int NALVODRUV_PrepareJPEGIter(DecInfo* job, uint32_t width, uint32_t height) {
  if (!job) return NALVO_BAND_FAILED;
  const BandResult result = prepare(*job, {width, height});
  // A failure at any stage, a changed size included, goes through the job's release hook if there
  // is one. The caller then has to start again.
  if (result == BandResult::Failed && job->jpeg.releaseBandDecoders) {
    job->jpeg.releaseBandDecoders(job);
  }
  return static_cast<int>(result);
}
