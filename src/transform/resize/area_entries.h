// The exported inner stages of the area resize, and the families that they make up.
#pragma once

#include "transform/resize/area.h"

// The whole-image bodies and band splitters of the entries in nalvo/transform/resize.h.
NALVO_EXPORT void nalvo_resize_rgba8888_tps(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                            int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
NALVO_EXPORT void nalvo_resize_yuv420_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                         int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
NALVO_EXPORT void nalvo_resize_yuv420_tps(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                          int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
NALVO_EXPORT void nalvo_resize_nv21_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                       int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
NALVO_EXPORT void nalvo_resize_nv21_tps(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                        int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
NALVO_EXPORT void nalvo_resize_rgba_keep_ratio_sg(const uint8_t* src, int32_t srcWidth,
                                                  int32_t srcHeight, TransformRequest* request);
NALVO_EXPORT void nalvo_resize_rgba_keep_ratio_tps(const uint8_t* src, int32_t srcWidth,
                                                   int32_t srcHeight, TransformRequest* request);

// With a request, which may be null, dst holds its canvas.
NALVO_EXPORT void nalvo_resize_y_u_v_sg(const uint8_t* srcY, const uint8_t* srcU,
                                        const uint8_t* srcV, uint8_t* dst, int32_t srcWidth,
                                        int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                        const TransformRequest* request);
NALVO_EXPORT void nalvo_resize_y_u_v_tps(const uint8_t* srcY, const uint8_t* srcU,
                                         const uint8_t* srcV, uint8_t* dst, int32_t srcWidth,
                                         int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                         const TransformRequest* request);
NALVO_EXPORT void nalvo_resize_y_nv_sg(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                       int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                       int32_t dstHeight, const TransformRequest* request);
NALVO_EXPORT void nalvo_resize_y_nv_tps(const uint8_t* srcY, const uint8_t* srcUV, uint8_t* dst,
                                        int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                        int32_t dstHeight, const TransformRequest* request);

// The band tasks.
NALVO_EXPORT void _resize_rgba8888_tp(resize_arg* band);
NALVO_EXPORT void _resize_rgba8888_keep_ratio_tp(resize_arg* band);
NALVO_EXPORT void _resize_yuv420_tp(resize_arg* band);
NALVO_EXPORT void _resize_nv21_tp(resize_arg* band);
NALVO_EXPORT void _resize_y_u_v_tp(resize_arg* band);
NALVO_EXPORT void _resize_y_nv21_tp(resize_arg* band);

// Each turns a copy of one band's record into the next band's.
NALVO_EXPORT void nalvo_resize_rgba8888_get_pos(int32_t srcWidth, int32_t srcHeight,
                                                int32_t dstWidth, int32_t dstHeight,
                                                resize_arg* band);
NALVO_EXPORT void nalvo_resize_rgba8888_get_pos_keep_ratio(int32_t srcWidth, int32_t srcHeight,
                                                           int32_t dstWidth, int32_t dstHeight,
                                                           int32_t canvasWidth, resize_arg* band);
NALVO_EXPORT void nalvo_resize_yuv420_get_pos(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                              int32_t dstHeight, resize_arg* band);
NALVO_EXPORT void nalvo_resize_nv21_get_pos(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                            int32_t dstHeight, resize_arg* band);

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
