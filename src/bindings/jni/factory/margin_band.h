// A band with margin rows above and below it: the "4BDX" form of band decoding.
#pragma once

#include "bindings/jni/java_source.h"
#include "bindings/jni/job_handles.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jni {

struct MarginBand {
  Size image;  // of the whole output
  jint mode;
  jint rows;  // without the margins
  bool choosesDecoder = false;
  jint index = 0;  // of that decoder: 1 starts at the top, k + 1 at mid-point k

  // On each side. One row of halved chroma takes two of luma.
  static constexpr uint32_t marginOf(ColorType type) { return isYuv420(type) ? 2 : 1; }

  bool hasBandSizedOutput() const {
    return mode == NALVO_BAND_AT_BUFFER_START ||
           mode == (NALVO_BAND_AT_BUFFER_START | NALVO_BAND_KEEP_REGION_MAP);
  }
  bool hasSoundRows() const { return rows > 0 && rows % 2 == 0; }

  // For sound rows.
  Size sizeWithMargins(ColorType type) const {
    return {image.width, static_cast<uint32_t>(rows) + 2 * marginOf(type)};
  }

  // Returns a NALVO_BAND_ result.
  jint decode(DecInfo& job, void* pixels) const {
    if (!choosesDecoder) {
      return NALVODRUV_DecodeJPEGIter4BDX(&job, pixels, image.width, image.height, mode, rows);
    }
    if (index < 0 || index > job.midPoints.count + 1) return NALVO_BAND_FAILED;
    return NALVODRUV_DecodeJPEGMidpIter4BDX(&job, pixels, image.width, image.height, mode, index,
                                            rows);
  }
};

}  // namespace nalvo::jni
