// The decoder's whole, region and preview decodes, which all end in the same pipeline.
#include <algorithm>

#include "core/atomic.h"
#include "core/memory.h"
#include "dng/base/errors.h"
#include "dng/front/decoder.h"
#include "dng/front/raw_grid.h"
#include "dng/front/request_fields.h"
#include "dng/pipeline/noise/noise_reduction.h"

namespace nalvo::dng {
namespace {

// Takes a DNG from its bytes to 8-bit RGBA pixels, for a whole image, a region or a preview. A
// JPEG preview is read straight from its directory; the other decodes parse, put a stage 1 image
// in place and call developStage1, which leaves its result in render_ for drawing on the caller's
// canvas. A region decode on a handle cuts stage 1 out of the borrowed raw image instead of
// reading it. The steps share the request through request_ and context_, so setRequest comes
// before them, and the region is planned before the raw model is built.
RgbaCanvas canvasOf(uint8_t* pixels, const decInfo& request) {
  return {pixels, request.width, request.height};
}

// On the way in, width and height are the room for the region; deliver later overwrites them with
// the planned size. A region exactly as large as the room fits.
bool hasRegionThatFits(const decInfo& request) {
  const NalvoDngRect region = regionOf(request);
  return !region.isEmpty() && region.width() <= request.width && region.height() <= request.height;
}

// The sums are formed in double and then saturated, so a side near the limits is pinned rather
// than wrapped. {10, 20, 110, 220} moved 5 down and 8 across gives {15, 28, 115, 228}.
NalvoDngRect moved(const NalvoDngRect& area, double down, double across) {
  return {saturate<int32_t>(area.top + down), saturate<int32_t>(area.left + across),
          saturate<int32_t>(area.bottom + down), saturate<int32_t>(area.right + across)};
}

// The bytes can change between the opening of a handle and a region decode, which parses them
// anew: a buffer given again, or a file written in place.
bool isImageOf(const NalvoDngIFD& ifd, const NalvoDngImage& image) {
  return image.bounds() == ifd.getImageArea() && image.planes() == ifd.samplesPerPixel &&
         image.pixelType() == ifd.getPixelType();
}

bool isGrayOrColor8(const NalvoDngIFD& ifd) {
  return ifd.getPixelType() == PixelType::Uint8 && ifd.samplesPerPixel != 2;
}

}  // namespace

// ---- Whole images ----

bool NalvoDngDecoder::decode() {
  if (!parseValidDng()) return false;
  buildRawModel();
  readStage1Image();
  return developStage1();
}

bool NalvoDngDecoder::decode(decInfo& request) {
  setRequest(&request);
  if (!parseValidDng() || !prepareDecode(request)) return false;
  readStage1Image();
  // When readStage1Image refuses the compression, stage1_ stays empty and the decode counts as
  // cancelled; developStage1 then stops before it touches the image.
  if (stage1_) getRegionStage1Image(*stage1_);
  return developStage1();
}

bool NalvoDngDecoder::decode(uint8_t* pixels, decInfo& request) {
  canvasOf(pixels, request).clear();
  return decodeOverZeros(pixels, request);
}

bool NalvoDngDecoder::decodeOverZeros(uint8_t* pixels, decInfo& request) {
  if (hasRegion(request) && !hasRegionThatFits(request)) return false;
  return decode(request) && deliver(pixels, request);
}

bool NalvoDngDecoder::decode(uint8_t* pixels, uint32_t width, uint32_t height) {
  if (!decode() || uint64_t{width} * height > uint64_t{render_->width()} * render_->height()) {
    return false;
  }
  convertRGB2RGBA(pixels, width, height, render_->at<uint8_t>(0, 0), width, height);
  return true;
}

// ---- Regions ----

void NalvoDngDecoder::borrowFrom(const NalvoDngDecoder& handle) {
  storeRelaxed(cancelFlag_, loadRelaxed(handle.cancelFlag_));
  // A plain pointer that owns nothing: the handle has to outlive the region decode. If the handle
  // has no cached image, decode_for_RD fails on the null.
  borrowedRaw_ = handle.cachedRaw_.get();
}

bool NalvoDngDecoder::decode_for_RD(decInfo& request) {
  setRequest(&request);
  if (!hasRegion(request) || borrowedRaw_ == nullptr || !parseValidDng() ||
      !isImageOf(*mainIfd(), *borrowedRaw_)) {
    return false;
  }
  // setRDArea takes the crop from the request, so the directory's own crop goes in first, over
  // whatever the caller left there.
  storeCrop(request, defaultCropOf(*mainIfd()));
  if (!prepareDecode(request)) return false;
  // readStage1Image parses the lists in the other decodes, but a borrowed raw image skips that
  // step.
  parseOpcodeLists();
  getRegionStage1Image(*borrowedRaw_);
  return developStage1();
}

// The canvas is cleared ahead of the checks, so a refused or cancelled region still hands back
// zeros.
bool NalvoDngDecoder::decode_for_RD(uint8_t* pixels, decInfo& request) {
  canvasOf(pixels, request).clear();
  return !isCancelled() && hasRegionThatFits(request) && decode_for_RD(request) &&
         deliver(pixels, request);
}

// ---- Previews ----

std::unique_ptr<NalvoDngImage> NalvoDngDecoder::decodePreviewImage(uint32_t width,
                                                                   uint32_t height) {
  if (!parseValidDng()) return nullptr;
  buildRawModel();
  const NalvoDngIFD* preview = previewIfd();
  if (preview == nullptr) return nullptr;
  // A JPEG preview goes out as stored, which is why it must be 8-bit and not two planes. For any
  // other compression the main image is developed at the preview's size.
  if (preview->isJpegCompressed()) {
    return isGrayOrColor8(*preview) ? readIfdImage(*preview, preview->samplesPerPixel) : nullptr;
  }

  decInfo request{};
  request.previewLongSide = std::max(width, height);
  request.previewWidth = width;
  request.previewHeight = height;
  // The request lives on this stack frame, and request_ and context_ would keep pointing at it
  // after the return or an exception.
  const ScopeExit forgetRequest([this] { setRequest(nullptr); });
  return decodePreview(request) ? std::move(render_) : nullptr;
}

bool NalvoDngDecoder::decodePreviewImage(uint8_t* pixels, uint32_t width, uint32_t height) {
  const std::unique_ptr<NalvoDngImage> image = decodePreviewImage(width, height);
  if (!image) return false;
  const RgbaCanvas canvas{pixels, width, height};
  canvas.clear();
  canvas.draw(rowsOf(*image, image->bounds()));
  return true;
}

bool NalvoDngDecoder::decodePreview(decInfo& request) {
  setRequest(&request);
  readStage1Image();
  return developStage1();
}

std::unique_ptr<NalvoDngImage> NalvoDngDecoder::readPreviewImage() {
  const NalvoDngIFD* preview = firstIfdOfType(SubFileType::Preview);
  return preview != nullptr ? readIfdImage(*preview, preview->samplesPerPixel) : nullptr;
}

// ---- Steps ----

void NalvoDngDecoder::setRequest(decInfo* request) {
  request_ = request;
  // context_ holds the address of the flag inside the record, so the record must stay alive for as
  // long as it is set.
  context_.requestCancel = request != nullptr ? &request->cancel : nullptr;
}

// The request's levels and region go into the main directory, and the raw model is drawn from that.
bool NalvoDngDecoder::prepareDecode(decInfo& request) {
  useUserBlackWhiteLevel(request);
  if (!setRDArea(request)) return false;
  buildRawModel();
  return true;
}

void NalvoDngDecoder::useUserBlackWhiteLevel(const decInfo& request) {
  if (request.UseInfo != 1 || request.FileBlackLevelRepeatRows == 0 ||
      request.FileBlackLevelRepeatCols == 0) {
    return;
  }
  const PatternSize repeat{request.UserBlackLevelRepeatRows, request.UserBlackLevelRepeatCols};
  if (!repeat.isValid()) throwBadFormat("NalvoDngDecoder::useUserBlackWhiteLevel");
  NalvoDngIFD& ifd = *mainIfd();
  ifd.blackLevelRepeat = repeat;
  copyLevels(ifd.blackLevel, request.userBlackLevel);
  copyLevels(ifd.whiteLevel, request.userWhiteLevel);
}

bool NalvoDngDecoder::setRDArea(decInfo& request) {
  const NalvoDngRect region = regionOf(request);
  if (region.isEmpty()) return true;
  NalvoDngIFD& ifd = *mainIfd();
  ifd.requireUsableRawImage();

  const Crop crop = cropOf(request);
  // The request gets its region back moved by the crop's origin, while planRegion is given it
  // unmoved: a top of 10 with a crop y of 8 comes back as 18.
  storeRegion(request, moved(region, crop.y, crop.x));
  region_ = planRegion(ifd, crop, region);
  if (!region_) return false;

  context_.readArea = region_->readArea;
  // Saved before the directory's active area is overwritten below, because getRegionStage1Image
  // needs the old origin for its cut.
  context_.activeArea = ifd.activeArea;
  context_.rawBounds = ifd.getImageArea();
  // The cut image starts at the read area's corner, so the later stages need the same area moved
  // to the origin: {100, 200, 400, 600} becomes {0, 0, 300, 400}.
  ifd.activeArea = moved(region_->readArea, -region_->readArea.top, -region_->readArea.left);
  return true;
}

void NalvoDngDecoder::getRegionStage1Image(const NalvoDngImage& raw) {
  if (!region_) return;
  // The read area counts from the active area's corner. With that corner at top 16, left 32, a
  // read area of {100, 200, 400, 600} is cut from {116, 232, 416, 632} of the raw image.
  const NalvoDngRect& active = context_.activeArea;
  stage1_ =
      std::make_unique<NalvoDngImage>(raw.cut(moved(region_->readArea, active.top, active.left)));
}

bool NalvoDngDecoder::developStage1() {
  if (isCancelled()) return false;
  // The mask does not show in the output, and a handle's region must not cost a whole image.
  if (borrowedRaw_ == nullptr) readTransparencyMask();
  if (isCancelled() || !buildStage2Image() || !buildStage3Image(0) || !rendering()) return false;
  restoreRawGrid();
  return finalizeImageByRD();
}

// Callers are told every size, crop and region in raw pixels, also those of a staggered mosaic.
void NalvoDngDecoder::restoreRawGrid() {
  if (pixelsPerCell_ != NalvoDngPoint{1, 1}) *render_ = reduceToRawGrid(*render_, pixelsPerCell_);
}

bool NalvoDngDecoder::finalizeImageByRD() {
  if (!region_) return true;
  region_->visible = region_->visible & render_->bounds();
  return !region_->visible.isEmpty();
}

// From the rendered image to the caller's pixels, which are 0.
bool NalvoDngDecoder::deliver(uint8_t* pixels, decInfo& request) {
  if (region_) {
    // The canvas below is laid out by these two, so the planned size has to be in the request
    // before it is made.
    request.width = region_->width;
    request.height = region_->height;
  }
  const RgbaCanvas canvas = canvasOf(pixels, request);
  if (region_) {
    canvas.draw(rowsOf(*render_, region_->visible), region_->outputRow, region_->outputCol);
  } else if (!drawCrop(canvas, defaultCropOf(*mainIfd()))) {
    return false;
  }
  render_.reset();

  // A cancelled decode gives zeros, except that a noise reduction which has run, or stopped for
  // the cancel, leaves the picture as it stands.
  bool kept = false;
  // This runs on an exception as well, so a filter that throws also leaves zeros.
  const ScopeExit withdrawPixels([&] {
    if (!kept) canvas.clear();
  });
  if (request.count_nr >= 1) {
    NalvoDngNoiseReduction(request.count_nr)
        .doNoiseReductionBiLateralFilter(context_, pixels, pixels, canvas.width, canvas.height);
    kept = true;
  }
  // A cancel during the noise reduction still makes the call fail, even though the pixels are
  // kept.
  const bool delivered = !isCancelled();
  kept = kept || delivered;
  return delivered;
}

bool NalvoDngDecoder::drawCrop(const RgbaCanvas& canvas, Crop crop) const {
  // A side of 0 reaches to the edge.
  if (crop.width == 0) crop.width = INT32_MAX;
  if (crop.height == 0) crop.height = INT32_MAX;
  crop = crop.clampedTo(render_->width(), render_->height());
  if (crop.width == 0 || crop.height == 0) return false;

  const PixelRows rows =
      rowsOf(*render_, {crop.y, crop.x, crop.y + crop.height, crop.x + crop.width});
  const auto centred = [](uint32_t side, uint32_t room) {
    // Half of the spare room goes before the picture: 300 columns in a canvas of 500 start at 100.
    // A picture larger than the canvas starts at 0, since the min keeps the unsigned difference
    // from wrapping.
    return (room - std::min(side, room)) / 2;
  };
  canvas.draw(rows, centred(rows.height, canvas.height), centred(rows.width, canvas.width));
  return true;
}

}  // namespace nalvo::dng
