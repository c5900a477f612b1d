// The exported inner stages of the area resize, and the families that they make up.
#pragma once

#include "transform/resize/area.h"

// The whole-image bodies and band splitters of the entries in nalvo/transform/resize.h.
using PackedResizeFn = void(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                            int32_t dstWidth, int32_t dstHeight);
NALVO_EXPORT PackedResizeFn nalvo_resize_rgba8888_tps;
NALVO_EXPORT PackedResizeFn nalvo_resize_yuv420_sg, nalvo_resize_yuv420_tps;
NALVO_EXPORT PackedResizeFn nalvo_resize_nv21_sg, nalvo_resize_nv21_tps;

using PlacedResizeFn = void(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                            TransformRequest* request);
NALVO_EXPORT PlacedResizeFn nalvo_resize_rgba_keep_ratio_sg, nalvo_resize_rgba_keep_ratio_tps;

// In these two forms the request may be null. With one, dst holds its canvas.
using ThreePlaneResizeFn = void(const uint8_t* srcY, const uint8_t* srcU, const uint8_t* srcV,
                                uint8_t* dst, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                int32_t dstHeight, const TransformRequest* request);
NALVO_EXPORT ThreePlaneResizeFn nalvo_resize_y_u_v_sg, nalvo_resize_y_u_v_tps;

using TwoPlaneResizeFn = void(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                              int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                              int32_t dstHeight, const TransformRequest* request);
NALVO_EXPORT TwoPlaneResizeFn nalvo_resize_y_nv_sg, nalvo_resize_y_nv_tps;

using AreaTaskFn = void(resize_arg* band);
NALVO_EXPORT AreaTaskFn _resize_rgba8888_tp, _resize_rgba8888_keep_ratio_tp, _resize_yuv420_tp,
    _resize_nv21_tp, _resize_y_u_v_tp, _resize_y_nv21_tp;

// Each turns a copy of one band's record into the next band's.
using NextBandFn = void(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                        resize_arg* band);
NALVO_EXPORT NextBandFn nalvo_resize_rgba8888_get_pos, nalvo_resize_yuv420_get_pos,
    nalvo_resize_nv21_get_pos;
NALVO_EXPORT void nalvo_resize_rgba8888_get_pos_keep_ratio(int32_t srcWidth, int32_t srcHeight,
                                                           int32_t dstWidth, int32_t dstHeight,
                                                           int32_t canvasWidth, resize_arg* band);

namespace nalvo::transform {

inline constexpr AreaFamily kAreaFourBytes{Layout::FourBytes, _resize_rgba8888_tp};
inline constexpr AreaFamily kAreaFourBytesPlaced{Layout::FourBytes, _resize_rgba8888_keep_ratio_tp};
inline constexpr AreaFamily kAreaPlanar{Layout::Planar, _resize_yuv420_tp};
inline constexpr AreaFamily kAreaExactSemiPlanar{Layout::SemiPlanar, _resize_nv21_tp,
                                                 Averaging::Exact};
inline constexpr AreaFamily kAreaSeparatePlanes{Layout::Planar, _resize_y_u_v_tp};
inline constexpr AreaFamily kAreaSeparatePairs{Layout::SemiPlanar, _resize_y_nv21_tp};
inline constexpr AreaFamily kAreaThreeBytes{Layout::ThreeBytes, nullptr};  // never in bands

}  // namespace nalvo::transform
