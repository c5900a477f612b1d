// The RGBA to YUV converters: their rows and bands.
#include "transform/color/rgb_to_yuv.h"

#include <algorithm>

#include "nalvo/transform/color.h"
#include "transform/color/rgb_to_yuv_rows.h"

using namespace nalvo::transform;

namespace {

// Converts RGBA images to 4:2:0 YUV, with a constant for each pairing of chroma order and colour
// matrix. An exported converter passes its constant and a thread choice to convertImage, which
// describes bands as records of row pointers and runs them on the pool or as one band on the
// calling thread. Both ways lead to convertBand, which hands single rows to convertRgbaRow. The
// exported band tasks enter at convertBand directly, with a record from their caller.
constexpr RgbToYuv kI420{ChromaOrder::Planes, kToBt601};
constexpr RgbToYuv kI420Bt709{ChromaOrder::Planes, kToBt709};
constexpr RgbToYuv kNv12{ChromaOrder::UV, kToBt601};
constexpr RgbToYuv kNv12Bt709{ChromaOrder::UV, kToBt709};
constexpr RgbToYuv kNv21{ChromaOrder::VU, kToBt601};
constexpr RgbToYuv kNv21Bt709{ChromaOrder::VU, kToBt709};
constexpr RgbToYuv kNv21FullRange{ChromaOrder::VU, kToFullRange};

void convertBand(const RgbToYuv& format, const RgbToYuvBand* band) {
  if (band == nullptr) return;
  // Only the pitch of the second plane is wanted, so an extent of one row will do.
  const ptrdiff_t chromaPitch = PlaneList(layoutOf(format.chroma), {band->width, 1})[1].pitch();
  const ConstRows pixels{band->input, ptrdiff_t{band->width} * 4};
  // Each entry of output_buf points to a cell that holds the row pointer, hence the double
  // dereference.
  const Rows luma{*band->output_buf[0], band->width};
  const Rows u{*band->output_buf[1], chromaPitch};
  // With interleaved chroma both names stand for the one row of pairs, and the third cell is not
  // read.
  const Rows v = format.chroma == ChromaOrder::Planes ? Rows{*band->output_buf[2], chromaPitch} : u;
  for (int y = 0; y < band->rows; ++y) {
    RgbaRow row{pixels[y], luma[y], {}};
    // Chroma is handed over on even rows only, and odd rows keep it empty. The count starts at the
    // band's own first row, so a band must begin at an even image row. Five rows use chroma rows
    // 0, 1 and 2.
    if (y % 2 == 0) row.chroma = {u[y / 2], v[y / 2]};
    convertRgbaRow(format, row, band->width);
  }
}

// A task receives nothing but its record, so the format has to travel inside it. The exported
// tasks take the plain band instead and name their format themselves.
struct FormatBand : RecordWithCells<RgbToYuvBand, uint8_t> {
  const RgbToYuv* format = nullptr;

  static void convert(FormatBand* band) { convertBand(*band->format, band); }
};

void convertImage(const RgbToYuv& format, Extent size, const uint8_t* source, uint8_t* destination,
                  Threads threads) {
  if (size.isEmpty() || source == nullptr || destination == nullptr) return;
  const PlaneList planes(layoutOf(format.chroma), size);
  const ConstRows pixels{source, ptrdiff_t{size.width} * 4};
  const auto describe = [&](FormatBand& record, Band band) {
    std::array<uint8_t*, 4> rows{};
    for (int i = 0; i < planes.count(); ++i) {
      // Each plane translates the band of image rows into its own rows before the pointer is
      // taken. Cells beyond the last plane stay null.
      rows[i] = planes[i].rowsIn(destination)[planes[i].shareOf(band).first];
    }
    // Assigns only the base part of the record. The cells that link fills lie outside that part,
    // so the assignment leaves them alone, but output_buf then points into this very record, which
    // must not be copied or moved afterwards.
    static_cast<RgbToYuvBand&>(record) = {size.width, band.rows, pixels[band.first], nullptr,
                                          record.link(rows)};
    record.format = &format;
  };
  const BandPlan plan = BandPlan::nearest(size.height, kUsualBandRows);
  if (threads == Threads::Pool && runBands(kColorBands, plan, FormatBand::convert, describe)) {
    return;
  }
  // The image as a single band from row 0, taken when no pool is asked for or runBands returns
  // false. The record is described in place, so its inner pointers hold until convert returns.
  FormatBand whole;
  describe(whole, {0, size.height});
  FormatBand::convert(&whole);
}

}  // namespace

// The I420 converters stay on the calling thread at any height, so this one and its _sg form do
// the same work.
void rgba8888_to_yuv420(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kI420, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_yuv420_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kI420, {width, height}, src, dst, Threads::Caller);
}

void rgba8888_to_yuv420_709(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kI420Bt709, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_yuv420_709_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kI420Bt709, {width, height}, src, dst, Threads::Caller);
}

void rgba8888_to_nv12(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  // Asks for the pool from a height of 1200 rows, whatever the width.
  convertImage(kNv12, {width, height}, src, dst, colorThreadsFor(height));
}
void _rgba8888_to_nv12_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv12, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_nv12_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv12, {width, height}, src, dst, Threads::Pool);
}
// Needs no format in the record, as kNv12 is fixed here; a null band is ignored.
void _rgba8888_to_nv12_tp(RgbToYuvBand* band) { convertBand(kNv12, band); }

void rgba8888_to_nv12_709(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv12Bt709, {width, height}, src, dst, colorThreadsFor(height));
}
void _rgba8888_to_nv12_709_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv12Bt709, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_nv12_709_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv12Bt709, {width, height}, src, dst, Threads::Pool);
}
void _rgba8888_to_nv12_709_tp(RgbToYuvBand* band) { convertBand(kNv12Bt709, band); }

void rgba8888_to_nv21(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21, {width, height}, src, dst, colorThreadsFor(height));
}
void _rgba8888_to_nv21_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_nv21_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21, {width, height}, src, dst, Threads::Pool);
}
void _rgba8888_to_nv21_tp(RgbToYuvBand* band) { convertBand(kNv21, band); }

void rgba8888_to_nv21_709(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21Bt709, {width, height}, src, dst, colorThreadsFor(height));
}
void _rgba8888_to_nv21_709_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21Bt709, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_nv21_709_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21Bt709, {width, height}, src, dst, Threads::Pool);
}
void _rgba8888_to_nv21_709_tp(RgbToYuvBand* band) { convertBand(kNv21Bt709, band); }

// Same V-first layout as the NV21 converters; only the matrix differs.
void rgba8888_to_cbcr21(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21FullRange, {width, height}, src, dst, colorThreadsFor(height));
}
void _rgba8888_to_cbcr21_sg(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21FullRange, {width, height}, src, dst, Threads::Caller);
}
void _rgba8888_to_cbcr21_tps(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst) {
  convertImage(kNv21FullRange, {width, height}, src, dst, Threads::Pool);
}
void _rgba8888_to_cbcr21_tp(RgbToYuvBand* band) { convertBand(kNv21FullRange, band); }

int32_t clip(int32_t value) { return std::clamp(value, 0, 255); }
