// The decoder's source, and the steps from its tags to the models that the pipeline works from.
#include "dng/front/decoder.h"

#include "core/atomic.h"

namespace nalvo::dng {
namespace {

// The value of MakerNoteSafety for a note that does not depend on its place in the file.
constexpr uint32_t kMakerNoteIsSafe = 1;

void requireBlock(NalvoDngStream& stream, uint64_t position, uint64_t size) {
  stream.mPosition = position;
  if (size != 0) stream.requireBytes(size);
}

std::vector<uint8_t> readBlock(NalvoDngStream& stream, uint64_t position, uint64_t size) {
  stream.mPosition = position;
  return stream.getBlock(size);
}

}  // namespace

void NalvoDngDecoder::setInputStream(const char* path) {
  stream_ = NalvoDngStream(path != nullptr ? path : "");
}

void NalvoDngDecoder::cancel() { storeRelaxed(cancelFlag_, kCancelled); }

bool NalvoDngDecoder::parse_preview() { return parse_preview(stream_); }

bool NalvoDngDecoder::parseTags() {
  if (!parse()) return false;
  postParse();
  return true;
}

bool NalvoDngDecoder::parseValidDng() { return parseTags() && isValidDng(); }

void NalvoDngDecoder::buildRawModel() {
  parse_negative();
  postParse_negative();
}

void NalvoDngDecoder::parse_negative() {
  const NalvoDngIFD& ifd = *mainIfd();
  ifd.requireUsableRawImage();
  takeTags(shared, ifd);

  NalvoDngOrientation orientation;
  orientation.setTIFF(ifds[0].orientation);
  if (orientation.getTIFF() == ifds[0].orientation &&
      orientation.code() != NalvoDngOrientation::kUnknown) {
    metadata_.setBaseOrientation(orientation);
  }

  NalvoDngStream cursor = stream_;
  if (CheckColorImage(colorPlanes)) profile_.emplace().parse(cursor, shared.cameraProfile);
  // Nothing uses these two, and the first can be a whole raw file. A file that lacks them is
  // truncated all the same.
  requireBlock(cursor, shared.originalRawFileData.position, shared.originalRawFileData.count);
  requireBlock(cursor, shared.privateData.position, shared.privateData.count);

  linearization_.emplace().parse(cursor, ifd);
  if (CheckCFA(ifd.photometric)) mosaic_.emplace().parse(ifd, colorPlanes);
}

void NalvoDngDecoder::postParse_negative() {
  setDefaultOriginalSizes();
  if (shared.makerNote.count != 0 && shared.makerNoteSafety == kMakerNoteIsSafe) {
    metadata_.makerNote = readBlock(stream_, shared.makerNote.position, shared.makerNote.count);
  }
  if (shared.iptc.count != 0) {
    metadata_.iptcBlock = readBlock(stream_, shared.iptc.position, shared.iptc.byteSize());
    metadata_.iptcOffset = shared.iptc.position;
  }
  takeWhiteBalance(shared);
}

double NalvoDngDecoder::getTotalBaselineExposure(const NalvoDngCameraProfile* profile) const {
  return shared.baselineExposure.getReal64() +
         (profile != nullptr ? profile->baselineExposureOffset.getReal64() : 0.0);
}

void NalvoDngDecoder::finalizeRegionHandle() {
  linearization_.reset();
  mosaic_.reset();
  profile_.reset();
  for (NalvoDngOpcodeList& list : opcodeLists_) list.clear();
  for (auto* image : {&stage1_, &stage2_, &stage3_, &render_}) image->reset();
}

}  // namespace nalvo::dng
