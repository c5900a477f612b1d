// The probes' entry points: each reads a job's source from its start and reports into the job.
#include "core/dec_info.h"
#include "core/probe/probe.h"

using namespace nalvo;

namespace {

// Serves callers that hold a DecInfo: it opens the job's source at offset 0, runs a probe and
// spreads the result over the job and the ImageInfo. openAtSignature and beginProbe clear the last
// error before anything else, so a code found afterwards belongs to this call, and a null job or
// source is recorded as NullArgument. parseJpeg is the common course of the JPEG entry points,
// which differ only in the header reader they pass. The job is the source of the reported size, so
// it has to be filled before reportSize runs.
bool openAtStart(ScopedReader& reader, DecInfo* job) {
  if (!job || !job->io) return failWith(ErrorCode::NullArgument, false);
  if (!reader.open(*job->io)) return failWith(ErrorCode::OutOfMemory, false);
  return reader.seek(0);
}

bool openAtSignature(ScopedReader& reader, DecInfo* job) {
  clearError();
  return openAtStart(reader, job) &&
         (reader.fill(kSignatureSize) || failWith(ErrorCode::BadData, false));
}

// A null `info` also gives false, but records no error code. Otherwise `info` is wiped, so nothing
// from an earlier probe survives.
bool beginProbe(DecInfo* job, ImageInfo* info) {
  clearError();
  if (!job || !job->io) return failWith(ErrorCode::NullArgument, false);
  if (info) *info = {};
  return info != nullptr;
}

void reportSize(const DecInfo& job, ImageInfo& info) {
  info.width = job.imageWidth;
  info.height = job.imageHeight;
  info.sourceSize = static_cast<uint32_t>(job.io->size);
}

void summariseHeader(const ImageInfo& info, DecHeader& header) {
  header.progressive = info.progressive;
  header.restartInterval = info.restartInterval;
  header.maxVerticalSampling = info.maxVerticalSampling;
  header.maxHorizontalSampling = info.maxHorizontalSampling;
  header.componentCount = info.componentCount;
}

// `readHeader` is a plain function pointer, so the lambdas passed for it cannot capture; all they
// need arrives in the two arguments.
int parseJpeg(DecInfo* job, ImageInfo* info, int (*readHeader)(DecInfo&, ImageInfo&)) {
  if (!beginProbe(job, info)) return 0;
  if (!readHeader(*job, *info)) return failWith(ErrorCode::BadData, 0);
  // Must precede reportSize, which copies the size back from the job and would otherwise put an
  // old one into `info`.
  job->imageWidth = info->width;
  job->imageHeight = info->height;
  info->valid = 1;
  reportSize(*job, *info);
  summariseHeader(*info, job->header);
  return 1;
}

int storeType(DecInfo& job, ImageType type) {
  job.imageType = static_cast<uint32_t>(type);
  return static_cast<int>(type);
}

}  // namespace

int NALVODRUV_Parser(DecInfo* job, ImageInfo* info) {
  ScopedReader reader;
  if (!beginProbe(job, info) || !openAtStart(reader, job)) return 0;
  const int type = storeType(*job, DRUV_Parse(job, &reader, info));
  reportSize(*job, *info);
  summariseHeader(*info, job->header);
  // The product is taken in 64 bits, since 65536 * 65536 would wrap to 0 in 32 and pass. Beyond
  // the limits the result is 0, yet the job keeps its type and size.
  const bool withinLimits = isAcceptedSide(info->width) && isAcceptedSide(info->height) &&
                            uint64_t{info->width} * info->height <= kMaxImagePixels;
  return withinLimits ? type : 0;
}

int NALVODRUV_GetImageType(DecInfo* job) {
  ScopedReader reader;
  return openAtSignature(reader, job) ? storeType(*job, DRUV_GetImageType(job, &reader)) : 0;
}

int NALVODRUV_JpgParser(DecInfo* job, ImageInfo* info) {
  return parseJpeg(job, info, [](DecInfo& probed, ImageInfo& found) {
    return DRUVJ_GetHInfo(probed.io, &found);
  });
}

int nalvo::probeJpegForDecode(DecInfo& job, ImageInfo& info) {
  return parseJpeg(&job, &info, [](DecInfo& probed, ImageInfo& found) {
    return readJpegHeader(*probed.io, found, &probed);
  });
}

int NALVODRUV_ThumbnailParser(DecInfo* job, ImageInfo* info) {
  return parseJpeg(job, info, [](DecInfo& probed, ImageInfo& found) {
    return DRUVJ_GetThumbInfo(probed.io, &found);
  });
}

int NALVODRUV_SimpleParserGIF(DecInfo* job, ImageInfo* info, int32_t minimumDelay) {
  // Cleared before the source is opened, so a failed opening leaves zeros. Here, unlike in
  // beginProbe, a null `info` is allowed and the GIF is still walked.
  if (info) *info = {};
  ScopedReader reader;
  if (!openAtSignature(reader, job)) return 0;
  const int type = storeType(*job, __DRUV_ParserGIF(job, &reader, info, minimumDelay));
  if (info) reportSize(*job, *info);
  return type;
}

int NALVODRUV_GetJpegOffset(DecInfo* job, uint32_t* offset, uint32_t* length) {
  if (offset) *offset = 0;
  if (length) *length = 0;
  ScopedReader reader;
  openAtSignature(reader, job);  // only for its error code
  return 0;
}
