// The byte layouts of the output color types.
#include "jpeg/reconstruct/row_sink.h"

#include <cstring>
#include <utility>

#include "transform/rotate/plane_moves.h"

namespace nalvo::jpeg {
namespace {

// Without a target pixel cursor nothing is stored, yet finishRow still counts rows.
bool isAimed(const OutputState& output) {
  return output.plan.writable && output.cursors.pixel != nullptr;
}

// Where two rows share chroma, the even output row supplies it and that of the odd row is dropped.
bool rowHasChroma(const OutputState& output) {
  return !halvesChromaRows(output.plan.colorType) || output.rowsWritten % 2 == 0;
}

// Where the current row's packed pixels go from left to right.
uint8_t* packedRowOf(const OutputState& output) {
  // Rotated output is collected in row `held` of the side buffer until flushRows turns it. Without
  // that buffer, pixels go straight to the cursor.
  const TurnedRows& turned = output.turnedRows;
  return turned.pixels ? turned.pixels.data() + turned.held * turned.pitch : output.cursors.pixel;
}

// The chroma of pixel pair j is sample j x kStep of the source's rows.
template <size_t kStep>
struct PairChroma {
  const uint8_t* cb;
  const uint8_t* cr;
  size_t pairs;

  void storePlanar(uint8_t* cbOut, uint8_t* crOut) const {
    const PairChroma in = *this;  // a copy that the stores cannot alias
    for (size_t j = 0; j < in.pairs; ++j) cbOut[j] = in.cb[j * kStep];
    for (size_t j = 0; j < in.pairs; ++j) crOut[j] = in.cr[j * kStep];
  }

  void storeInterleaved(uint8_t* out, bool crFirst) const {
    // Swapping the two pointers lets one loop serve both byte orders.
    const PairChroma in = crFirst ? PairChroma{cr, cb, pairs} : *this;
    for (size_t j = 0; j < in.pairs; ++j) {
      out[2 * j] = in.cb[j * kStep];
      out[2 * j + 1] = in.cr[j * kStep];
    }
  }

  // A last odd pixel fills its pair alone.
  void storeYuyv(const uint8_t* luma, size_t count, uint8_t* out) const {
    for (size_t j = 0; j < pairs; ++j) {
      // For 5 pixels, pair 2 takes luma 4 and then min(5, 4) = 4 again, so the row's end is not
      // overrun.
      const uint8_t group[] = {luma[2 * j], cb[j * kStep], luma[std::min(2 * j + 1, count - 1)],
                               cr[j * kStep]};
      std::memcpy(out + j * sizeof(group), group, sizeof(group));
    }
  }
};

template <size_t kStep>
void storeYuv(const OutputState& output, size_t start, const PixelRow& pixels, size_t count) {
  const Cursors& at = output.cursors;
  const ColorType type = output.plan.colorType;
  // Rounds up, so a last odd pixel still gets chroma. kStep is 2 for chroma at full width, which
  // keeps the even columns, and 1 for chroma already halved.
  const PairChroma<kStep> chroma{pixels.second, pixels.third, (count + 1) / 2};
  if (type == ColorType::Yuyv) return chroma.storeYuyv(pixels.first, count, at.pixel + 2 * start);

  std::memcpy(at.pixel + start, pixels.first, count);
  if (!rowHasChroma(output)) return;
  if (type == ColorType::Nv21 || type == ColorType::Nv12) {
    // Two pixels share two interleaved bytes, so the offset is `start` itself, while separate
    // planes need half of it. Both rely on an even `start`.
    chroma.storeInterleaved(at.cb + start, type == ColorType::Nv21);
  } else if (halvesChromaColumns(type)) {
    chroma.storePlanar(at.cb + start / 2, at.cr + start / 2);
  } else {
    // No writer hands halved chroma to these layouts.
    std::memcpy(at.cb + start, pixels.second, count);
    std::memcpy(at.cr + start, pixels.third, count);
  }
}

// Full-range BT.601 with 12 fraction bits, truncated. Gray stays itself, with neutral chroma.
void rgbToYcc(const PixelRow rgb, size_t count, RowPiece& ycc) {
  // The luma factors add up to 4096, so white stays 255. Each chroma row adds up to 0 and its
  // shifted sum stays within -128 to 127, so no clamp is needed.
  for (size_t i = 0; i < count; ++i) {
    const int red = rgb.first[i], green = rgb.second[i], blue = rgb.third[i];
    ycc.first[i] = static_cast<uint8_t>((1225 * red + 2404 * green + 467 * blue) >> 12);
    ycc.second[i] =
        static_cast<uint8_t>(((-691 * red - 1357 * green + 2048 * blue) >> 12) + ycc::kNeutral);
    ycc.third[i] =
        static_cast<uint8_t>(((2048 * red - 1715 * green - 333 * blue) >> 12) + ycc::kNeutral);
  }
}

void storeAsYuv(const OutputState& output, size_t start, const PixelRow& pixels, size_t count) {
  if (pixels.model == PixelModel::YccHalved) return storeYuv<1>(output, start, pixels, count);
  if (pixels.model == PixelModel::Ycc) return storeYuv<2>(output, start, pixels, count);

  RowPiece piece;
  // The piece length is even, so each piece begins on a pixel pair whenever `start` does.
  for (size_t done = 0; done < count; done += RowPiece::kLength) {
    const size_t length = std::min(RowPiece::kLength, count - done);
    rgbToYcc(pixels.after(done), length, piece);
    storeYuv<2>(output, start + done, piece.as(PixelModel::Ycc), length);
  }
}

}  // namespace

void storePixels(const OutputState& output, size_t start, const PixelRow& pixels, size_t count) {
  // Skipped rows store nothing, but finishRow still moves the cursors past them.
  if (!isAimed(output) || output.skipOutput) return;
  const auto pack = [&](PixelFormat format) {
    packPixels(pixels, count, format, packedRowOf(output) + start * bytesOf(format));
  };
  switch (output.plan.colorType) {
    case ColorType::Rgba8888:
      return pack(PixelFormat::Rgba);
    case ColorType::Bgra8888:
      return pack(PixelFormat::Bgra);
    case ColorType::Argb8888:
      return pack(PixelFormat::Argb);
    case ColorType::Rgb565:
    case ColorType::Rgb565Alias:
      return pack(PixelFormat::Rgb565);
    case ColorType::Gray:
      // Only the first component is read, which is luma for YCbCr pixels.
      std::memcpy(output.cursors.pixel + start, pixels.first, count);
      return;
    default:
      return storeAsYuv(output, start, pixels, count);
  }
}

void finishRow(OutputState& output) {
  if (isAimed(output)) {
    Cursors& cursors = output.cursors;
    cursors.pixel += output.addressing.rowStride;
    // Tests the row just finished, so the count may go up only at the end. With halved rows, the
    // chroma cursors move after rows 0, 2, 4 and so on.
    if (isPlanar(output.plan.colorType) && rowHasChroma(output)) {
      cursors.cb += output.addressing.chromaStride;
      // The interleaved layouts have no use for the second cursor, which may be unset.
      if (cursors.cr != nullptr) cursors.cr += output.addressing.chromaStride;
    }
    TurnedRows& turned = output.turnedRows;
    // Must follow the cursor's move, because flushRows steps back one row to find the last one
    // held. Skipped rows are not held.
    if (turned.pixels && !output.skipOutput && ++turned.held == turned.capacity) flushRows(output);
  }
  ++output.rowsWritten;
}

bool prepareRotation(OutputState& output, bool delayRows) {
  constexpr uint32_t kRowsPerTurn = 16;  // a cache line of 4-byte pixels
  const OutputPlan& plan = output.plan;
  // No buffer is allocated here, and its absence is what sends packedRowOf to the cursor.
  if (plan.rotation == Rotation::None || !plan.writable) return true;
  TurnedRows& turned = output.turnedRows;
  // Rows can be held back only for quarter turns; otherwise each finished row is flushed at once.
  turned.capacity = delayRows && isQuarterTurn(plan.rotation) ? kRowsPerTurn : 1;
  turned.pitch = size_t{plan.area.width()} * packedPixelSize(plan.colorType);
  // flushRows passes the width on as an int, hence the limit.
  return plan.area.width() <= INT32_MAX &&
         turned.pixels.allocate(CheckedSize(turned.pitch) * turned.capacity);
}

void flushRows(OutputState& output) {
  TurnedRows& turned = output.turnedRows;
  // Makes repeated calls harmless, as each flush resets the number held.
  if (turned.held == 0) return;
  const transform::Extent size{static_cast<int>(output.plan.area.width()),
                               static_cast<int>(std::exchange(turned.held, 0))};
  const int pixelSize = static_cast<int>(packedPixelSize(output.plan.colorType));
  const transform::ConstRows rows{turned.pixels.data(), static_cast<ptrdiff_t>(turned.pitch)};
  const ptrdiff_t step = output.addressing.pixelStep;
  // finishRow has already moved the cursor on, so the last held row lies one stride back.
  uint8_t* lastRow = output.cursors.pixel - output.addressing.rowStride;

  // Each move starts at the lowest address of what it writes along one line of the buffer.
  switch (output.plan.rotation) {
    // Later rows lie at lower addresses here, so the last row is the starting point and the source
    // is read from the bottom up.
    case Rotation::By90:
      return transform::transposePlane(rows.upwardsFrom(size.height - 1), {lastRow, step}, size,
                                       pixelSize);
    // Later rows lie at higher addresses, so the start goes back to the first held row: for 16
    // rows of 4-byte pixels, 60 bytes.
    case Rotation::By270:
      return transform::transposePlane(
          rows, {lastRow - ptrdiff_t{size.height - 1} * pixelSize, step}, size, pixelSize);
    default:
      // The row runs backwards in memory, so its last pixel has the lowest address: at width 100
      // and step -4, 396 bytes below the first.
      return transform::mirrorRows(rows, {lastRow + (size.width - 1) * step}, size, pixelSize);
  }
}

}  // namespace nalvo::jpeg
