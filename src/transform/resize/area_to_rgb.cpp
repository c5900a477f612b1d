// The area resizes that go on to convert their YUV result to RGB.
#include "nalvo/transform.h"
#include "transform/color/converter.h"
#include "transform/common/placement.h"
#include "transform/resize/area_entries.h"

using namespace nalvo::transform;

namespace {

// Resizes a YUV source into a temporary buffer and converts that buffer to RGB in the caller's
// memory. The exported functions only pair a converter with a family, and the two must agree on
// the layout: the family decides how the temporary buffer is filled, the converter how it is read.
// Plain forms give the destination and size directly, while keep_ratio forms take them from the
// request through AreaJob::placed. If the buffer cannot be had or the resize fails, no conversion
// takes place and nothing is reported.
void resizeThen(Converter convert, const AreaFamily& family, AreaJob job) {
  // The buffer and the conversion cover the whole canvas, which a request can make larger than the
  // resized picture.
  const Extent canvas = Placement::of(job.request, job.resized).canvas;
  // Kept before job.destination is redirected below, since the conversion still needs the caller's
  // address.
  uint8_t* const pixels = job.destination;
  nalvo::Buffer<uint8_t> resized;
  // The order matters: an empty canvas is turned away before its byte count is asked for. A 640 by
  // 480 canvas needs 640 * 480 * 3 / 2 = 460800 bytes here, against 1228800 for the finished RGBA.
  if (pixels == nullptr || canvas.isEmpty() ||
      !resized.allocate(PlaneList(family.layout, canvas).bytes())) {
    return;
  }
  // The job was passed by value, so the caller's copy keeps its address. The request travels on
  // unchanged and still supplies the placement.
  job.destination = resized.data();
  // Converting only after success keeps a partly filled buffer from reaching the caller's pixels.
  if (resizeArea(family, job, areaThreadsFor(job.sourceSize.height))) {
    convert(canvas.width, canvas.height, resized.data(), pixels);
  }
}

}  // namespace

void nalvo_resize_y_u_v_to_rgba(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                                uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                int32_t dstHeight) {
  resizeThen(yuv420_to_rgba8888, kAreaSeparatePlanes,
             {{{srcY, srcU, srcV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}});
}
void nalvo_resize_y_u_v_to_rgba_keep_ratio(const uint8_t* srcY, const uint8_t* srcU,
                                           const uint8_t* srcV, int32_t srcWidth, int32_t srcHeight,
                                           const TransformRequest* request) {
  resizeThen(yuv420_to_rgba8888, kAreaSeparatePlanes,
             AreaJob::placed({{srcY, srcU, srcV}}, {srcWidth, srcHeight}, request));
}

// Resizes exactly as the RGBA form does; only the order of the colour bytes that the converter
// writes differs.
void nalvo_resize_y_u_v_to_bgra(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                                uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                int32_t dstHeight) {
  resizeThen(yuv420_to_bgra8888, kAreaSeparatePlanes,
             {{{srcY, srcU, srcV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}});
}
void nalvo_resize_y_u_v_to_bgra_keep_ratio(const uint8_t* srcY, const uint8_t* srcU,
                                           const uint8_t* srcV, int32_t srcWidth, int32_t srcHeight,
                                           const TransformRequest* request) {
  resizeThen(yuv420_to_bgra8888, kAreaSeparatePlanes,
             AreaJob::placed({{srcY, srcU, srcV}}, {srcWidth, srcHeight}, request));
}

// The resize does not look at which byte of a pair is U and which is V. That knowledge lies in the
// converter alone.
void nalvo_resize_y_nv21_to_rgba(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                 int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                 int32_t dstHeight) {
  resizeThen(nv21_to_rgba8888, kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}});
}
void nalvo_resize_y_nv21_to_rgba_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                            int32_t srcWidth, int32_t srcHeight,
                                            const TransformRequest* request) {
  resizeThen(nv21_to_rgba8888, kAreaSeparatePairs,
             AreaJob::placed({{srcY, srcUV}}, {srcWidth, srcHeight}, request));
}

void nalvo_resize_y_nv21_to_bgra(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                 int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                 int32_t dstHeight) {
  resizeThen(nv21_to_bgra8888, kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}});
}
void nalvo_resize_y_nv21_to_bgra_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                            int32_t srcWidth, int32_t srcHeight,
                                            const TransformRequest* request) {
  resizeThen(nv21_to_bgra8888, kAreaSeparatePairs,
             AreaJob::placed({{srcY, srcUV}}, {srcWidth, srcHeight}, request));
}

// Shares kAreaSeparatePairs with the NV21 forms, because averaging keeps the byte order. Passing
// an nv21 converter here would swap U and V and so shift the colours.
void nalvo_resize_y_nv12_to_rgba(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                 int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                 int32_t dstHeight) {
  resizeThen(nv12_to_rgba8888, kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}});
}
void nalvo_resize_y_nv12_to_rgba_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                            int32_t srcWidth, int32_t srcHeight,
                                            const TransformRequest* request) {
  resizeThen(nv12_to_rgba8888, kAreaSeparatePairs,
             AreaJob::placed({{srcY, srcUV}}, {srcWidth, srcHeight}, request));
}

void nalvo_resize_y_nv12_to_bgra(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                 int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                 int32_t dstHeight) {
  resizeThen(nv12_to_bgra8888, kAreaSeparatePairs,
             {{{srcY, srcUV}}, dst, {srcWidth, srcHeight}, {dstWidth, dstHeight}});
}
void nalvo_resize_y_nv12_to_bgra_keep_ratio(const uint8_t* srcY, const uint8_t* srcUV,
                                            int32_t srcWidth, int32_t srcHeight,
                                            const TransformRequest* request) {
  resizeThen(nv12_to_bgra8888, kAreaSeparatePairs,
             AreaJob::placed({{srcY, srcUV}}, {srcWidth, srcHeight}, request));
}
