// Expands RLE8 data straight into the output, or into a whole picture that is then resized.
#include "formats/bmp/run_length.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "formats/common/packed_samples.h"
#include "formats/common/pixel_store.h"
#include "nalvo/transform/resize.h"

void putPixel(uint8_t* out, const nalvo::formats::bmp::PaletteEntry* palette, ptrdiff_t position,
              uint8_t index, nalvo::ColorType type) {
  if (type == nalvo::ColorType::Rgb565Alpha) return;
  const ptrdiff_t pixelSize = packedPixelSize(type);
  const nalvo::formats::Rgb color{palette[index].red, palette[index].green, palette[index].blue};
  nalvo::formats::storeRow(out + position * pixelSize, 1, pixelSize, type,
                           [color](size_t) { return color; });
}

namespace nalvo::formats::bmp {
namespace {

using Data = std::span<const uint8_t>;

// What follows a count of 0. Any other value is the length of a literal run.
enum Escape : uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kMove = 2 };

// Follows the data from the bottom row upwards.
class Expander {
 public:
  Expander(const Header& header, const Placement& placement, ColorType type)
      : header_(header),
        firstPixel_(placement.firstPixel),
        rowStep_(placement.rowStep / packedPixelSize(type)),
        pixelStep_(placement.pixelStep / packedPixelSize(type)),
        type_(type),
        indexBits_(header.bitCount == 4 ? 4 : 8),
        row_(header.size.height - 1) {}

  // False when the data runs out before a pixel was put: a picture that ends, or whose codes skip
  // every pixel, is whole however little it shows.
  bool expand(Data data) {
    while (data.size() >= 2 && row_ >= 0) {
      const uint8_t count = data[0];
      const uint8_t value = data[1];
      data = data.subspan(2);
      if (count > 0) {
        putRun(count,
               [&](size_t i) { return packedSample(&value, i % (8 / indexBits_), indexBits_); });
      } else if (value == kEndOfLine) {
        column_ = 0;
        --row_;
      } else if (value == kEndOfBitmap) {
        return true;
      } else {
        const size_t used = value == kMove ? move(data) : putLiterals(data, value);
        data = data.subspan(std::min(used, data.size()));
      }
    }
    return row_ < 0 || anyPut_;
  }

 private:
  template <typename IndexAt>
  void putRun(size_t count, IndexAt indexAt) {
    for (size_t i = 0; i < count && column_ < header_.size.width; ++i, ++column_) {
      anyPut_ = true;
      putPixel(firstPixel_, header_.palette.data(), row_ * rowStep_ + column_ * pixelStep_,
               indexAt(i), type_);
    }
  }

  // These two return how many bytes they stand for.
  size_t putLiterals(Data data, uint32_t count) {
    putRun(std::min<size_t>(count, data.size() * 8 / indexBits_),
           [&](size_t i) { return packedSample(data.data(), i, indexBits_); });
    return roundUp(packedRowBytes(count, indexBits_), 2);
  }

  size_t move(Data data) {
    if (data.size() >= 2) {
      column_ = std::min(column_ + data[0], header_.size.width);
      row_ -= data[1];
    }
    return 2;
  }

  const Header& header_;
  uint8_t* firstPixel_;
  ptrdiff_t rowStep_;  // in pixels
  ptrdiff_t pixelStep_;
  ColorType type_;
  uint32_t indexBits_;
  ptrdiff_t row_;
  uint32_t column_ = 0;
  bool anyPut_ = false;
};

// Places a row of resized pixels, which are RGB888 or already in the output's 4-byte color type.
void placeRow(const uint8_t* row, uint8_t* out, uint32_t count, ptrdiff_t step, ColorType type) {
  if (packedPixelSize(type) == 4) {
    for (ptrdiff_t x = 0; x < count; ++x) std::memcpy(out + x * step, row + x * 4, 4);
  } else {
    storeRow(out, count, step, type, [row](size_t x) { return loadUnaligned<Rgb>(row + x * 3); });
  }
}

bool expandAndResize(const BMPDecInfo& bmp, Data data, Size size, const Placement& placement) {
  const Size image = bmp.header.size;
  const ColorType type = bmp.colorType == ColorType::Rgb565 ? ColorType::Rgb888 : bmp.colorType;
  const uint32_t pixelSize = packedPixelSize(type);
  const CheckedSize wholeBytes = CheckedSize(image.area()) * pixelSize;
  const CheckedSize resizedBytes = CheckedSize(size.area()) * pixelSize;
  Buffer<uint8_t> whole;
  Buffer<uint8_t> resized;
  // The resizers count in 32 bits.
  if (!wholeBytes.as<int32_t>() || !resizedBytes.as<int32_t>() ||
      !whole.allocateZeroed(wholeBytes) || !resized.allocate(resizedBytes)) {
    return false;
  }

  if (!Expander(bmp.header, placeCentered(whole.data(), image, image, pixelSize), type)
           .expand(data)) {
    return false;
  }
  const auto resize = type == ColorType::Rgb888 ? nalvo_resize_rgb888 : nalvo_resize_rgba8888_sg;
  resize(whole.data(), resized.data(), image.width, image.height, size.width, size.height);
  for (uint32_t y = 0; y < size.height; ++y) {
    placeRow(&resized[size_t{y} * size.width * pixelSize], placement.row(y), size.width,
             placement.pixelStep, bmp.colorType);
  }
  return true;
}

}  // namespace

bool decodeRunLength(const BMPDecInfo& bmp, Size size, const Placement& placement) {
  IOHandle& io = *bmp.io;
  const size_t length = io.size - bmp.header.pixelOffset;
  Buffer<uint8_t> copy;
  Data data;
  if (isMemory(io)) {
    data = {static_cast<const uint8_t*>(io.source) + bmp.header.pixelOffset, length};
  } else {
    if (!copy.allocate(length) || !moveTo(io, bmp.header.pixelOffset)) return false;
    data = {copy.data(), readFully(io, copy.data(), length)};
  }

  if (!bmp.oneToOne) return expandAndResize(bmp, data, size, placement);
  return Expander(bmp.header, placement, bmp.colorType).expand(data);
}

}  // namespace nalvo::formats::bmp
