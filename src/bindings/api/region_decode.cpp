// Decoding a rectangle of an open image: at the nearest size that its format offers, then resized
// and converted as far as that falls short of what was asked.
#include <algorithm>

#include "bindings/api/region_clip.h"
#include "bindings/api/region_handle.h"
#include "dng/front/instance.h"
#include "nalvo/transform.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// Both entry points hold the decoder while they run, check the arguments, unpack the rectangle and
// leave the work to a RegionDecode. decodeRegion allocates the output and returns it, while
// decodeRegion2 fills the caller's buffer. RegionDecode lets the format's decoder reduce as far as
// it can, resizes if that is not yet what was asked, and converts to RGB565 last. isSound() has to
// pass before allocate() and run(), which take the sizes as they are.
constexpr int32_t kLargestDecoderSample = 8;

// Where one of the two entry points logs.
struct Sites {
  const char* function;
  int noArgument, noDecoder, badSample;
  // The order must follow the enum. None has no entry, because checkArguments() turns it away
  // before a site is looked up.
  int noMemory[4];  // by RegionRoad

  bool fail(int site) const { return kRegionLog.fail(false, function, site); }
};

constexpr Sites kNewBufferSites{"decodeRegion", 1321, 1331, 1339, {1374, 1440, 1503, 0}};
constexpr Sites kCallerBufferSites{"decodeRegion2", 1622, 1632, 1640, {1687, 1777, 1864, 1948}};

Rect unpack(uint64_t leftRight, uint64_t topBottom) {
  // The low half is the left or top edge, the high half the right or bottom one, both signed. The
  // pair 0x00000064FFFFFFF6 gives the edge -10 and the length 100 - (-10) = 110.
  const auto low = [](uint64_t pair) -> int64_t { return static_cast<int32_t>(pair); };
  const auto length = [low](uint64_t pair) { return low(pair >> 32) - low(pair); };
  return {low(leftRight), low(topBottom), length(leftRight), length(topBottom)};
}

bool checkArguments(const RegionDecoderHandle* decoder, const DecodeRequest* request,
                    const Sites& sites) {
  if (!decoder || !request) return sites.fail(sites.noArgument);
  const int32_t sample = request->sampleSize;
  // A sample of 0 has to stop here, since decodeRegion divides by it.
  if (sample == 0 || !decoder->handle) return sites.fail(sites.noDecoder);
  // Below 8 only 1, 2 and 4 pass, so 3 and -2 fail. Everything from 8 up passes, 100 too: what the
  // decoder cannot reduce is left to the resize.
  if (sample != 1 && sample != 2 && sample != 4 && sample < kLargestDecoderSample) {
    return kRegionLog.failPrinting(false, "[%s:%d] - invalid sampleSize : %d\n", sites.function,
                                   sites.badSample, sample);
  }
  return roadOf(*decoder) != RegionRoad::None;
}

class RegionDecode {
 public:
  // JPEG and PNG decoders reduce by 8 at most, the other roads by 1. With a sampleSize of 16, a
  // JPEG rectangle 4000 wide is decoded to 500 and then resized to 250.
  RegionDecode(RegionDecoderHandle& decoder, DecodeRequest& request, Rect rect, Size output,
               const Sites& sites)
      : decoder_(decoder),
        request_(request),
        rect_(rect),
        output_(output),
        sites_(sites),
        road_(roadOf(decoder)),
        sample_(road_ == RegionRoad::Jpeg || road_ == RegionRoad::Png
                    ? std::min(request.sampleSize, kLargestDecoderSample)
                    : 1) {}

  ColorType colorType() const {
    return request_.colorType == NALVO_COLOR_RGB565 ? ColorType::Rgb565 : ColorType::Rgba8888;
  }

  // Whether the rectangle and the output are sizes that we can work with.
  bool isSound() const {
    // The sides are tested first because decodedSize() narrows them to 32 bits. Both images count
    // as four bytes a pixel even for RGB565, since run() may need an RGBA buffer of either size.
    return !rect_.empty() && !output_.empty() && std::max(rect_.width, rect_.height) <= INT32_MAX &&
           regionByteCount(ColorType::Rgba8888, decodedSize().width, decodedSize().height)
               .valid() &&
           regionByteCount(ColorType::Rgba8888, output_.width, output_.height).valid();
  }

  // Cleared, so that what lies outside the image comes out as 0.
  bool allocate(Buffer<uint8_t>& pixels, ColorType type, Size size) const {
    if (pixels.allocateZeroed(imageByteCount(type, size.width, size.height))) return true;
    const int site = sites_.noMemory[static_cast<size_t>(road_)];
    // It fails either way; a site of 0 only leaves out the log line.
    return site != 0 && sites_.fail(site);
  }

  bool run(uint8_t* pixels) const {
    if (colorType() == ColorType::Rgba8888) return decodeRgba(pixels);
    // Only the JPEG decoder is asked for RGB565 directly, and only when no resize follows, because
    // the resize works on RGBA8888.
    if (road_ == RegionRoad::Jpeg && !needsResize()) return decode(pixels, NALVO_REGION_RGB565);
    Buffer<uint8_t> rgba;
    if (!allocate(rgba, ColorType::Rgba8888, output_) || !decodeRgba(rgba.data())) return false;
    rgba8888_to_rgb565(output_.width, output_.height, rgba.data(), pixels);
    return true;
  }

 private:
  // The division drops the remainder: 103 pixels at a sample of 4 make 25.
  Size decodedSize() const {
    return {static_cast<uint32_t>(rect_.width / sample_),
            static_cast<uint32_t>(rect_.height / sample_)};
  }

  // On the whole image and DNG roads sample_ is 1, so there any other sampleSize leads to a
  // resize.
  bool needsResize() const { return sample_ != request_.sampleSize || decodedSize() != output_; }

  bool decodeRgba(uint8_t* pixels) const {
    if (!needsResize()) return decode(pixels, NALVO_REGION_RGBA8888);
    const Size size = decodedSize();
    Buffer<uint8_t> decoded;
    if (!allocate(decoded, ColorType::Rgba8888, size) ||
        !decode(decoded.data(), NALVO_REGION_RGBA8888)) {
      return false;
    }
    nalvo_resize_rgba8888(decoded.data(), pixels, size.width, size.height, output_.width,
                          output_.height);
    return true;
  }

  // Writes decodedSize() pixels.
  bool decode(uint8_t* pixels, uint32_t config) const {
    const auto [x, y, width, height] = rect_;
    const DecInfo* job = jobOf(decoder_);
    switch (road_) {
      case RegionRoad::Jpeg:
        // This decoder takes the rectangle in reduced pixels: a left edge of 400 at a sample of 4
        // goes in as 100. The calls below pass it in pixels of the full image.
        return NxDoDecodeRegionEx(jobOf(decoder_), pixels, x / sample_, y / sample_,
                                  width / sample_, height / sample_, config, sample_);
      case RegionRoad::Png:
        return NxDoDecodeRegionPNGEx(pngIndexOf(decoder_), pixels, x, y, width, height, config,
                                     sample_);
      case RegionRoad::WholeImage:
        return NxDoDecodeRegionStdEx(decoder_.wholeImage, pixels, job->imageWidth, job->imageHeight,
                                     x, y, width, height, config, sample_);
      default:
        // Takes edges instead of lengths, and the vertical pair first, the reverse of the entry
        // points' order.
        return dng::decodeWholeRegion(NALVO_PACK_PAIR(y, y + height), NALVO_PACK_PAIR(x, x + width),
                                      request_, decoder_.handle, dngSourceOf(decoder_), pixels);
    }
  }

  // The decoder, the request and the sites are only referred to, so they must outlive this object.
  RegionDecoderHandle& decoder_;
  DecodeRequest& request_;
  Rect rect_;
  Size output_;
  const Sites& sites_;
  RegionRoad road_;
  // Computed from road_, which must stay declared before it.
  int32_t sample_;  // the reduction that the format's decoder makes itself
};

}  // namespace

uint8_t* decodeRegion(RegionDecoderHandle* handle, uint64_t leftRight, uint64_t topBottom,
                      DecodeRequest* request) {
  const RegionDecoderUse held = liveRegionDecoders().use(handle);
  RegionDecoderHandle* decoder = held.get();
  if (!checkArguments(decoder, request, kNewBufferSites)) return nullptr;
  if (request->colorType == NALVO_COLOR_RGB565 && roadOf(*decoder) != RegionRoad::Jpeg) {
    return nullptr;
  }
  const Rect rect = unpack(leftRight, topBottom);
  // A negative length turns into a huge number here, but isSound() looks at the signed rectangle
  // first and refuses it.
  const Size output{static_cast<uint32_t>(rect.width / request->sampleSize),
                    static_cast<uint32_t>(rect.height / request->sampleSize)};
  const RegionDecode decode(*decoder, *request, rect, output, kNewBufferSites);
  Buffer<uint8_t> pixels;
  const bool decoded = decode.isSound() && decode.allocate(pixels, decode.colorType(), output) &&
                       decode.run(pixels.data());
  // On success the buffer passes to the caller; on failure it is freed here.
  return decoded ? pixels.release() : nullptr;
}

int decodeRegion2(RegionDecoderHandle* handle, void* pixels, uint32_t width, uint32_t height,
                  uint64_t leftRight, uint64_t topBottom, DecodeRequest* request) {
  const RegionDecoderUse held = liveRegionDecoders().use(handle);
  RegionDecoderHandle* decoder = held.get();
  if (!checkArguments(decoder, request, kCallerBufferSites)) return 0;
  if (!pixels) return kCallerBufferSites.fail(1652);
  Rect rect = unpack(leftRight, topBottom);
  // Tested before the lengths are replaced below, which would hide an inverted rectangle.
  if (rect.empty()) return 0;
  // The output's size sets the lengths: 103 pixels into a width of 25 at a sample of 4 become 100,
  // so a JPEG needs no resize. A DNG keeps its rectangle and is resized to the output.
  if (roadOf(*decoder) != RegionRoad::Dng) {  // Only whole samples count.
    rect.width = int64_t{request->sampleSize} * width;
    rect.height = int64_t{request->sampleSize} * height;
  }
  const RegionDecode decode(*decoder, *request, rect, {width, height}, kCallerBufferSites);
  return decode.isSound() && decode.run(static_cast<uint8_t*>(pixels));
}
