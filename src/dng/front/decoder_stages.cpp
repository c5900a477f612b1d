// The decoder's side of the pipeline: it makes each stage's image, runs the stage and its opcode
// list, and frees what the stage has used up.
#include <cmath>
#include <utility>

#include "core/atomic.h"
#include "dng/front/decoder.h"
#include "dng/pipeline/reader/read_image.h"
#include "dng/pipeline/render/render.h"

namespace nalvo::dng {
namespace {

// Where the demosaic has enlarged a direction, the crop and the scale come to count its pixels.
void foldScale(double& rawToFull, NalvoDngUrational& cropOrigin, NalvoDngUrational& cropSize,
               NalvoDngUrational& scale) {
  // A scale of 1 or less means the demosaic kept or reduced this direction, and the crop already
  // counts in the right pixels.
  if (rawToFull <= 1.0) return;
  // Rounds to the nearest whole factor. A scale of 2.0 gives 2, so a crop origin of 8/1 becomes
  // 16/1, a default scale of 1/1 becomes 1/2, and rawToFull drops to 1.0. A scale of 1.3 gives 1
  // and changes nothing.
  const double factor = std::floor(rawToFull + 0.5);
  rawToFull /= factor;
  for (uint32_t* term : {&cropOrigin.numerator, &cropSize.numerator, &scale.denominator}) {
    *term = saturate<uint32_t>(*term * factor);
  }
}

}  // namespace

std::unique_ptr<NalvoDngImage> NalvoDngDecoder::makeDngImage(const NalvoDngRect& area,
                                                             uint32_t planes, PixelType pixelType,
                                                             std::shared_ptr<SamplePool> pool) {
  return std::make_unique<NalvoDngImage>(area, planes, pixelType, std::move(pool));
}

// ---- Opcodes ----

std::unique_ptr<NalvoDngOpcode> NalvoDngDecoder::makeDngOpcode(OpcodeId id,
                                                               NalvoDngStream& stream) {
  // The namespace has to be spelled out: the bare name would find this member first, and it would
  // call itself.
  return dng::makeDngOpcode(id, stream);
}

void NalvoDngDecoder::parseOpcodeLists() {
  for (size_t i = 0; i < opcodeLists_.size(); ++i) {
    const FieldLocation& stored = mainIfd()->opcodeLists[i];
    // A count of 0 means the file has no such list; the list is then left as it is and there is
    // nothing to parse.
    if (stored.count != 0) opcodeLists_[i].parse(stream_, stored.count, stored.position);
  }
}

void NalvoDngDecoder::applyOpcodeList(NalvoDngOpcodeList& list, NalvoDngImage& image) {
  list.doApply(context_, image);
}

void NalvoDngDecoder::applyAndClearOpcodeList(Stage stage, NalvoDngImage& image) {
  // Stages count from 1 and the lists from 0, so the list for stage 2 is at index 1.
  NalvoDngOpcodeList& list = opcodeLists_[static_cast<size_t>(stage) - 1];
  applyOpcodeList(list, image);
  // The list is used up once it has been applied, so its opcodes cannot run on an image twice.
  list.clear();
}

// ---- Stage 1: as stored ----

std::unique_ptr<NalvoDngImage> NalvoDngDecoder::readIfdImage(const NalvoDngIFD& ifd,
                                                             uint32_t planes,
                                                             const StageContext& context) {
  auto image = makeDngImage(ifd.getImageArea(), planes, ifd.getPixelType());
  readImage(ifd, stream_, *image, context);
  return image;
}

void NalvoDngDecoder::readStage1Image() {
  const NalvoDngIFD& ifd = *mainIfd();
  // Lossless JPEG is not decoded. Callers know that refusal as a cancelled decode.
  if (ifd.compression == Compression::Jpeg && !ifd.isBaselineJPEG()) {
    cancel();
    // The caller looks at its own record, so the refusal is written there as well as in the
    // decoder's flag.
    if (request_ != nullptr) storeRelaxed(request_->cancel, kCancelled);
    return;
  }
  stage1_ = readIfdImage(ifd, ifd.samplesPerPixel, context_);
  parseOpcodeLists();
}

void NalvoDngDecoder::readTransparencyMask() {
  // A file without a mask directory leaves mask_ unset. One plane is asked for, whatever the
  // directory says.
  if (const NalvoDngIFD* ifd = maskIfd()) mask_ = readIfdImage(*ifd, 1, context_);
}

// ---- Stage 2: linear ----

void NalvoDngDecoder::needLinearizationInfo() {
  // Information that is already there is kept; only an empty slot is filled.
  if (!linearization_) linearization_.emplace();
}

bool NalvoDngDecoder::buildStage2Image() {
  // The raw opcodes work on stored values, so they run before linearization_ looks at the image
  // and before any sample is rescaled.
  applyAndClearOpcodeList(Stage::Raw, *stage1_);
  needLinearizationInfo();
  linearization_->postParse(*stage1_);
  if (isCancelled()) return false;
  doBuildStage2();
  if (isCancelled()) return false;

  // Freed only after the cancel check and after the linear image is complete, as makeStage2Image
  // and doLinearize both read from it.
  stage1_.reset();
  linearization_.reset();
  applyAndClearOpcodeList(Stage::Linear, *stage2_);
  return true;
}

void NalvoDngDecoder::doBuildStage2() {
  stage2_ = linearization_->makeStage2Image(*stage1_);
  linearization_->doLinearize(context_, *stage1_, *stage2_);
}

// ---- Stage 3: one plane a colour ----

bool NalvoDngDecoder::buildStage3Image(int32_t sourcePlane) {
  if (mosaic_) mosaic_->postParse(*stage2_, *this);
  if (isCancelled()) return false;
  doBuildStage3(sourcePlane);
  if (isCancelled()) return false;

  // Where there was no mosaic, the image has already moved to stage3_ and this does nothing.
  // Otherwise it must wait until doBuildStage3 has measured the scale against stage 2.
  stage2_.reset();
  mosaic_.reset();
  // Done before the opcodes of this stage, so that crop and scale already count the enlarged
  // image's pixels when they run.
  foldScale(rawToFullScale_.h, defaultCropOrigin.h, defaultCropSize.h, defaultScale.h);
  foldScale(rawToFullScale_.v, defaultCropOrigin.v, defaultCropSize.v, defaultScale.v);
  applyAndClearOpcodeList(Stage::Demosaiced, *stage3_);
  return true;
}

void NalvoDngDecoder::doBuildStage3(int32_t sourcePlane) {
  // Without a colour filter array the planes are complete, and the linear image passes on without
  // a copy. rawToFullScale_ is not touched on this path.
  if (!mosaic_ || !mosaic_->isColorFilterArray()) {
    stage3_ = std::move(stage2_);
    return;
  }
  // A negative plane asks for a merge of all planes. buildStage3Image is called with 0 by
  // developStage1, which takes the plain path.
  if (sourcePlane < 0 && stage2_->planes() > 1) {
    doMergeStage3();
  } else {
    doInterpolateStage3(sourcePlane);
  }
  // Output size over input size for each direction: 3000 rows interpolated to 6000 give 2.0, which
  // foldScale then moves into the crop.
  rawToFullScale_ = {.v = static_cast<double>(stage3_->height()) / stage2_->height(),
                     .h = static_cast<double>(stage3_->width()) / stage2_->width()};
}

// The first plane is the most sensitive, and stands for them all.
void NalvoDngDecoder::doMergeStage3() {
  doInterpolateStage3(0);
  // The exposure is in stops, so the gain doubles with each: 1 gives 2.0 and -1 gives 0.5. The
  // render receives it later as stage3Gain_.
  stage3Gain_ = std::exp2(baselineExposure.getReal64());
}

void NalvoDngDecoder::doInterpolateStage3(int32_t sourcePlane) {
  // Only a preview request sets a long side here; without a request the size is 0, and
  // getDownScale must then answer kNoDownScale, as the reduced size below is read from request_.
  const uint32_t preferredSize = request_ != nullptr ? request_->previewLongSide : 0;
  const NalvoDngPoint downScale =
      mosaic_->getDownScale(/*minimumSize=*/0, preferredSize, /*cropFactor=*/1.0);
  const NalvoDngPoint size = downScale == kNoDownScale
                                 ? mosaic_->getDstSize(downScale)
                                 : NalvoDngPoint{saturate<int32_t>(request_->previewHeight),
                                                 saturate<int32_t>(request_->previewWidth)};
  stage3_ = makeDngImage({0, 0, size.v, size.h}, mosaic_->colorPlanes, stage2_->pixelType(),
                         stage2_->pool());
  // Only an interpolation at full scale sets this, because restoreRawGrid brings the render back
  // to the raw grid by it; a reduced image already has the size that was asked for.
  if (downScale == kNoDownScale) pixelsPerCell_ = mosaic_->getFullScale();
  // A negative plane wraps to a huge number, -1 to 4294967295, fails the comparison below and so
  // falls back to plane 0.
  const auto plane = static_cast<uint32_t>(sourcePlane);
  mosaic_->interpolate(context_, *stage2_, *stage3_, downScale,
                       plane < stage2_->planes() ? plane : 0);
}

// ---- The render: 8-bit sRGB ----

bool NalvoDngDecoder::rendering() {
  if (isCancelled()) return false;
  const NalvoDngCameraProfile* profile = profile_ ? &*profile_ : nullptr;
  NalvoDngRender render(*this, profile, getTotalBaselineExposure(profile), stage3Gain_);
  // Held in a local until the cancel check has passed, so render_ never receives the image of a
  // cancelled render.
  auto image = render.doRender(context_, *stage3_);
  if (isCancelled()) return false;
  render_ = std::move(image);
  stage3_.reset();
  return true;
}

}  // namespace nalvo::dng
