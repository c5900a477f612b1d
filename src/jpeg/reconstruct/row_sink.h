// Where every writer ends: stores pixels in the planned color type at the output cursors, and
// moves those from row to row.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/reconstruct/color_rows.h"
#include "jpeg/state/output_state.h"

namespace nalvo::jpeg {

// Whether a layout has one Cb and one Cr for each two pixels of a row.
constexpr bool halvesChromaColumns(ColorType type) {
  return isYuv420(type) || type == ColorType::YuvH2V1 || type == ColorType::Yuyv;
}

constexpr bool halvesChromaRows(ColorType type) {
  return isYuv420(type) || type == ColorType::YuvH1V2;
}

constexpr bool isYuv(ColorType type) { return isPlanar(type) || type == ColorType::Yuyv; }

// Stores `count` pixels from column `start` of the current output row, which must be even for a
// YUV layout. A layout with less chroma than the source keeps that of the even columns.
void storePixels(const OutputState& output, size_t start, const PixelRow& pixels, size_t count);

// Counts the current row and moves on to the next.
void finishRow(OutputState& output);

// Makes room for rotated output; `delayRows` allows rows to reach the buffer only at the next
// flush. False when out of memory.
[[nodiscard]] bool prepareRotation(OutputState& output, bool delayRows);

// Brings every finished row into the caller's buffer.
void flushRows(OutputState& output);

// Room for a piece of a row that has to be computed before it is stored.
struct RowPiece {
  static constexpr size_t kLength = 512;

  std::array<uint8_t, kLength> first, second, third;

  PixelRow as(PixelModel model) const { return {model, first.data(), second.data(), third.data()}; }
};

// Writes one row of `count` pixels. `compute(start, length, piece)` returns those from `start` on.
template <class Compute>
void writeComputedRow(OutputState& output, size_t count, Compute compute) {
  RowPiece piece;
  for (size_t start = 0; start < count; start += RowPiece::kLength) {
    const size_t length = std::min(RowPiece::kLength, count - start);
    storePixels(output, start, compute(start, length, piece), length);
  }
  finishRow(output);
}

}  // namespace nalvo::jpeg
