// Where the threaded decodes cut an image or a region into bands, and which strategy serves a
// request. Everything here is a pure function of sizes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace nalvo::jpeg {

struct RowSpan {
  uint32_t top = 0;
  uint32_t rows = 0;

  bool operator==(const RowSpan&) const = default;
};

// `totalRows` rows cut into a first band and equal later ones; the last takes what is left.
struct BandGrid {
  uint32_t totalRows = 0;
  uint32_t firstRows = 0;
  uint32_t laterRows = 0;

  uint32_t count() const {
    if (firstRows == 0 || firstRows >= totalRows) return 1;
    return 2 + (totalRows - firstRows - 1) / laterRows;
  }

  RowSpan operator[](uint32_t index) const {
    if (count() == 1) return {0, totalRows};
    if (index == 0) return {0, firstRows};
    const uint32_t top = firstRows + (index - 1) * laterRows;
    return {top, std::min(laterRows, totalRows - top)};
  }
};

// What the probe knows of a JPEG.
struct SourceShape {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t maxH = 0;
  uint32_t maxV = 0;
  uint32_t components = 0;
  uint32_t restartInterval = 0;
  bool progressive = false;
  uint64_t bytes = 0;
};

struct ParallelRequest {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t sampleSize = 0;
  bool pairedRows = false;  // two output rows share a chroma row, so bands start on even rows
  bool hasRegion = false;
};

enum class Strategy {
  Refuse,
  Single,
  ScanAndMerge,  // one decoder, which scanners help through the compressed data
  RestartBands,
  TwoHalves,
  MidPointBands,
};

struct ParallelPlan {
  Strategy strategy = Strategy::Single;
  uint32_t sampleSize = 1;

  // The rest is for mid-point bands. Workers decode the first `queuedBands` bands of the grid. The
  // leading pass decodes the rows after them, except over a large source, where it runs at 1/8
  // without output and every band is queued.
  bool largeSource = false;
  uint32_t threads = 0;
  uint32_t queuedBands = 0;
  BandGrid grid = {};
};

ParallelPlan planParallelDecode(const SourceShape& source, const ParallelRequest& request);

// About four bands, each of which begins at a restart marker.
BandGrid restartBands(const SourceShape& source, uint32_t rows);

// 60 % and 40 %: the lower decoder first has to pass over the data of the upper one.
BandGrid twoHalves(uint32_t rows);

// A lower region stays on one thread.
inline constexpr uint32_t kFewestRowsToSplit = 64;

// The two parts of a region that has a map.
BandGrid regionHalves(uint32_t rows);

// Stripes of a region, cut on a grid that is fixed to the image.
BandGrid regionStripes(RowSpan region, uint32_t sampleSize);

// The spacing, in units of 16 KB, of the chunks of a scan-and-merge decode.
uint32_t chunkInterval(uint64_t pixels, uint64_t sourceBytes);

}  // namespace nalvo::jpeg
