// The output side of a decoder: from one iMCU row of samples to the caller's buffer.
#pragma once

#include <array>
#include <cstdint>

#include "core/memory.h"
#include "jpeg/state/block.h"
#include "jpeg/state/output_plan.h"

namespace nalvo::jpeg {

struct ComponentInfo;
struct JpegInfo;

// Rows of samples that start out mid-gray.
class SamplePlane {
 public:
  [[nodiscard]] bool allocate(uint32_t width, uint32_t rowCount);
  SampleRows rows() const { return rows_.data(); }

 private:
  AlignedBuffer<uint8_t> samples_;
  Buffer<uint8_t*> rows_;
};

// The row buffers between the decoders and the output, and how far they are used up. They hold the
// samples of one iMCU row. Rows always span the whole scaled width, in whole MCUs, and a sample
// sits at its own column, also when only a region is decoded; what lies outside the plan's window
// may be stale. Upsampling only replicates, so no row of a neighbouring iMCU row is ever needed.
class MainController {
 public:
  // Below the 1/8 scale an iMCU row yields none, one or two rows, at full resolution.
  static constexpr uint32_t kMostPickedRows = 2;

  [[nodiscard]] bool allocate(uint32_t component, uint32_t width, uint32_t rowCount);
  ComponentRows lists() const { return xbuffer_.data(); }

  bool drained() const { return next_ >= filled_; }
  uint32_t next() const { return next_; }

  void markFilled(uint32_t scaledRows) {
    filled_ = scaledRows;
    next_ = 0;
  }
  void consume(uint32_t scaledRows) { next_ += scaledRows; }
  void discard() { markFilled(0); }

 private:
  std::array<SamplePlane, kMaxComponents> planes_;
  std::array<SampleRows, kMaxComponents> xbuffer_{};
  uint32_t filled_ = 0;
  uint32_t next_ = 0;
};

// Makes `*output` the full-resolution rows of the row group that starts at `input`.
using Upsample = void(JpegInfo* jpeg, const ComponentInfo* component, SampleRows input,
                      SampleRows* output);
using UpsampleFunc = Upsample*;

// Brings every component to full resolution, one row group at a time.
struct Upsampler {
  struct Component {
    UpsampleFunc method = nullptr;
    uint32_t h_expand = 1;
    uint32_t v_expand = 1;
    uint32_t rowgroup_height = 1;  // input rows in a row group
    SamplePlane buffer;            // empty for a component that is at full resolution already
    SampleRows color_buf = nullptr;
  };

  std::array<Component, kMaxComponents> components;
  uint32_t groupHeight = 1;   // output rows in a row group
  uint32_t next_row_out = 0;  // the one that the converter is to read

  const uint8_t* row(uint32_t component) const {
    return components[component].color_buf[next_row_out];
  }
};

// Turns the upsampler's current row into none, one or several output rows.
using ColorConvert = void(JpegInfo* jpeg, SampleRows unused, int32_t rowCount);
using ColorConvertFunc = ColorConvert*;

// Writes one or two rows straight from subsampled components.
using DirectWriter = void(JpegInfo* jpeg, const uint8_t* luma0, const uint8_t* luma1,
                          const uint8_t* cb, const uint8_t* cr, uint32_t width);
using WriteOutput1to1Func = DirectWriter*;

struct ColorConverter {
  ColorConvertFunc convert = nullptr;
  WriteOutput1to1Func writeDirect = nullptr;  // when set, it replaces upsampler and converter
  uint32_t rowsPerStep = 1;                   // 2 for the direct writers of halved chroma rows
};

// What the resampling converters keep between scaled rows. A packed word holds three components in
// 10 bits each, so that one addition sums all of them.
struct Resampler {
  static constexpr uint32_t kNoRow = UINT32_MAX;

  Buffer<uint16_t> columns;  // two for each pixel of the area, counted from the window's left
  Buffer<uint32_t> source;   // the window's part of the current scaled row, packed
  Buffer<uint32_t> current;  // its two points summed for each pixel of the area
  Buffer<uint32_t> pending;  // the same sums of an earlier row, which wait for `pendingRow`
  uint32_t pendingRow = kNoRow;
  uint32_t nextRow = 0;  // the first placed row that is not finished yet
};

// Output rows that wait, still unrotated, to be turned into the caller's buffer. A quarter turn
// makes a column of each, and one column at a time would touch a cache line for every pixel.
struct TurnedRows {
  AlignedBuffer<uint8_t> pixels;  // empty without a rotation
  size_t pitch = 0;
  uint32_t capacity = 0;
  uint32_t held = 0;
};

// Where the next output row goes.
struct Cursors {
  uint8_t* pixel = nullptr;  // packed pixels or the Y plane; null: rows are only counted
  uint8_t* cb = nullptr;     // the Cb plane, or the interleaved plane of NV12 and NV21
  uint8_t* cr = nullptr;
};

struct OutputState {
  OutputPlan plan;
  Addressing addressing;
  Cursors cursors;

  // The scaled row that the next output step hands on. Whoever calls the steps advances it by the
  // rows that they report. It alone tells the stage where it is: rows outside the plan's window
  // are dropped, so a decode may start at any row above the window.
  uint32_t scaledRow = 0;
  // Advanced by the writers. Its parity says which rows carry halved chroma.
  uint32_t rowsWritten = 0;

  bool noOutput = false;    // steps only count
  bool skipOutput = false;  // steps move the cursors past their rows without writing them

  std::array<ComponentTransform, kMaxComponents> transforms;
  MainController rows;
  Upsampler upsampler;
  ColorConverter converter;
  Resampler resampler;
  TurnedRows turnedRows;

  // Whether every wanted row has been handed on.
  bool complete() const { return scaledRow >= plan.window.bottom; }

  // Puts the cursors at the start of the area in `buffer`, which may be null.
  void aimAt(uint8_t* buffer);

  // Fills a component's multipliers from its 64 quantisation values, in natural order.
  void loadQuantization(uint32_t component, const uint16_t* values);
};

}  // namespace nalvo::jpeg
