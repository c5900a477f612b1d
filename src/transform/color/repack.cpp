// The conversions that only move bits: between the YUV layouts, and to RGB565.
#include "transform/color/repack.h"

#include <cstring>
#include <limits>

#include "nalvo/transform/color.h"
#include "transform/color/converter.h"
#include "transform/color/repack_rows.h"

using namespace nalvo::transform;

namespace {

// Rearranges the chroma of 4:2:0 images and packs RGBA into RGB565. The exported converters differ
// only in how they choose between the pool and the calling thread. The layout changes meet in
// changeLayout, which turns runs of chroma pairs into records for a band task; packPixels does the
// same with runs of pixel rows. Where no bands are wanted, or runBands returns false, the calling
// thread does the whole image.
constexpr size_t kMostUnbandedPixels = size_t{2048} * 2048;
constexpr int kChromaBandRows = 512;

// The limit itself stays on the calling thread: 2048 x 2048 is 4194304 pixels and is not banded,
// while one more row is.
Threads chromaThreadsFor(Extent size) { return poolIf(size.area() > kMostUnbandedPixels); }

// Copies the luma plane while bands of chroma rows run. `recordFor(firstPair, pairs)` makes the
// record of a run of pairs.
template <class Record, class RecordFor>
void changeLayout(Extent size, const uint8_t* source, uint8_t* destination, Threads threads,
                  void (*task)(Record*), RecordFor recordFor) {
  if (size.isEmpty() || source == nullptr || destination == nullptr) return;
  const Extent chroma = size.chroma();
  const auto copyLuma = [&] { std::memcpy(destination, source, size.area()); };
  const auto describe = [&](Record& record, Band band) {
    // The pairs above the band give its first index. With chroma 960 pairs wide, a band of 512
    // rows from row 512 starts at pair 491520 and holds 491520 pairs. The count is a 32-bit
    // product, so bands are used only after fitsRecords has held.
    record = recordFor(Extent{chroma.width, band.first}.area(), chroma.width * band.rows);
  };
  // A record counts its pairs in 32 bits, which any single row allows.
  const bool fitsRecords =
      chroma.area() <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
  const BandPlan plan = BandPlan::nearest(chroma.height, kChromaBandRows);
  if (threads == Threads::Pool && fitsRecords &&
      runBands(kColorBands, plan, task, describe, copyLuma)) {
    return;
  }
  // Starts from the beginning, luma included, and relies on nothing that runBands may have done
  // before it returned false.
  copyLuma();
  // One row per record keeps the pair count at the chroma width, so an image too large for
  // fitsRecords is converted here as well.
  for (int row = 0; row < chroma.height; ++row) {
    Record record;
    describe(record, {row, 1});
    task(&record);
  }
}

void reversePairs(Extent size, const uint8_t* source, uint8_t* destination, Threads threads) {
  changeLayout(size, source, destination, threads, _swap_uv, [&](size_t firstPair, int pairs) {
    // Both images hold pairs after the luma, so one offset serves source and destination; a pair
    // takes two bytes.
    const size_t offset = size.area() + 2 * firstPair;
    return PairSwapBand{pairs, destination + offset, source + offset};
  });
}

void interleaveChroma(ChromaOrder order, Extent size, const uint8_t* source, uint8_t* destination,
                      Threads threads) {
  SourcePlanes planes = SourcePlanes::packed(source, Layout::Planar, size);
  // The task writes the byte of its first plane first, so exchanging the two pointers is all that
  // separates NV21 from NV12.
  if (order == ChromaOrder::VU) std::swap(planes.data[1], planes.data[2]);
  changeLayout(size, source, destination, threads, _interleave_uv,
               [&](size_t firstPair, int pairs) {
                 // A pair is two bytes in the destination but one byte in each source plane: pair
                 // 1000 is written 2000 bytes after the luma and read at offset 1000 of both
                 // planes.
                 return InterleaveBand{pairs, destination + size.area() + 2 * firstPair,
                                       planes.data[1] + firstPair, planes.data[2] + firstPair};
               });
}

void packPixels(Extent size, const uint8_t* source, uint8_t* destination, Threads threads) {
  if (size.isEmpty() || source == nullptr || destination == nullptr) return;
  const auto describe = [&](Rgb565Band& record, Band band) {
    const size_t firstPixel = Extent{size.width, band.first}.area();
    // Four bytes are read and two written for each pixel. At width 100, a band from row 10 starts
    // at pixel 1000: source byte 4000, destination byte 2000.
    record = {size.width, band.rows, destination + 2 * firstPixel, source + 4 * firstPixel};
  };
  const BandPlan plan = BandPlan::roundedDown(size.height, kUsualBandRows);
  if (threads == Threads::Pool && runBands(kColorBands, plan, _rgba8888_to_rgb565_tp, describe)) {
    return;
  }
  // Rows follow each other without padding, so the whole image is a single run of pixels.
  packPixelsTo565(source, destination, size.area());
}

}  // namespace

void _swap_uv(PairSwapBand* band) {
  // The count is signed here but becomes a size_t in the row loop, where a negative one would turn
  // into a huge length; hence the test for more than zero.
  if (band != nullptr && band->pairs > 0) swapPairs(band->source, band->destination, band->pairs);
}

void _interleave_uv(InterleaveBand* band) {
  if (band != nullptr && band->pairs > 0) {
    interleavePlanes(band->first, band->second, band->destination, band->pairs);
  }
}

void _rgba8888_to_rgb565_tp(Rgb565Band* band) {
  if (band == nullptr) return;
  const Extent size{band->width, band->rows};
  if (!size.isEmpty()) packPixelsTo565(band->source, band->destination, size.area());
}

void yuv_nv_reverse(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  reversePairs({width, height}, src, dst, chromaThreadsFor({width, height}));
}
void _yuv_nv_reverse_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  reversePairs({width, height}, src, dst, Threads::Caller);
}
// Asks for the pool at any size, yet still ends on the calling thread if changeLayout cannot run
// bands.
void _yuv_nv_reverse_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  reversePairs({width, height}, src, dst, Threads::Pool);
}

void yuv420_to_nv12(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  interleaveChroma(ChromaOrder::UV, {width, height}, src, dst, chromaThreadsFor({width, height}));
}
void _yuv420_to_nv12_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  interleaveChroma(ChromaOrder::UV, {width, height}, src, dst, Threads::Caller);
}
void _yuv420_to_nv12_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  interleaveChroma(ChromaOrder::UV, {width, height}, src, dst, Threads::Pool);
}

void yuv420_to_nv21(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  interleaveChroma(ChromaOrder::VU, {width, height}, src, dst, chromaThreadsFor({width, height}));
}
void _yuv420_to_nv21_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  interleaveChroma(ChromaOrder::VU, {width, height}, src, dst, Threads::Caller);
}
void _yuv420_to_nv21_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  interleaveChroma(ChromaOrder::VU, {width, height}, src, dst, Threads::Pool);
}

// Height alone decides here, unlike the chroma converters, which go by area: 100 x 1200 asks for
// the pool, 4000 x 1000 does not.
void rgba8888_to_rgb565(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  packPixels({width, height}, src, dst, colorThreadsFor(height));
}
void _rgba8888_to_rgb565_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  packPixels({width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_rgb565_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  packPixels({width, height}, src, dst, Threads::Pool);
}
