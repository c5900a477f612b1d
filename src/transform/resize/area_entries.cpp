// The exported names of the area resize.
#include "transform/resize/area_entries.h"

#include "nalvo/transform/resize.h"

using namespace nalvo::transform;

namespace {

// Ties each exported name to an area family and a choice of threads, then hands the call to the
// shared resize code. A packed buffer goes through resizePacked, which splits it into planes,
// while the forms with separate planes build their job straight from the caller's pointers. The
// band tasks further down close a loop: a family holds a pointer to its task, and that task passes
// the same family to resizeAreaBand, so the two must be changed together. The whole-image entries
// return void, so a failed resize is not reported to the caller.
void resizePacked(const AreaFamily& family, const uint8_t* source, uint8_t* destination,
                  Extent sourceSize, Extent resized, Threads threads) {
  // The planes are located from family.layout and the source size alone, so the family must match
  // the way the buffer is really laid out. No request is given, so the picture fills the whole
  // destination.
  resizeArea(
      family,
      {SourcePlanes::packed(source, family.layout, sourceSize), destination, sourceSize, resized},
      threads);
}

}  // namespace

// The choice of threads follows the height of the source, not of the result: shrinking 4000 rows
// to 40 is treated just like enlarging them.
void nalvo_resize_rgba8888(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                           int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaFourBytes, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               areaThreadsFor(srcHeight));
}
// Stays on the calling thread at any height, and takes the same family as the plain form.
void nalvo_resize_rgba8888_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                              int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaFourBytes, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               Threads::Caller);
}
// Asks for the pool whatever the height, without consulting areaThreadsFor.
void nalvo_resize_rgba8888_tps(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                               int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaFourBytes, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               Threads::Pool);
}

void nalvo_resize_yuv420(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                         int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaPlanar, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               areaThreadsFor(srcHeight));
}
void nalvo_resize_yuv420_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                            int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaPlanar, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               Threads::Caller);
}
void nalvo_resize_yuv420_tps(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                             int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaPlanar, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, Threads::Pool);
}

// This family names Averaging::Exact, which adds whole samples before it quarters the sum. Four
// samples of 255 make 1020 and give 255, where quartering each one first gives 4 * 63 = 252.
// Moving this entry to another family would change its pixels.
void nalvo_resize_nv21(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                       int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaExactSemiPlanar, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               areaThreadsFor(srcHeight));
}
void nalvo_resize_nv21_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                          int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaExactSemiPlanar, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               Threads::Caller);
}
void nalvo_resize_nv21_tps(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                           int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaExactSemiPlanar, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               Threads::Pool);
}

// Has to stay with Threads::Caller, because kAreaThreeBytes carries nullptr in place of a band
// task and a pool would have nothing to run.
void nalvo_resize_rgb888(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                         int32_t dstWidth, int32_t dstHeight) {
  resizePacked(kAreaThreeBytes, src, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight},
               Threads::Caller);
}

// Neither a destination nor a resized size is among the arguments, so both have to come from the
// request. The placed family differs from kAreaFourBytes only in its task, which keeps bands of a
// placed picture on the keep_ratio path.
void nalvo_resize_rgba8888_keep_ratio(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                      TransformRequest* request) {
  resizeAreaClipped(kAreaFourBytesPlaced, src, {srcWidth, srcHeight}, request,
                    areaThreadsFor(srcHeight));
}
void nalvo_resize_rgba_keep_ratio_sg(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                     TransformRequest* request) {
  resizeAreaClipped(kAreaFourBytesPlaced, src, {srcWidth, srcHeight}, request, Threads::Caller);
}
void nalvo_resize_rgba_keep_ratio_tps(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                      TransformRequest* request) {
  resizeAreaClipped(kAreaFourBytesPlaced, src, {srcWidth, srcHeight}, request, Threads::Pool);
}

// The caller's three pointers are used as they are, so the planes need not lie in one buffer. The
// order Y, U, V matters, since planes are told apart by their index.
void nalvo_resize_y_u_v(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV, uint8_t* dst,
                        int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  resizeArea(kAreaSeparatePlanes,
             {{{srcY, srcU, srcV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}},
             areaThreadsFor(srcHeight));
}
// AreaJob::placed fills in what the argument list lacks, the destination and the resized size,
// from the request.
void nalvo_resize_y_u_v_keep_ratio(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                                   int32_t srcWidth, int32_t srcHeight,
                                   const TransformRequest* request) {
  resizeArea(kAreaSeparatePlanes,
             AreaJob::placed({{srcY, srcU, srcV}}, {srcWidth, srcHeight}, request),
             areaThreadsFor(srcHeight));
}
// Unlike the keep_ratio form, this one takes dst and the resized size beside the request, so the
// job is written out in full instead of going through AreaJob::placed.
void nalvo_resize_y_u_v_sg(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                           uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                           int32_t dstHeight, const TransformRequest* request) {
  resizeArea(kAreaSeparatePlanes,
             {{{srcY, srcU, srcV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, request},
             Threads::Caller);
}
void nalvo_resize_y_u_v_tps(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                            uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                            int32_t dstHeight, const TransformRequest* request) {
  resizeArea(kAreaSeparatePlanes,
             {{{srcY, srcU, srcV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, request},
             Threads::Pool);
}

// Only two plane pointers are given, and the rest of the plane array becomes null. The two bytes
// of a chroma pair are averaged separately and keep their order, so the same code serves pairs
// stored as UV or as VU.
void nalvo_resize_y_nv21(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst, int32_t srcWidth,
                         int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  resizeArea(kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}},
             areaThreadsFor(srcHeight));
}
void nalvo_resize_y_nv21_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV, int32_t srcWidth,
                                    int32_t srcHeight, const TransformRequest* request) {
  resizeArea(kAreaSeparatePairs, AreaJob::placed({{srcY, srcUV}}, {srcWidth, srcHeight}, request),
             areaThreadsFor(srcHeight));
}
void nalvo_resize_y_nv_sg(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst, int32_t srcWidth,
                          int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                          const TransformRequest* request) {
  resizeArea(kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, request},
             Threads::Caller);
}
void nalvo_resize_y_nv_tps(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                           int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                           const TransformRequest* request) {
  resizeArea(kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}, request},
             Threads::Pool);
}

// A band record does not say which family it belongs to, so each family needs a task of its own
// that supplies it.
void _resize_rgba8888_tp(resize_arg* band) { resizeAreaBand(kAreaFourBytes, band); }
void _resize_rgba8888_keep_ratio_tp(resize_arg* band) {
  resizeAreaBand(kAreaFourBytesPlaced, band);
}
void _resize_yuv420_tp(resize_arg* band) { resizeAreaBand(kAreaPlanar, band); }
// Must name the exact family again, or rows made in bands would be averaged differently from rows
// made in one piece.
void _resize_nv21_tp(resize_arg* band) { resizeAreaBand(kAreaExactSemiPlanar, band); }
void _resize_y_u_v_tp(resize_arg* band) { resizeAreaBand(kAreaSeparatePlanes, band); }
void _resize_y_nv21_tp(resize_arg* band) { resizeAreaBand(kAreaSeparatePairs, band); }

// Changes the record in place, so bands are worked out in order, each from a copy of the one
// before. Without a canvas the rows are as wide as the picture, hence dstWidth twice.
void nalvo_resize_rgba8888_get_pos(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                   int32_t dstHeight, resize_arg* band) {
  advanceBand(band, Layout::FourBytes, {{srcWidth, srcHeight}, {dstWidth, dstHeight}, dstWidth});
}
// The canvas width is passed apart because it sets the distance between rows. A picture 300 pixels
// wide in a canvas of 400 has rows 400 * 4 = 1600 bytes apart, not 1200.
void nalvo_resize_rgba8888_get_pos_keep_ratio(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                              int32_t dstHeight, int32_t canvasWidth,
                                              resize_arg* band) {
  advanceBand(band, Layout::FourBytes, {{srcWidth, srcHeight}, {dstWidth, dstHeight}, canvasWidth});
}
void nalvo_resize_yuv420_get_pos(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                 int32_t dstHeight, resize_arg* band) {
  advanceBand(band, Layout::Planar, {{srcWidth, srcHeight}, {dstWidth, dstHeight}, dstWidth});
}
// Takes only the layout, as averaging has no part in where a band begins.
void nalvo_resize_nv21_get_pos(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                               int32_t dstHeight, resize_arg* band) {
  advanceBand(band, Layout::SemiPlanar, {{srcWidth, srcHeight}, {dstWidth, dstHeight}, dstWidth});
}
