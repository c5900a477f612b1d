// The area resize, for every layout.
//
// Bands are cut from the source rows. A band writes the destination rows whose first sample row is
// among its own, and reads the second wherever that lies, so bands never share an output row.
#pragma once

#include "nalvo/transform/request.h"
#include "transform/common/bands.h"
#include "transform/resize/area_rows.h"

// Where the sampling of a plane stands at a source row. Positions and indices wrap at 32 bits.
struct AreaWalk {
  int32_t startRow;
  uint32_t firstPosition;   // of the next first sample, on SampleAxis's scale
  uint32_t secondPosition;  // of the next second sample
  uint32_t rowBase;         // where the start row begins on that scale
  uint32_t indices[4];      // the destination units that the next four samples belong to
};

// One band of an area resize.
struct resize_arg {
  AreaWalk luma;
  AreaWalk chroma;
  int32_t sourceWidth;
  int32_t sourceHeight;
  int32_t sourceStride;  // pixels
  int32_t sourcePlaneRows;
  int32_t resizedWidth;
  int32_t resizedHeight;
  int32_t bandRows;
  size_t lumaOffset;  // bytes to the band's first source rows
  size_t chromaOffset;
  const uint8_t* source;
  uint8_t* destination;
  const uint8_t* sourceU;  // or the chroma pairs
  const uint8_t* sourceV;
  uint8_t* workBuffer;  // these two stay null: sums go straight to the destination
  uint16_t* wideSums;
  int32_t lumaRows;  // source rows of the band
  int32_t chromaRows;
  uint32_t done;                    // the task's last act is a release store of 1
  const TransformRequest* request;  // the canvas and the offset, or null
};

namespace nalvo::transform {

struct AreaFamily {
  Layout layout;
  void (*task)(resize_arg*);
  Averaging averaging = Averaging::QuarterEach;
};

struct AreaJob {
  SourcePlanes source;
  uint8_t* destination = nullptr;
  Extent sourceSize;
  Extent resized;
  const TransformRequest* request = nullptr;  // for the source stride and the placement

  // The job of a keep-ratio form; one that will be refused for a null request.
  static AreaJob placed(SourcePlanes source, Extent sourceSize, const TransformRequest* request);
};

constexpr Threads areaThreadsFor(int sourceHeight) {
  constexpr int kLeastBandedHeight = 1024;
  return poolIf(sourceHeight >= kLeastBandedHeight);
}

// Crops what overhangs the canvas. A source without rows gives zero sums, and needs no pixels.
// Returns false when the job is refused and nothing was written.
bool resizeArea(const AreaFamily& family, const AreaJob& job, Threads threads);

// Places packed pixels by first cutting the request's sizes down to what the canvas shows.
void resizeAreaClipped(const AreaFamily& family, const uint8_t* source, Extent sourceSize,
                       TransformRequest* request, Threads threads);

void resizeAreaBand(const AreaFamily& family, resize_arg* band);

struct AreaScale {
  Extent source;
  Extent resized;
  int pitch;  // destination pixels from one row to the next
};

// Sets the fields of a record that depend on its source rows.
void moveToBand(resize_arg& record, Layout layout, const AreaScale& scale, Band band);
void advanceBand(resize_arg* record, Layout layout, const AreaScale& scale);

}  // namespace nalvo::transform
