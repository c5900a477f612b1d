// Cropping a JPEG: by copying its coefficients where the crop encoder can, else by encoding anew.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bindings/api/image_source.h"
#include "core/replacing_file.h"
#include "jpeg/encode/drivers/crop_encoder.h"
#include "jpeg/setup/initialize.h"
#include "jpeg/state/jpeg_info.h"
#include "nalvo/compress.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/jpeg_encode.h"
#include "nalvo/njpg.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

constexpr int64_t kGrid = 16;
constexpr int64_t kFirstBlockSize = 1 << 20;

struct Edges {
  int64_t left, right, top, bottom;
};

struct Sites {
  const char* function;
  int badEdges, noJob, notJpeg, badSize, noEncoder;

  template <typename... Values>
  bool fail(const char* format, int site, Values... values) const {
    return kGalleryLog.failPrinting(false, format, function, site, values...);
  }
};

constexpr Sites kFileSites{"NxCropEncoder", 905, 912, 919, 939, 975};
constexpr Sites kMemorySites{"NxCropEncoderByteArray", 1054, 1064, 1071, 1091, 1127};

// The file at `path`, or without one a block that the encoders grow.
struct Destination {
  const char* path = nullptr;
  uint8_t* block = nullptr;
  int64_t size = 0;

  explicit Destination(const char* file) : path(file) {}
  Destination() : block(static_cast<uint8_t*>(NALVODRUV_OsMalloc(kFirstBlockSize))) {}
  ~Destination() { NALVODRUV_OsFree(block); }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // An encoder takes the size as the block's capacity, and leaves the JPEG's length in it.
  int64_t* rewind() {
    size = kFirstBlockSize;
    return &size;
  }
};

Edges moveOntoGrid(Edges edges, Size image) {
  const auto start = [](int64_t edge) { return std::max<int64_t>(edge / kGrid * kGrid, 0); };
  const auto end = [](int64_t edge, int64_t side) {
    const int64_t outward = edge > 0 ? roundUp(edge, kGrid) : edge / kGrid * kGrid;
    return std::min(outward, side / kGrid * kGrid);
  };
  return {start(edges.left), end(edges.right, image.width), start(edges.top),
          end(edges.bottom, image.height)};
}

// The crop encoder writes one interleaved YCbCr scan, with full-size luma blocks and two 8-bit
// tables. Gives the color type that names the source's sampling, if the source is like that.
std::optional<ColorType> losslessLayout(const jpeg::JpegInfo& jpeg) {
  const jpeg::Frame& frame = jpeg.frame;
  if (frame.isProgressive() || frame.colorSpace != jpeg::ColorSpace::YCbCr ||
      frame.firstScanIsPartial() || frame.maxH > 2 || frame.maxV > 2) {
    return std::nullopt;
  }
  for (uint32_t index = 0; index < frame.componentCount; ++index) {
    const jpeg::ComponentInfo& component = frame.components[index];
    const auto& table = jpeg.tables.quant[component.quantTableNumber];
    if (jpeg.scan.components[index].index != index ||
        (index > 0 && component.h * component.v != 1)) {
      return std::nullopt;
    }
    if (component.quantTableNumber > 1 || !table ||
        *std::max_element(table->begin(), table->end()) > UINT8_MAX) {
      return std::nullopt;
    }
  }
  constexpr ColorType kBySampling[2][2] = {{ColorType::Yuv444, ColorType::YuvH1V2},
                                           {ColorType::YuvH2V1, ColorType::I420}};
  return kBySampling[frame.maxH - 1][frame.maxV - 1];
}

// Only the parsed header of the result is of use: its reader has ended.
jpeg::JpegInfoPtr readHeader(DecInfo& job) {
  ScopedReader reader;
  if (!reader.open(*job.io) || !reader.seek(0)) return nullptr;
  return jpeg::JpegInfoPtr(jpeg::DRUVJ_PreInitialize(&job, &reader));
}

CropEncoder* openCropEncoder(Destination& to, DecRegion crop, ColorType layout,
                             const Sites& sites) {
  const auto code = static_cast<int32_t>(layout);
  CropEncoder* encoder = to.path ? njpeg_crop_encoder_init(to.path, nullptr, crop.width,
                                                           crop.height, code, /*toMemory=*/0)
                                 : njpeg_crop_encoder_init(to.block, to.rewind(), crop.width,
                                                           crop.height, code, /*toMemory=*/1);
  if (encoder) return encoder;
  if (to.path) {
    sites.fail("[%s:%d] - fail create encoding info out_file : %s, width : %d, height : %d",
               sites.noEncoder, to.path, crop.width, crop.height);
  } else {
    sites.fail("[%s:%d] - fail create encoding info width : %d, height : %d", sites.noEncoder,
               crop.width, crop.height);
  }
  return nullptr;
}

bool copyCoefficients(DecInfo& job, DecRegion crop, CropEncoder* encoder, Destination& to) {
  uint8_t noPixels = 0;
  job.region = crop;
  job.jpeg.cropEncoder = encoder;
  const bool decoded = NALVODRUV_DecodeJPEG(&job, &noPixels, job.imageWidth, job.imageHeight);
  job.jpeg.cropEncoder = nullptr;
  return encode::finishCropEncoder(encoder, &to.block, &to.size, decoded) && decoded;
}

bool decodeI420(DecInfo& job, DecRegion region, Buffer<uint8_t>& pixels) {
  job.region = region;
  job.colorType = NALVO_COLOR_I420;
  const Size size = region.enabled ? Size{region.width, region.height} : imageSizeOf(job);
  return pixels.allocateZeroed(imageByteCount(ColorType::I420, size.width, size.height)) &&
         NALVODRUV_DecodeJPEG(&job, pixels.data(), job.imageWidth, job.imageHeight);
}

// Moves the crop of a whole I420 image to the start of its buffer.
void cutInPlace(uint8_t* image, Size size, DecRegion crop) {
  const uint8_t* plane = image;
  for (const uint32_t step : {1, 2, 2}) {
    const size_t pitch = ceilDiv(size.width, step), width = crop.width / step;
    for (size_t row = crop.y / step; row < (crop.y + crop.height) / step; ++row, image += width) {
      std::memmove(image, plane + row * pitch + crop.x / step, width);
    }
    plane += pitch * ceilDiv(size.height, step);
  }
}

bool encodeAnew(DecInfo& job, const jpeg::Frame& frame, DecRegion crop, Destination& to) {
  // A sequential image in separate scans has no regions, and decodes only whole.
  const bool whole = !frame.isProgressive() && frame.firstScanIsPartial();
  Buffer<uint8_t> pixels;
  if (!decodeI420(job, whole ? DecRegion{} : crop, pixels)) return false;
  if (whole) cutInPlace(pixels.data(), {frame.width, frame.height}, crop);
  const auto quality = static_cast<int32_t>(std::clamp(job.header.quality, 0.0, 100.0));
  return to.path ? NjpgEncodeToFile(to.path, pixels.data(), crop.width, crop.height,
                                    NALVO_COLOR_I420, quality)
                 : NjpgEncodeToBuffer(&to.block, to.rewind(), pixels.data(), crop.width,
                                      crop.height, NALVO_COLOR_I420, quality);
}

bool crop(Location from, Destination& to, Edges asked, const Sites& sites) {
  const auto number = [](int64_t edge) { return static_cast<int>(edge); };
  if (asked.left >= asked.right || asked.top >= asked.bottom) {
    return sites.fail("[%s:%d] - left : %d, right : %d, top : %d, bottom : %d", sites.badEdges,
                      number(asked.left), number(asked.right), number(asked.top),
                      number(asked.bottom));
  }
  if (!to.path && !to.block) return false;
  OpenedImage image;
  if (image.openInPlace(from, NALVO_COLOR_RGBA8888) != OpenedImage::Result::Opened) {
    return sites.fail("[%s:%d] - fail create decinfo", sites.noJob);
  }
  if (image.type() != ImageType::Jpeg) {
    return sites.fail("[%s:%d] - input file type is not jpeg", sites.notJpeg);
  }
  // The output may lead to the input by a name that no look at the two paths foresees: a
  // descriptor's, even the number that this open took. Replacing the input is harmless, as the
  // crop reads on from the file that it opened, but writing it in place would lose it.
  std::optional<SourceGuard> input;
  if (from.isPath()) input.emplace(fileno(image.job().io->file));

  const auto [left, right, top, bottom] = moveOntoGrid(asked, image.size());
  if (right - left < kGrid || bottom - top < kGrid) {
    return sites.fail(
        "[%s:%d] - not supported crop size, left : %d, top : %d, right : %d, bottom : %d",
        sites.badSize, number(left), number(top), number(right), number(bottom));
  }
  const DecRegion region{1, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                         static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};

  // The header, the blocks and a decode anew are one call on the job.
  const JobCall call(image.job());
  const jpeg::JpegInfoPtr header = readHeader(image.job());
  if (!header) return false;
  if (const auto layout = losslessLayout(*header)) {
    CropEncoder* encoder = openCropEncoder(to, region, *layout, sites);
    if (!encoder) return false;
    if (copyCoefficients(image.job(), region, encoder, to)) return true;
  }
  return encodeAnew(image.job(), header->frame, region, to);
}

bool areOneFile(const char* path, const char* other) {
  struct stat first {};
  struct stat second {};
  return stat(path, &first) == 0 && stat(other, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Only a whole crop takes the place of its source: writing in place could leave neither.
bool replaceFile(const char* path, std::span<const uint8_t> bytes) {
  ReplacingFile file;
  return file.open(path, ReplacingFile::InPlace::Refused) &&
         std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size() &&
         file.keep(/*whole=*/true);
}

}  // namespace

int NxCropEncoder(const char* inPath, const char* outPath, int32_t left, int32_t right, int32_t top,
                  int32_t bottom) {
  if (!inPath || !outPath) {
    return kFileSites.fail("[%s:%d] - in_file : %s, out_file : %s", 900, inPath ? inPath : "(null)",
                           outPath ? outPath : "(null)");
  }
  if (!areOneFile(inPath, outPath)) {
    Destination file(outPath);
    return crop({inPath}, file, {left, right, top, bottom}, kFileSites);
  }
  Destination memory;
  return crop({inPath}, memory, {left, right, top, bottom}, kFileSites) &&
         replaceFile(outPath, {memory.block, static_cast<size_t>(memory.size)});
}

uint8_t* NxCropEncoderByteArray(const uint8_t* buffer, uint32_t length, int64_t* size, int32_t left,
                                int32_t right, int32_t top, int32_t bottom) {
  if (!buffer || length == 0 || !size) {
    kMemorySites.fail("[%s:%d] - input buffer is null", 1049);
    return nullptr;
  }
  Destination memory;
  if (!crop({buffer, length}, memory, {left, right, top, bottom}, kMemorySites)) return nullptr;
  *size = memory.size;
  return std::exchange(memory.block, nullptr);
}
