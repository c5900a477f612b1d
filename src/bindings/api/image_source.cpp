// Opening an image by path or in memory, and handing it to the decoder of its type.
#include "bindings/api/image_source.h"

#include <algorithm>
#include <cmath>

#include "core/exif/exif.h"
#include "formats/png/whole_image.h"
#include "nalvo/bmp.h"
#include "nalvo/gif.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/nalvo.h"
#include "nalvo/npng.h"
#include "nalvo/transform.h"

namespace nalvo::api {

// Opens an image for one decode and sends it to the decoder of its type. OpenedImage chooses how
// the bytes are reached: memory is used in place, a smaller file is first copied to memory, and a
// large one is read through a job that shares the open file. Opening also probes, so type and size
// are known before decode() is called, and the caller computes the output size from them with one
// of the two sampling rules. The buffer or copy has to stay alive as long as the job that reads
// it.
Size sampledRoundingDown(Size size, int32_t sampleSize) {
  const uint32_t divisor = std::max(sampleSize, 1);
  return {size.width / divisor, size.height / divisor};
}

Size sampledToNearest(Size size, int32_t sampleSize) {
  const auto divide = [divisor = static_cast<float>(std::max(sampleSize, 1))](uint32_t side) {
    // Halves round up: a side of 5 at sample size 2 gives 2.5 and so 3, where rounding down gives
    // 2. A float holds whole numbers exactly only up to 16777216, so a longer side may be rounded
    // before it is divided.
    return static_cast<uint32_t>(std::llround(static_cast<float>(side) / divisor));
  };
  return {divide(size.width), divide(size.height)};
}

int probe(const char* function, int site, Location location, const ProbeOutputs& outputs) {
  OpenedImage image;
  // Only the header is wanted, so a file is not copied to memory first. The color type has no
  // bearing on what is reported.
  if (image.openInPlace(location, NALVO_COLOR_RGBA8888) != OpenedImage::Result::Opened) {
    return kNalvoLog.fail(0, function, site);
  }
  // Reached for an unrecognized type too, as that still counts as opened. Only a failure to open
  // leaves the outputs unwritten.
  if (outputs.width) *outputs.width = image.size().width;
  if (outputs.height) *outputs.height = image.size().height;
  if (outputs.hasIcc) *outputs.hasIcc = image.job().header.hasIccProfile;
  if (outputs.progressive) *outputs.progressive = image.job().header.progressive;
  return static_cast<int>(image.type());
}

// A path is probed as NalvoGetImageInfoFromFile probes it, but through the file that the location
// may bring.
ImageType probeImage(Location location, Size& size) {
  const auto* bytes = static_cast<const uint8_t*>(location.data);
  return ImageType{
      location.isPath()
          ? probe("NalvoGetImageInfoFromFile", 164, location, {&size.width, &size.height})
          : NalvoGetImageInfoFromBuffer(bytes, 0, location.length, &size.width, &size.height)};
}

bool decodeSimpleFormat(DecInfo& job, ImageType type, void* pixels, Size output) {
  switch (type) {
    case ImageType::Bmp:
      // These decoders get no sample size; the output size alone tells them the scale.
      return NALVODRUVI_DecodeBMP(&job, pixels, output.width, output.height) == 1;
    case ImageType::Gif:
    case ImageType::AnimatedGif:
      return NALVODRUVI_DecodeGIF(&job, pixels, output.width, output.height) == 1;
    case ImageType::Wbmp:
      return NALVODRUVI_DecodeWBMP(&job, pixels, output.width, output.height) == 1;
    default:
      return false;
  }
}

OpenedImage::Result OpenedImage::open(Location location, uint32_t colorType, uint32_t options) {
  if (!location.isPath()) return openInPlace(location, colorType, options);
  if (location.opened) return openFile(*location.opened, location, colorType, options);
  const OpenedFile file(location.path());
  return openFile(file, location, colorType, options);
}

// The job made here holds a share of `file`, so that the file may close once this returns.
OpenedImage::Result OpenedImage::openFile(const OpenedFile& file, Location location,
                                          uint32_t colorType, uint32_t options) {
  // 20 MiB, or 20971520 bytes. A file of exactly this size is already streamed.
  constexpr int64_t kSmallestStreamedFile = 20 << 20;
  const int64_t size = measureLogged(file, kNalvoLog);
  // An empty file and one that cannot be measured end alike.
  if (size < 1) return Result::NoFile;
  if (size >= kSmallestStreamedFile) {
    const Result result = openInPlace({location.data, 0, &file}, colorType, options);
    // openInPlace stored a pointer to file, which may be a local of open() that is about to go.
    // The caller's location replaces it, so that no dangling pointer stays behind.
    location_ = location;
    return result;
  }

  if (!fileCopy_.allocate(size)) return Result::NoMemory;
  const FilePtr copied = file.share();
  // A short read counts as a failure, so that no decoder sees a copy with an unfilled end.
  if (!copied || NALVODRUV_ReadFile(copied.get(), fileCopy_.data(), size) != fileCopy_.size()) {
    return Result::Unreadable;
  }
  // From here on the image counts as one in memory, so isPath() is false even though the caller
  // gave a path. The size is below 20 MiB and fits 32 bits.
  return openInPlace({fileCopy_.data(), static_cast<uint32_t>(size)}, colorType, options);
}

OpenedImage::Result OpenedImage::openInPlace(Location location, uint32_t colorType,
                                             uint32_t options) {
  location_ = location;
  job_ = location.createJob(colorType, options);
  if (!job_) return Result::NoJob;
  // An unknown type is still Opened; callers have to look at type().
  type_ = ImageType{NALVODRUV_Parser(job_.get(), &info_)};
  return Result::Opened;
}

uint32_t OpenedImage::readExifOrientation() const {
  const ExifInfoPtr exif(DRUVJ_CreatExifInfo(job_.get()));
  return exif ? exif->orientation : 0;
}

bool OpenedImage::decode(void* pixels, Size output, int32_t sampleSize, bool parallel) const {
  // Sampling can leave a side of 0, as when 3 pixels are divided by 4 and rounded down.
  if (output.empty()) return false;
  sampleSize = std::max(sampleSize, 1);
  if (type_ == ImageType::Png) {
    // By path the PNG decoder reads the job's file, which is the one that was probed.
    if (location_.isPath()) {
      return formats::png::decodePngFile(shareFile(job_->io->file), pixels, output.width,
                                         output.height, sampleSize, job_->colorType);
    }
    return decodeNPNG(location_.data, location_.length, npng_read_fn, pixels, output.width,
                      output.height, sampleSize, job_->colorType);
  }
  if (type_ != ImageType::Jpeg) return decodeSimpleFormat(*job_, type_, pixels, output);
  // Only the parallel decoder is told the sample size; the other has just the output size to go
  // by.
  return parallel
             ? NALVODRUV_PDecodeJPEG(job_.get(), pixels, output.width, output.height, sampleSize)
             : NALVODRUV_DecodeJPEG(job_.get(), pixels, output.width, output.height);
}

Size applyOrientation(void* pixels, Size size, uint32_t colorType, uint32_t orientation) {
  const Rotation rotation = rotationForOrientation(orientation);
  // No rotation and a failed one both keep the size as it was. After a quarter turn, 400 by 300
  // pixels are 300 by 400.
  const bool turned =
      rotation != Rotation::None && nalvo_rotate(static_cast<uint8_t*>(pixels), size.width,
                                                 size.height, colorType, degreesOf(rotation));
  return turned ? size.turned(rotation) : size;
}

}  // namespace nalvo::api
