// Decodes a whole PNG through libpng's rows: at its own size, sampled or resized.
#include <algorithm>
#include <cstring>

#include "formats/common/pixel_store.h"
#include "formats/png/alpha_rule.h"
#include "formats/png/open.h"
#include "formats/png/row_sampler.h"
#include "formats/png/whole_image.h"
#include "nalvo/transform/color.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::png;

namespace {

// A sample of 1 cannot give another size, so there it asks for resizing.
uint32_t effectiveSample(Size image, Size output, uint32_t sample) {
  if (output == image) return 1;
  return sample == 1 ? kResize : sample;
}

class WholeImageDecoder {
 public:
  WholeImageDecoder(NpngReader& reader, void* out, Size size, uint32_t sample, ColorType type)
      : reader_(reader),
        image_(reader.layout.size),
        out_(static_cast<uint8_t*>(out)),
        size_(size),
        sample_(effectiveSample(image_, size, sample)),
        type_(type),
        inPlace_(size == image_ && type != ColorType::Rgb565) {}

  bool decode() {
    if (!allocate()) return false;
    chooseRows(reader_, sample_, sourceRows_.span());
    if (type_ == ColorType::Bgra8888) {
      reader_.bgr = true;
      png_set_bgr(reader_.png);
    }
    return reader_.layout.interlaced ? decodeInterlaced() : decodeSequential();
  }

 private:
  size_t sourceRowBytes() const { return size_t{image_.width} * kPixelSize; }
  size_t outputRowBytes() const { return size_t{size_.width} * packedPixelSize(type_); }
  uint8_t* outputRow(size_t y) const { return out_ + y * outputRowBytes(); }
  bool repeatsRow(size_t y) const { return y > 0 && sourceRows_[y] == sourceRows_[y - 1]; }

  // Where the source row of output row `y` is gathered. Interlacing needs a place for each.
  uint8_t* sourceRow(size_t y) const {
    if (inPlace_) return outputRow(y);
    if (!reader_.layout.interlaced) return heldRows_.data();
    return &heldRows_[slotOf(y) * sourceRowBytes()];
  }

  // Output rows that show the same source row share a place: that row's own when enlarging, else
  // that of the first of them.
  size_t slotOf(size_t y) const {
    if (size_.height > image_.height) return sourceRows_[y];
    return std::lower_bound(sourceRows_.begin(), &sourceRows_[y], sourceRows_[y]) -
           sourceRows_.begin();
  }

  bool allocate() {
    const uint32_t held = reader_.layout.interlaced ? std::min(size_.height, image_.height) : 1;
    return sourceRows_.allocate(size_.height) &&
           (inPlace_ || heldRows_.allocateZeroed(CheckedSize(sourceRowBytes()) * held)) &&
           (type_ != ColorType::Rgb565 || rgbaRow_.allocate(CheckedSize(size_.width) * kPixelSize));
  }

  // Reads on to the source row of output row `y`.
  void readSourceRow(size_t y) {
    if (repeatsRow(y)) return;
    skip_src_rows(&reader_, nullptr, sourceRows_[y] - png_get_current_row_number(reader_.png));
    png_read_row(reader_.png, sourceRow(y), nullptr);
  }

  void writeOutputRow(size_t y) {
    uint8_t* source = sourceRow(y);
    uint8_t* rgba = type_ == ColorType::Rgb565 ? rgbaRow_.data() : outputRow(y);
    if (inPlace_) {
      substituteTranspColor(&reader_, reader_.info, source);
    } else if (sample_ == kResize) {
      substituteTranspColorResize(&reader_, reader_.info, rgba, source, size_.width);
    } else {
      substituteTranspColorSampleSize(&reader_, reader_.info, rgba, source, size_.width, sample_);
    }
    if (type_ == ColorType::Rgb565) rgba8888_to_rgb565(size_.width, 1, rgba, outputRow(y));
  }

  bool decodeSequential() {
    guarded(reader_, [this] {
      for (; rowsRead_ < size_.height; ++rowsRead_) {
        readSourceRow(rowsRead_);
        writeOutputRow(rowsRead_);
      }
    });
    // libpng checks the end of the data inside the call that has just delivered the last row.
    const uint32_t delivered = png_get_current_row_number(reader_.png);
    for (; rowsRead_ < size_.height && sourceRows_[rowsRead_] < delivered; ++rowsRead_) {
      writeOutputRow(rowsRead_);
    }
    if (rowsRead_ == 0) return false;
    if (type_ == ColorType::Rgb565) std::fill(outputRow(rowsRead_), outputRow(size_.height), 0);
    return true;
  }

  bool decodeInterlaced() {
    if (inPlace_) std::fill(out_, outputRow(size_.height), 0);
    guarded(reader_, [this] {
      const int passCount = png_set_interlace_handling(reader_.png);
      const uint32_t rowsAfter = image_.height - 1 - sourceRows_[size_.height - 1];
      for (int pass = 0; pass < passCount; ++pass) {
        for (rowsRead_ = 0; rowsRead_ < size_.height; ++rowsRead_) readSourceRow(rowsRead_);
        if (pass + 1 < passCount) skip_src_rows(&reader_, nullptr, rowsAfter);
      }
    });
    if (rowsRead_ == 0) return false;
    for (size_t y = 0; y < size_.height; ++y) writeOutputRow(y);
    return true;
  }

  NpngReader& reader_;
  const Size image_;
  uint8_t* const out_;
  const Size size_;
  const uint32_t sample_;
  const ColorType type_;
  const bool inPlace_;  // rows are read straight into the output
  Buffer<uint32_t> sourceRows_;
  Buffer<uint8_t> heldRows_;
  Buffer<uint8_t> rgbaRow_;  // on its way to RGB565
  size_t rowsRead_ = 0;      // output rows served by the current pass
};

template <typename Open>
int decodeWhole(Open open, void* out, Size size, uint32_t sample, uint32_t colorType) {
  const auto type = static_cast<ColorType>(colorType);
  if (!out || !(isRgbaOrBgra(type) || type == ColorType::Rgb565)) return 0;
  OpenPng file;
  if (!open(file)) return 0;
  return size.empty() || WholeImageDecoder(*file.reader, out, size, sample, type).decode();
}

}  // namespace

int decodeNPNG(const void* source, uint32_t length, NpngReadFn read, void* out, uint32_t outWidth,
               uint32_t outHeight, uint32_t sample, uint32_t colorType) {
  return decodeWhole([&](OpenPng& file) { return file.open(source, read, length); }, out,
                     {outWidth, outHeight}, sample, colorType);
}

int nalvo::formats::png::decodePngFile(FILE* file, void* out, uint32_t outWidth, uint32_t outHeight,
                                       uint32_t sample, uint32_t colorType) {
  FilePtr owned(file);
  return decodeWhole([&](OpenPng& opening) { return opening.open(owned.release()); }, out,
                     {outWidth, outHeight}, sample, colorType);
}
