// Opening decoders, and the second decoder of a split image.
#include "jpeg/decode/decoder.h"

#include "core/exif/exif.h"
#include "core/log.h"
#include "jpeg/decode/child_job.h"
#include "jpeg/reconstruct/output_step.h"
#include "nalvo/exif.h"

namespace nalvo::jpeg {
namespace {

// Owns the child job, reader and decoder of the other scan as one attachment of the first decoder.
// The plain pointer in JpegInfo::second is valid only while this lives.
struct SecondDecoder : DecoderAttachment {
  explicit SecondDecoder(Decoder opened) : decoder(std::move(opened)) {}
  Decoder decoder;
};

// One bit for each component of the frame that the scan holds.
uint32_t componentMask(const Scan& scan) {
  uint32_t mask = 0;
  // A scan that holds the components with index 1 and 2 gives 2 | 4 = 6.
  for (uint32_t i = 0; i < scan.componentCount; ++i) mask |= 1U << scan.components[i].index;
  return mask;
}

// Entries beyond componentCount are compared too, so both frames must hold equal values in the
// unused ones.
bool hasSameLayout(const Frame& a, const Frame& b) {
  for (uint32_t i = 0; i < kMaxComponents; ++i) {
    if (a.components[i].h != b.components[i].h || a.components[i].v != b.components[i].v) {
      return false;
    }
  }
  return a.kind == b.kind && a.width == b.width && a.height == b.height &&
         a.componentCount == b.componentCount;
}

// The second writes into the rows of the first, so the two must agree on their shape.
bool complementEachOther(const JpegInfo& first, const JpegInfo& second) {
  // With three components the full mask is 7. A luma scan (1) and a chroma scan (6) give 1 ^ 6 = 7
  // and match. A component in both scans cancels out, as in 1 ^ 7 = 6, and the pair is refused.
  const uint32_t everyComponent = (1U << first.frame.componentCount) - 1;
  return hasSameLayout(first.frame, second.frame) &&
         first.output.plan.scale == second.output.plan.scale &&
         (componentMask(first.scan) ^ componentMask(second.scan)) == everyComponent;
}

bool hasEmptyRegion(const DecInfo& job) {
  return job.region.enabled && (job.region.width == 0 || job.region.height == 0);
}

// Returns nullptr_t so that a caller can return the result as an empty smart pointer of any type.
// Without a function name nothing is logged.
std::nullptr_t failToRead(const char* function, int site) {
  if (function) kJpegLog.site(function, site);
  return nullptr;
}

}  // namespace

std::unique_ptr<ScopedReader> openReader(DecInfo& job, const ReaderSites& sites) {
  auto reader = tryMake<ScopedReader>();
  if (!reader || !reader->open(*job.io)) {
    setError(ErrorCode::OutOfMemory);
    return failToRead(sites.function, sites.noWindow);
  }
  if (!reader->seek(job.header.jpegStart)) return failToRead(sites.function, sites.noSeek);
  return reader;
}

// The target carries the size but no buffer. If the reader cannot be opened the setup is not
// tried, and the result tests false.
Decoder openDecoder(DecInfo& job, Size size) {
  Decoder decoder;
  decoder.reader = openReader(job);
  OutputTarget target = makeTarget(nullptr, size);
  if (decoder.reader) decoder.jpeg.reset(DRUVJ_Initialize(&job, decoder.reader.get(), &target));
  return decoder;
}

Decoder openDecoder(DecInfoPtr child, Size size) {
  if (!child) return {};
  Decoder decoder = openDecoder(*child, size);
  // Moving the pointer leaves the job at its address, so what the decoder refers to stays valid.
  decoder.childJob = std::move(child);
  return decoder;
}

bool attachSecondDecoder(JpegInfo& jpeg, Size size) {
  DecInfo& job = *jpeg.job;
  if (!needsSecondDecoder(jpeg) || hasEmptyRegion(job)) return true;
  // The child below reads the whole image through its own handle, so an image split over two scans
  // fails here for a region or a source that cannot be shared.
  if (job.region.enabled || !hasShareableSource(job)) return false;

  DecInfoPtr child = makeChild(job, {}, static_cast<uint32_t>(job.sampleSize));
  if (!child) return false;
  child->mode = job.mode;
  // Set before openDecoder, which passes the child on to the setup.
  child->jpeg.secondDecoder = 1;
  auto second = tryMake<SecondDecoder>(openDecoder(std::move(child), size));
  if (!second || !second->decoder || !complementEachOther(jpeg, *second->decoder)) return false;
  // Taken before the move in the next line, which leaves `second` empty.
  jpeg.second = second->decoder.jpeg.get();
  jpeg.attachment = std::move(second);
  return true;
}

bool canDeliver(const JpegInfo& jpeg) {
  const DecInfo& job = *jpeg.job;
  if (hasEmptyRegion(job)) return true;
  return !jpeg.output.plan.area.empty() && (job.jpeg.cropEncoder || writesColorType(jpeg));
}

void keepDecoder(DecInfo& job, JpegInfoPtr jpeg) {
  // Releases the former kept decoder, and so must come before the new one is stored in the same
  // field. The job then owns the new one through a plain pointer, with the function that releases
  // it beside it.
  DRUVJ_DestroyJpegInfo(&job);
  jpeg->job = &job;
  job.jpeg.keptDecoder = jpeg.release();
  job.jpeg.releaseKeptDecoder = DRUVJ_DestroyJpegInfo;
}

void keepTables(DecInfo& job, JpegInfoPtr jpeg) {
  // The reader belongs to the caller and the output rows to its buffer, so neither may be
  // reachable from a decoder that outlives the call. The plain pointer to the second decoder goes
  // before the attachment that owns it.
  jpeg->reader = nullptr;
  jpeg->second = nullptr;
  jpeg->attachment.reset();
  jpeg->entropy.cursor = {};
  jpeg->entropy.window = {};
  jpeg->coef = {};
  jpeg->progressive.rows = {};
  jpeg->output = {};
  keepDecoder(job, std::move(jpeg));
}

bool applyExifRotation(DecInfo& job) {
  if (!hasOption(job, NALVO_OPTION_EXIF_ROTATE)) return true;
  const ExifInfoPtr exif = readExifForDecode(job);
  if (exif) job.options |= static_cast<uint32_t>(rotationForOrientation(exif->orientation));
  // Missing EXIF is no failure: the image is decoded without an added turn. Null counts as false
  // only when the job was cancelled.
  return exif || !cancelRequested(job);
}

}  // namespace nalvo::jpeg
