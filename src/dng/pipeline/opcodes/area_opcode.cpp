// Area specifications, and rows of any pixel type as floats.
#include "dng/pipeline/opcodes/area_opcode.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "dng/base/area_kernels.h"

namespace nalvo::dng {
namespace {

// Narrows [from, to) to the positions start + k * pitch; false when it holds none.
bool alignToPitch(int32_t start, int64_t pitch, int32_t& from, int32_t& to) {
  // Rounds `from` up to the next position, in 64 bits so that a large pitch cannot overflow. With
  // start 10, pitch 4 and from 15, the first is 10 + 8 / 4 * 4 = 18. `from` must not lie before
  // `start`.
  const int64_t first = start + (int64_t{from} - start + pitch - 1) / pitch * pitch;
  if (first >= to) return false;
  from = static_cast<int32_t>(first);
  // Ends right after the last position: for first 18 and to 30 that is 26, so `to` becomes 27.
  // Dividing the length 9 by the pitch, rounded up, then gives the 3 positions.
  to = static_cast<int32_t>(first + (to - first - 1) / pitch * pitch + 1);
  return true;
}

template <typename Sample>
void loadRow(const Sample* samples, ptrdiff_t step, std::span<float> values) {
  if constexpr (std::is_same_v<Sample, uint16_t>) {
    DoCopyArea16_R32(samples, values.data(), {.cols = static_cast<uint32_t>(values.size())},
                     {.col = step}, {}, UINT16_MAX);
  } else {
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<float>(samples[i * step] / kSampleRange<Sample>);
    }
  }
}

template <typename Sample>
void storeRow(std::span<const float> values, Sample* samples, ptrdiff_t step) {
  if constexpr (std::is_same_v<Sample, uint16_t>) {
    DoCopyAreaR32_16(values.data(), samples, {.cols = static_cast<uint32_t>(values.size())}, {},
                     {.col = step}, UINT16_MAX);
  } else {
    // The cast truncates, so integer types need the half to round: a scaled 99.7 is stored as 100.
    // Floating-point samples keep their fraction.
    constexpr double kRounding = std::is_floating_point_v<Sample> ? 0.0 : 0.5;
    for (size_t i = 0; i < values.size(); ++i) {
      samples[i * step] =
          static_cast<Sample>(clipToUnit(values[i]) * kSampleRange<Sample> + kRounding);
    }
  }
}

}  // namespace

void NalvoDngAreaSpec::getData(NalvoDngStream& stream) {
  area = readRect(stream);
  // The list follows the order of the fields in the stream and must not be rearranged.
  for (uint32_t* field : {&firstPlane, &planes, &rowPitch, &colPitch}) {
    *field = stream.get_NMUINT32();
  }
  if (planes == 0) throwBadFormat("NalvoDngAreaSpec::getData 1");
  // Both pitches are divisors in alignToPitch and in the row and column counts.
  if (rowPitch == 0 || colPitch == 0) throwBadFormat("NalvoDngAreaSpec::getData 2");
  if (area.isEmpty()) throwBadFormat("NalvoDngAreaSpec::getData 3");

  int32_t height = 0;
  int32_t width = 0;
  // Two valid 32-bit edges can lie further apart than an int32_t can hold.
  if (!SafeInt32Sub(area.bottom, area.top, &height) ||
      !SafeInt32Sub(area.right, area.left, &width)) {
    throwBadFormat("NalvoDngAreaSpec::getData 4");
  }
  // A pitch beyond the side selects only the first row or column, as does one equal to it: 1000 on
  // a height of 10 becomes 10. The area is not empty, so the pitch stays at least 1.
  rowPitch = std::min<uint32_t>(rowPitch, height);
  colPitch = std::min<uint32_t>(colPitch, width);
}

NalvoDngRect NalvoDngAreaSpec::getOverlap(const NalvoDngRect& tile) const {
  if (area.isEmpty()) return tile;
  NalvoDngRect overlap = area & tile;
  // Positions are counted from the area's corner, not the tile's, so that adjoining tiles continue
  // one grid.
  const bool selectsAny = !overlap.isEmpty() &&
                          alignToPitch(area.top, rowPitch, overlap.top, overlap.bottom) &&
                          alignToPitch(area.left, colPitch, overlap.left, overlap.right);
  return selectsAny ? overlap : NalvoDngRect{};
}

AreaOpcode::Selection AreaOpcode::select(const StageContext& context, NalvoDngImage& image,
                                         const NalvoDngRect& area) const {
  const Placement placement = placementOf(context, image);
  Selection selection{image.buffer(), placement.whole, spec_.getOverlap(placement.toWhole(area))};
  // Relabels the buffer with whole-image coordinates, so that positions from `overlap` can address
  // it directly.
  selection.buffer.area = placement.toWhole(image.bounds());
  // The second test also keeps the unsigned subtraction below from wrapping. With 3 planes in the
  // image, a first plane of 1 and 5 planes asked for, 2 are selected.
  if (!selection.overlap.isEmpty() && spec_.firstPlane < image.planes()) {
    selection.planes = std::min(spec_.planes, image.planes() - spec_.firstPlane);
  }
  return selection;
}

void AreaOpcode::transformRows(const Selection& selection, const RowTransform& transform) const {
  const NalvoDngRect& overlap = selection.overlap;
  // Moves from one selected column to the next, so `values` holds the selected samples without
  // gaps.
  const ptrdiff_t step = selection.buffer.steps.col * spec_.colPitch;
  std::vector<float> values(spec_.colsIn(overlap));
  withSampleType(selection.buffer.pixelType, [&]<typename Sample>(Sample) {
    for (uint32_t index = 0; index < spec_.rowsIn(overlap); ++index) {
      // overlap.top is itself a selected row, thanks to alignToPitch, so whole pitches from there
      // meet only selected rows.
      const int32_t row = overlap.top + static_cast<int32_t>(index * spec_.rowPitch);
      for (uint32_t i = 0; i < selection.planes; ++i) {
        auto* samples = selection.buffer.at<Sample>(row, overlap.left, spec_.firstPlane + i);
        loadRow(samples, step, values);
        transform(values, row, spec_.firstPlane + i);
        storeRow(values, samples, step);
      }
    }
  });
}

}  // namespace nalvo::dng
