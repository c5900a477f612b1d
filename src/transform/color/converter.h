// What the colour conversions share.
#pragma once

#include "transform/common/bands.h"

// The form of every converter between packed images, of its whole-image body and of its splitter.
using ConverterFn = void(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst);

namespace nalvo::transform {

using Converter = ConverterFn*;

// How a 4:2:0 image stores its chroma: as I420, NV12 or NV21.
enum class ChromaOrder { Planes, UV, VU };

constexpr Layout layoutOf(ChromaOrder order) {
  return order == ChromaOrder::Planes ? Layout::Planar : Layout::SemiPlanar;
}

constexpr int kVideoBlack = 16;

inline constexpr BandFamily kColorBands{
    kColorLog,
    {"csc arg malloc fail!", "csc arg[%d] malloc fail!", "csc arg[%d] malloc fail!"},
    Completion::Join};

constexpr Threads colorThreadsFor(int height) {
  constexpr int kLeastBandedHeight = 1200;
  return poolIf(height >= kLeastBandedHeight);
}

// A band record together with what its plane list points to: four cells, each holding a row
// pointer. It must stay where it is once linked.
template <class Record, class Byte>
struct RecordWithCells : Record {
  std::array<Byte*, 4> cells{};
  std::array<Byte**, 4> list{};

  Byte** const* link(const std::array<Byte*, 4>& rows) {
    cells = rows;
    for (size_t i = 0; i < cells.size(); ++i) list[i] = &cells[i];
    return list.data();
  }
};

}  // namespace nalvo::transform
