// From the request and the frame to the output plan.
#include "jpeg/setup/plan_output.h"

#include <algorithm>
#include <bit>

#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/reconstruct/sampling.h"

namespace nalvo::jpeg {
namespace {

constexpr Scale kThreeEighths{Scale::kEighth, 3};

// Outputs this small always take the nearest sample.
constexpr uint32_t kLargestIconSide = 99;

bool fitsInside(Size inner, Size outer) {
  return inner.width <= outer.width && inner.height <= outer.height;
}

// value x numerator / denominator, held to 32 bits.
uint32_t scaleDown(uint32_t value, uint32_t numerator, uint32_t denominator) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{value} * numerator / denominator, UINT32_MAX));
}

uint32_t scaleUp(uint32_t value, uint32_t numerator, uint32_t denominator) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(ceilDiv(uint64_t{value} * numerator, denominator), UINT32_MAX));
}

// Halves round up.
uint32_t roundedQuotient(uint64_t dividend, uint64_t divisor) {
  return static_cast<uint32_t>((2 * dividend + divisor) / (2 * divisor));
}

bool isWritable(ColorSpace space, ColorType type) {
  switch (type) {
    case ColorType::Rgb565:
    case ColorType::Rgba8888:
    case ColorType::Bgra8888:
    case ColorType::I420:
    case ColorType::Nv21:
    case ColorType::Nv12:
      return true;
    case ColorType::YuvH2V1:
    case ColorType::Yuyv:
      return space != ColorSpace::Cmyk && space != ColorSpace::Ycck;
    case ColorType::Argb8888:
    case ColorType::YuvH1V2:
    case ColorType::Yuv444:
      return space == ColorSpace::YCbCr;
    // Only the gray and RGB writers know this twin of RGB565.
    case ColorType::Rgb565Alias:
      return space == ColorSpace::Gray || space == ColorSpace::Rgb;
    case ColorType::Gray:
      return space == ColorSpace::Gray;
    default:
      return false;
  }
}

// Only pixels of 2 and 4 bytes are ever turned.
Rotation rotationFor(const OutputRequest& request) {
  const ColorType type = request.colorType;
  return isYuv(type) || type == ColorType::Gray ? Rotation::None : request.rotation;
}

// The target as the unrotated picture sees it, with its zero sides filled in.
Size uprightTarget(const OutputRequest& request, Rotation rotation, Size image) {
  const Size target = request.target.turned(rotation);
  const auto side = [&](uint32_t asked, uint32_t ofImage) {
    if (asked != 0) return asked;
    return std::max(1U, roundedQuotient(ofImage, std::max(1U, request.sampleSize)));
  };
  return {side(target.width, image.width), side(target.height, image.height)};
}

// The size that the fit starts from, and keeps when the target has room for the image.
Size naturalSize(const OutputRequest& request, Size target, Size image) {
  if (request.mode != DecMode::Thumbnail) return image;
  const Size wanted = request.thumbnail;
  if (request.sampleSize == 0 || wanted.width == 0 || wanted.height == 0) {
    return {std::min(target.width, image.width), std::min(target.height, image.height)};
  }
  return fitsInside(wanted, target) ? wanted : target;
}

Size fittedSize(const OutputRequest& request, Size target, Size image) {
  if (request.fit == Fit::Stretch) return target;
  Size size = naturalSize(request, target, image);
  if (fitsInside(image, target)) return size;

  const bool sameAspect = target.height == scaleDown(target.width, image.height, image.width) ||
                          target.width == scaleDown(target.height, image.width, image.height);
  if (sameAspect && fitsInside(target, image)) return target;

  if (target.width < image.width) {
    size = {target.width, scaleUp(target.width, image.height, image.width)};
  }
  const bool covers = request.fit == Fit::Crop;
  if (covers ? size.height < target.height : size.height > target.height) {
    size = {scaleUp(target.height, image.width, image.height), target.height};
  }
  return covers && !fitsInside(size, image) ? image : size;
}

// One side of the output, and of the image.
struct Side {
  uint32_t wanted, available;
};

// The strongest reduction whose rounded side still holds the pixels wanted.
uint32_t indexFor(Side side) {
  uint32_t index = Scale::kSmallest;
  while (index > Scale::kFull && side.wanted > roundedQuotient(side.available, 1U << index)) {
    --index;
  }
  return index;
}

// The strongest reduction that leaves enough pixels on the less reduced axis.
uint32_t sufficientIndex(Size output, Size image, uint32_t sampleSize) {
  if (fitsInside(image, output)) return Scale::kFull;  // a side of 1 would round up to its half
  const bool heightDecides =
      uint64_t{output.width} * image.height < uint64_t{output.height} * image.width;
  const Side width{output.width, image.width};
  const Side height{output.height, image.height};
  const Side deciding = heightDecides ? height : width;
  const Side other = heightDecides ? width : height;
  if (deciding.wanted > 1) return indexFor(deciding);

  // A side of one pixel holds at every reduction, rounded up from as little as half a scaled pixel,
  // so the other side decides how far the picture may shrink.
  if (other.wanted > 1) return indexFor(other);
  // When that is one pixel too, the blocks that are picked for it must lie in the picture, unless
  // the sample size asks for that reduction all the same.
  const uint32_t filled = std::bit_width(other.available) - 1;
  const uint32_t asked = sampleSize == 0 ? 0 : std::bit_width(sampleSize) - 1;
  return std::min(indexFor(other), std::max({uint32_t{Scale::kEighth}, filled, asked}));
}

Scale coarsened(uint32_t index, DecMode mode) {
  switch (mode) {
    case DecMode::Coarser:
      return index == Scale::kHalf ? kThreeEighths : Scale{index + 1};
    case DecMode::ThreeEighths:
      return index == Scale::kFull ? kThreeEighths : Scale{index + 1};
    case DecMode::OneEighth:
      return {Scale::kEighth};
    default:
      return {index};
  }
}

Scale chooseScale(const OutputRequest& request, const Frame& frame, Size output) {
  Scale scale = coarsened(sufficientIndex(output, {frame.width, frame.height}, request.sampleSize),
                          request.mode);
  if (frame.isProgressive() && scale.isThreeEighths()) return {Scale::kHalf};
  // Only the plain sequential decoders of up to three components pick blocks.
  const bool everyBlock =
      frame.isProgressive() || frame.componentCount == kMaxComponents || request.fromRegionMap;
  scale.index = std::min(scale.index, everyBlock ? Scale::kEighth : Scale::kSmallest);
  return scale;
}

// A side that is one too long loses its last sample, which is cheaper and sharper than resampling.
uint32_t scaledSide(uint32_t image, Scale scale, uint32_t output) {
  const uint32_t side = roundedQuotient(uint64_t{image} * scale.numerator, 1U << scale.index);
  return side > 0 && side - 1 == output ? output : std::max(side, 1U);
}

bool takesOnePass(const OutputRequest& request, const Frame& frame, Scale scale) {
  if (scale.index == Scale::kFull || scale.isThreeEighths() || scale.picksBlocks()) return false;
  if (frame.componentCount < 2 || frame.maxH > 2 || frame.maxV > 2) return false;
  if (request.bandByBand) return false;
  if (frame.isProgressive()) return !frame.isWholeMcus() && frame.firstScanComponents != 1;
  if (frame.firstScanIsPartial()) return false;
  if (scale.index != Scale::kEighth) return true;
  return !request.largeSource && (!frame.isWholeMcus() || frame.componentCount == kMaxComponents);
}

// Whatever of the output overhangs the target is cut off evenly on both sides.
void cropToTarget(OutputPlan& plan, Size target) {
  plan.placed = {std::min(plan.output.width, target.width),
                 std::min(plan.output.height, target.height)};
  const uint32_t width = scaleUp(plan.placed.width, plan.scaled.width, plan.output.width);
  const uint32_t height = scaleUp(plan.placed.height, plan.scaled.height, plan.output.height);
  const uint32_t left = (plan.scaled.width - width) / 2;
  const uint32_t top = (plan.scaled.height - height) / 2;
  plan.crop = {left, top, left + width, top + height};
}

Resampling chooseResampling(const OutputRequest& request, const Frame& frame,
                            const OutputPlan& plan) {
  if (plan.output == plan.scaled) return Resampling::None;
  if (frame.colorSpace != ColorSpace::YCbCr) return Resampling::FourPoint;
  if (plan.enlarges()) {
    return request.mode >= DecMode::Coarser ? Resampling::Nearest : Resampling::FourPoint;
  }
  if (request.region.enabled) {
    return request.fromRegionMap ? Resampling::Stepped : Resampling::FourPoint;
  }
  return favoursSpeed(request.mode, plan) ? Resampling::Nearest : Resampling::FourPoint;
}

Rect areaOf(const DecRegion& region, Size placed) {
  if (!region.enabled) return {0, 0, placed.width, placed.height};
  if (region.x >= placed.width || region.y >= placed.height) return {};
  const Rect area{region.x, region.y, region.x + std::min(region.width, placed.width - region.x),
                  region.y + std::min(region.height, placed.height - region.y)};
  return area.empty() ? Rect{} : area;
}

Rect windowOf(const OutputPlan& plan, bool isRegion) {
  const Rect& crop = plan.crop;
  const Rect& area = plan.area;
  if (!isRegion) return crop;
  if (area.empty()) return {};
  Rect window{crop.left + columnsOf(plan).first(area.left), crop.top + rowsOf(plan).first(area.top),
              crop.left + columnsOf(plan).second(area.right - 1) + 1,
              crop.top + rowsOf(plan).second(area.bottom - 1) + 1};
  if (plan.resampling == Resampling::Nearest) {
    // Halved chroma is picked on a grid of its own, which may reach past the luma's.
    window.left = crop.left;
    window.right = crop.right;
  }
  return window;
}

Rect inImagePixels(const Rect& window, Scale scale, Size image) {
  const uint32_t denominator = 1U << scale.index;
  return {scaleDown(window.left, denominator, scale.numerator),
          scaleDown(window.top, denominator, scale.numerator),
          std::min(scaleUp(window.right, denominator, scale.numerator), image.width),
          std::min(scaleUp(window.bottom, denominator, scale.numerator), image.height)};
}

}  // namespace

bool favoursSpeed(DecMode mode, const OutputPlan& plan) {
  const auto isMild = [](uint64_t output, uint64_t scaled) { return 12 * output >= 7 * scaled; };
  return fitsInside(plan.output, {kLargestIconSide, kLargestIconSide}) ||
         mode >= DecMode::Coarser ||
         (mode == DecMode::CompareQuality && isMild(plan.output.width, plan.scaled.width) &&
          isMild(plan.output.height, plan.scaled.height));
}

OutputPlan planOutput(const OutputRequest& request, const Frame& frame) {
  const Size image{frame.width, frame.height};
  OutputPlan plan;
  plan.colorType = request.colorType;
  plan.writable = isWritable(frame.colorSpace, request.colorType);
  plan.rotation = rotationFor(request);

  const Size target = uprightTarget(request, plan.rotation, image);
  plan.output = fittedSize(request, target, image);
  plan.scale = chooseScale(request, frame, plan.output);
  plan.scaled = {scaledSide(image.width, plan.scale, plan.output.width),
                 scaledSide(image.height, plan.scale, plan.output.height)};
  plan.onePass = takesOnePass(request, frame, plan.scale);
  cropToTarget(plan, target);
  plan.plane = (request.fit == Fit::Packed ? plan.placed : target).turned(plan.rotation);

  plan.resampling = chooseResampling(request, frame, plan);
  plan.area = areaOf(request.region, plan.placed);
  plan.window = windowOf(plan, request.region.enabled != 0);
  plan.imageWindow = inImagePixels(plan.window, plan.scale, image);
  return plan;
}

}  // namespace nalvo::jpeg
