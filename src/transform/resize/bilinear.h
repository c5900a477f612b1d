// The bilinear resize behind nx_bilinear, and its exported inner stages.
#pragma once

#include "nalvo/transform/request.h"
#include "transform/common/bands.h"

// One band of a bilinear resize.
struct bilinear_arg {
  const TransformRequest* request;  // or null
  int32_t sourceWidth;
  int32_t sourceHeight;
  int32_t columns;  // the part of the resized image that the canvas shows
  int32_t rows;
  const uint8_t* source;
  uint8_t* destination;
  uint32_t colorType;
  const int32_t* columnFractions;  // Q12
  const int32_t* rowFractions;
  const int32_t* columnPositions;
  const int32_t* rowPositions;
  int32_t firstRow;
  int32_t endRow;
  int32_t canvasWidth;
  ptrdiff_t sourcePitch;  // bytes
  int32_t bytesPerPixel;  // of the first plane
  // How many of the last columns, and of the band's last rows, sample the last two of the source.
  // They are not interpolated in that direction, which keeps chroma reads inside their plane.
  int32_t tailColumns;
  int32_t tailRows;
};

// nx_bilinear on the calling thread.
NALVO_EXPORT void nx_bilinear_sg(const uint8_t* src, uint8_t* dst, int32_t srcWidth,
                                 int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                 uint32_t colorType, const TransformRequest* request);
NALVO_EXPORT void _nx_bilinear_tp(bilinear_arg* band);

namespace nalvo::transform {

struct BilinearJob {
  const uint8_t* source = nullptr;
  uint8_t* destination = nullptr;
  Extent sourceSize;
  Extent resized;
  uint32_t colorType = 0;
  const TransformRequest* request = nullptr;  // overrides the source size and the color type
};

// nx_bilinear with a result: false when the job was refused or memory ran out, and nothing was
// written.
bool resizeBilinear(const BilinearJob& job);

// nx_bilinear_ex with the same result, for a job without a request.
bool resizeBilinearInSteps(const BilinearJob& job);

}  // namespace nalvo::transform
