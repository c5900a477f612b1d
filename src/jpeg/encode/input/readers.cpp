// One reader for each way of laying out pixels, and the edge fill that they share.
#include "jpeg/encode/input/readers.h"

#include <algorithm>
#include <cstring>

#include "jpeg/encode/input/color_kernels.h"

namespace nalvo::encode {
namespace {

// ---- Edges ----

void repeatLastColumn(const EncComponent& component) {
  for (uint8_t* row : std::span(component.samples.rows, component.rowsInImcuRow)) {
    std::fill(row + component.width, row + component.paddedWidth(), row[component.width - 1]);
  }
}

void repeatLastRow(const EncComponent& component) {
  for (uint32_t row = component.rowsInImcuRow; row < component.paddedRows(); ++row) {
    std::memcpy(component.samples.rows[row], component.samples.rows[row - 1],
                component.paddedWidth());
  }
}

// The vector downsampler pads its own rows, from the last column at full resolution.
void fillEdges(EncFrame& frame) {
  for (const EncComponent& component : frame.components()) {
    if (component.samples.fullResolution == nullptr) repeatLastColumn(component);
    repeatLastRow(component);
  }
}

// ---- YCbCr input ----

template <size_t kStep>
void copySamples(const uint8_t* __restrict from, uint8_t* __restrict to, size_t count) {
  if constexpr (kStep == 1) {
    std::memcpy(to, from, count);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i * kStep];
  }
}

// Moves the source on. After the last row it stays, for there may be nothing further to point at.
void advanceSource(JEInfo& encoder, const EncComponent& component) {
  if (encoder.progress.imcuRow + 1 >= encoder.frame.imcuRows) return;
  encoder.source.positions[component.index] +=
      encoder.source.strides[component.index] * component.rowsInImcuRow;
}

const uint8_t* sourceRow(const EncSource& source, size_t component, ptrdiff_t row) {
  return source.positions[component] + row * source.strides[component];
}

// A step is the distance between neighbouring samples of one component.
template <size_t kStep>
void readComponent(JEInfo& encoder, const EncComponent& component) {
  for (uint32_t row = 0; row < component.rowsInImcuRow; ++row) {
    copySamples<kStep>(sourceRow(encoder.source, component.index, row), component.samples.rows[row],
                       component.width);
  }
  advanceSource(encoder, component);
}

template <size_t kLumaStep, size_t kChromaStep>
int readSamples(JEInfo& encoder) {
  const auto components = encoder.frame.components();
  readComponent<kLumaStep>(encoder, components.front());
  for (const EncComponent& chroma : components.subspan(1)) {
    readComponent<kChromaStep>(encoder, chroma);
  }
  fillEdges(encoder.frame);
  return 1;
}

// ---- RGB input ----

// Two rows of pixels and the 4:2:0 samples that they become.
struct RowPair {
  std::array<const uint8_t*, 2> pixels;  // an odd last row stands for both
  SampleRows luma;
  uint32_t chromaRow;
};

template <void (*kConvert)(const EncFrame&, const RowPair&)>
int readRowPairs(JEInfo& encoder) {
  const EncComponent& luma = encoder.frame.componentSlots[0];
  for (uint32_t row = 0; row < luma.rowsInImcuRow; row += 2) {
    const uint32_t below = std::min(row + 1, luma.rowsInImcuRow - 1);
    kConvert(encoder.frame,
             {{sourceRow(encoder.source, 0, row), sourceRow(encoder.source, 0, below)},
              luma.samples.rows + row,
              row / 2});
  }
  advanceSource(encoder, luma);
  fillEdges(encoder.frame);
  return 1;
}

struct Rgb {
  int r, g, b;

  Rgb operator+(Rgb other) const { return {r + other.r, g + other.g, b + other.b}; }
  Rgb quarter() const { return {r >> 2, g >> 2, b >> 2}; }

  // JFIF's weights in twelve bits. The shifts truncate, and files made earlier match only so.
  uint8_t y() const { return static_cast<uint8_t>((1225 * r + 2404 * g + 467 * b) >> 12); }
  uint8_t cb() const {
    return static_cast<uint8_t>(((-691 * r - 1357 * g + 2048 * b) >> 12) + 128);
  }
  uint8_t cr() const { return static_cast<uint8_t>(((2048 * r - 1715 * g - 333 * b) >> 12) + 128); }
};

struct Rgb888Pixels {
  static Rgb at(const uint8_t* row, size_t x) {
    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  }

  static Rgb chromaOf(const uint8_t* top, const uint8_t* /*bottom*/, size_t left,
                      size_t /*right*/) {
    return at(top, left);
  }
};

struct Rgb565Pixels {
  // Each channel widens to the middle of its step.
  static Rgb at(const uint8_t* row, size_t x) {
    const int pixel = row[2 * x] | row[2 * x + 1] << 8;
    return {(pixel >> 8 & 0xF8) | 4, (pixel >> 3 & 0xFC) | 2, (pixel << 3 & 0xF8) | 4};
  }

  static Rgb chromaOf(const uint8_t* top, const uint8_t* bottom, size_t left, size_t right) {
    return (at(top, left) + at(top, right) + at(bottom, left) + at(bottom, right)).quarter();
  }
};

template <typename Pixels>
void convertNarrowPixels(const EncFrame& frame, const RowPair& rows) {
  const size_t width = frame.width;
  for (size_t row = 0; row < 2; ++row) {
    const uint8_t* const pixels = rows.pixels[row];
    uint8_t* const luma = rows.luma[row];
    for (size_t x = 0; x < width; ++x) luma[x] = Pixels::at(pixels, x).y();
  }
  const auto [top, bottom] = rows.pixels;
  uint8_t* const cb = frame.componentSlots[1].samples.rows[rows.chromaRow];
  uint8_t* const cr = frame.componentSlots[2].samples.rows[rows.chromaRow];
  const auto store = [cb, cr](size_t x, Rgb color) {
    cb[x] = color.cb();
    cr[x] = color.cr();
  };
  for (size_t x = 0; x < width / 2; ++x) store(x, Pixels::chromaOf(top, bottom, 2 * x, 2 * x + 1));
  if (width % 2 != 0) store(width / 2, Pixels::chromaOf(top, bottom, width - 1, width - 1));
}

template <auto kToYCbCr>
void convertWidePixels(const EncFrame& frame, const RowPair& rows) {
  const EncComponent& cb = frame.componentSlots[1];
  const EncComponent& cr = frame.componentSlots[2];
  const SampleRows outputs[] = {rows.luma, cb.samples.fullResolution, cr.samples.fullResolution};
  kToYCbCr(frame.width, rows.pixels.data(), outputs, 0, 2);
  for (const EncComponent* chroma : {&cb, &cr}) {
    h2v2_downsample_neon(frame.width, frame.maxV, 1, chroma->widthInBlocks,
                         chroma->samples.fullResolution, chroma->samples.rows + rows.chromaRow);
  }
}

// ---- Whole groups of 4:2:2 ----

int readWholeGroups(JEInfo& encoder, uint32_t rowsPerChromaRow) {
  const auto& [luma, cb, cr] = encoder.frame.componentSlots;
  const size_t groups = encoder.frame.width / 2;
  const uint8_t*& position = encoder.source.positions[0];
  for (uint32_t row = 0; row < luma.rowsInImcuRow && groups > 0; ++row, position += 4 * groups) {
    copySamples<2>(position, luma.samples.rows[row], 2 * groups);
    const uint32_t chromaRow = row / rowsPerChromaRow;
    if (row % rowsPerChromaRow != 0 || chromaRow >= cb.paddedRows()) continue;
    copySamples<4>(position + 1, cb.samples.rows[chromaRow], groups);
    copySamples<4>(position + 3, cr.samples.rows[chromaRow], groups);
  }
  return 1;
}

}  // namespace

int __ruv_jpeg_enc_get_raw_data(JEInfo* encoder) { return readSamples<1, 1>(*encoder); }

int __ruv_jpeg_enc_get_raw_yuv420_nv21_data(JEInfo* encoder) { return readSamples<1, 2>(*encoder); }

int __ruv_jpeg_enc_get_raw_yuyv_data(JEInfo* encoder) { return readSamples<2, 4>(*encoder); }

int __ruv_jpeg_enc_get_raw_rgb565_data(JEInfo* encoder) {
  return readRowPairs<convertNarrowPixels<Rgb565Pixels>>(*encoder);
}

int __ruv_jpeg_enc_get_raw_rgb888_data(JEInfo* encoder) {
  return readRowPairs<convertNarrowPixels<Rgb888Pixels>>(*encoder);
}

int __ruv_jpeg_enc_get_raw_rgba8888_data(JEInfo* encoder) {
  return readRowPairs<convertWidePixels<rgba8888_to_ycbcr_neon>>(*encoder);
}

int __ruv_jpeg_enc_get_raw_bgra8888_data(JEInfo* encoder) {
  return readRowPairs<convertWidePixels<bgra8888_to_ycbcr_neon>>(*encoder);
}

int __ruv_jpeg_enc_get_raw_tolvane422_data(JEInfo* encoder) { return readWholeGroups(*encoder, 2); }

int __ruv_jpeg_enc_get_raw_tolvane422_data_for_yuv422(JEInfo* encoder) {
  return readWholeGroups(*encoder, 1);
}

}  // namespace nalvo::encode
