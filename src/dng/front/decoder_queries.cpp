// The decoder's answers about sizes and metadata.
#include "dng/base/errors.h"
#include "dng/front/decoder.h"
#include "dng/front/exif_fields.h"
#include "dng/front/request_fields.h"
#include "dng/front/value_export.h"

namespace nalvo::dng {
namespace {

// Answers questions about size, crop, EXIF and XMP by parsing the directories and copying values
// out to the caller's records, mostly without decoding pixels. The exception is the query that
// opens a handle for region decodes: it also reads the main image as stored and keeps it in
// cachedRaw_, from where later region decoders borrow it. The full forms insist on a valid DNG and
// build the raw model before they export, while the lighter ones accept less and fill in less.
void exportSizeAndCrop(CPNalvoDngMetadata& record, const NalvoDngIFD& ifd) {
  record.mImageWidth = ifd.imageWidth;
  record.mImageHeight = ifd.imageLength;
  storeCrop(record, defaultCropOf(ifd));
}

}  // namespace

void NalvoDngDecoder::describeMainImage(decInfo& request) {
  const NalvoDngIFD& ifd = *mainIfd();
  request.width = ifd.imageWidth;
  request.height = ifd.imageLength;
  // The crop is clamped to the image here, so the request never carries one that reaches past the
  // sizes above; exportSizeAndCrop stores it unclamped.
  storeCrop(request, defaultCropOf(ifd).clampedTo(ifd.imageWidth, ifd.imageLength));

  request.SamplesPerPixel = ifd.samplesPerPixel;
  request.FileBlackLevelRepeatRows = ifd.blackLevelRepeat.rows;
  request.FileBlackLevelRepeatCols = ifd.blackLevelRepeat.cols;
  copyLevels(request.fileBlackLevel, ifd.blackLevel);
  copyLevels(request.fileWhiteLevel, ifd.whiteLevel);
}

bool NalvoDngDecoder::parseSize(decInfo& request) {
  if (!parseValidDng()) return false;
  buildRawModel();
  describeMainImage(request);
  return true;
}

bool NalvoDngDecoder::parseSize(ImageSize& size) {
  size = {};
  // Asks for less than the other form: the tags must parse and a main directory must exist, but
  // parseValidDng is not called. On failure the size stays zero.
  if (!parseTags() || mainIfd() == nullptr) return false;
  buildRawModel();
  size = {mainIfd()->imageWidth, mainIfd()->imageLength};
  return true;
}

bool NalvoDngDecoder::parseSize_for_RD(decInfo& request) {
  if (!parseSize(request)) return false;
  exportText(request.make, exif.make);
  // Stored samples only, with no linearization or demosaic: each region decode cuts its part from
  // this image and develops that alone.
  cachedRaw_ = readIfdImage(*mainIfd(), mainIfd()->samplesPerPixel);
  cachedRaw_->startPool();
  return true;
}

// Answers only with false or an exception: the first warp found in a list that is not empty
// throws.
bool NalvoDngDecoder::haveWarpOpcode() {
  for (const FieldLocation& list : mainIfd()->opcodeLists) {
    if (list.count != 0 && NalvoDngOpcodeList::haveWarpOpcode(stream_, list.count, list.position)) {
      Throw_dng_error(DngErrorCode::WarpInRegionDecode);
    }
  }
  return false;
}

ImageSize NalvoDngDecoder::parsePreviewSize() {
  if (!parseValidDng()) return {};
  buildRawModel();
  const NalvoDngIFD* preview = previewIfd();
  return preview != nullptr ? ImageSize{preview->imageWidth, preview->imageLength} : ImageSize{};
}

bool NalvoDngDecoder::parseMetadata(CPNalvoDngMetadata& record, CPNalvoDngExif& first,
                                    CPNalvoDngExif& second) {
  if (!parseValidDng()) return false;
  buildRawModel();
  exportSizeAndCrop(record, *mainIfd());
  convertMetadataClass2Struct(record, metadata_);
  convertExifClass2Struct(first, metadata_.exif);
  // The second record gets the original EXIF where the metadata holds one, and otherwise the
  // file's own.
  convertExifClass2Struct(second, metadata_.originalExif ? *metadata_.originalExif : exif);
  return true;
}

bool NalvoDngDecoder::parseMetadata_FAST(CPNalvoDngMetadata& record, CPNalvoDngExif& /*first*/,
                                         CPNalvoDngExif& second) {
  if (!parse() || !shared.isValidDNG() || !hasTiffMagic()) return false;
  // Unlike a decode, this form makes do with any directory that does not say what it holds.
  const std::optional<size_t> main = findMainImage();
  const NalvoDngIFD* found = main ? &ifds[*main] : firstIfdOfType(SubFileType::Main);
  if (found == nullptr) return false;

  // postParse works on a copy, so the parsed directory stays as it was read.
  NalvoDngIFD image = *found;
  image.postParse();
  exportSizeAndCrop(record, image);
  exportText(second.mMake, exif.make);
  return true;
}

bool NalvoDngDecoder::parseExifInfo(CPNalvoDngExif& record) {
  if (!parseTags() || mainIfd() == nullptr) return false;
  buildRawModel();
  convertExifClass2Struct(record, exif);
  return true;
}

bool NalvoDngDecoder::parseXMPInfo(int64_t& offset, int32_t& size, CPNalvoDngExif& record) {
  if (!parseTags()) return false;
  const FieldLocation& xmp = shared.xmp;
  // The size goes out as an int32_t, hence the upper limit, and the block must lie wholly inside
  // the stream. If either test fails, offset and size are 0 and the record is not touched.
  const bool found =
      xmp.count != 0 && xmp.count <= INT32_MAX && stream_.contains(xmp.position, xmp.count);
  offset = found ? static_cast<int64_t>(xmp.position) : 0;
  size = found ? static_cast<int32_t>(xmp.count) : 0;
  if (found) convertExifClass2Struct(record, exif);
  return found;
}

}  // namespace nalvo::dng
