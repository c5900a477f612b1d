// The colour filter array of a raw image, and the choice between the two ways to demosaic it.
#pragma once

#include <array>
#include <cstdint>

#include "core/export.h"
#include "dng/base/image.h"
#include "dng/base/matrix.h"
#include "dng/container/camera_profile_info.h"
#include "dng/container/ifd.h"
#include "dng/container/raw_model.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// How the sensor's cells lie on the grid of the picture. "Even" counts from one, as the format
// does.
enum class CfaLayout : uint32_t {
  Rectangular = 1,
  EvenColumnsDown = 2,
  EvenColumnsUp = 3,
  EvenRowsRight = 4,
  EvenRowsLeft = 5,
  EvenRowsUpColumnsLeft = 6,
  EvenRowsUpColumnsRight = 7,
  EvenRowsDownColumnsLeft = 8,
  EvenRowsDownColumnsRight = 9,
};

// A downscale counts the mosaic's rows and columns that make one pixel.
inline constexpr NalvoDngPoint kNoDownScale{1, 1};

struct NalvoDngMosaicInfo {
  // Takes the pattern of a CFA image; any other directory leaves the info without one.
  void parse(const NalvoDngIFD& ifd, uint32_t colorPlaneCount);
  void postParse(const NalvoDngImage& stage2, const RawModel& model);

  bool isColorFilterArray() const { return repeat != PatternSize{}; }
  // Raises unless the pattern fits its array and its colours are exactly those of the planes.
  void requireUsablePattern() const;
  // The plane that a cell of the pattern feeds; `colorPlanes` when there is none.
  uint32_t planeOfCell(uint32_t row, uint32_t col) const;

  // What a demosaic at full resolution does to the size: it doubles a staggered direction.
  NalvoDngPoint getFullScale() const;
  // Whether every block of that size holds all colours.
  bool isSafeDownScale(NalvoDngPoint downScale) const;
  // The longer side of the cropped image.
  uint32_t getSizeForDownScale(NalvoDngPoint downScale) const;
  NALVO_API bool validSizeDownScale(NalvoDngPoint downScale, uint32_t minimumSize) const;
  NalvoDngPoint getDstSize(NalvoDngPoint downScale) const;
  // The safe downscale whose longer side comes nearest to `preferredSize` (0: no downscale).
  NalvoDngPoint getDownScale(uint32_t minimumSize, uint32_t preferredSize, double cropFactor) const;

  // Demosaics one plane of `source`. The destination has its pixel type and a plane per colour;
  // without a downscale it has the size that getDstSize gives, with one any size. `matrices`, if
  // given, has one entry per colour, and those after the first receive the downscale.
  void interpolate(const StageContext& context, const NalvoDngImage& source,
                   NalvoDngImage& destination, NalvoDngPoint downScale, uint32_t sourcePlane = 0,
                   NalvoDngMatrix* matrices = nullptr) const;
  void interpolateGeneric(const StageContext& context, const NalvoDngImage& source,
                          NalvoDngImage& destination, uint32_t sourcePlane) const;
  NALVO_API void interpolateFast(const StageContext& context, const NalvoDngImage& source,
                                 NalvoDngImage& destination, uint32_t sourcePlane) const;

  PatternSize repeat;
  CfaPattern pattern{};
  uint32_t colorPlanes = 0;
  std::array<uint8_t, kMaxColorPlanes> planeColors{};
  CfaLayout layout = CfaLayout::Rectangular;
  uint32_t greenSplit = 0;

  NalvoDngPoint sourceSize;
  NalvoDngPoint croppedSize;
  // The width of a pixel over its height.
  double aspectRatio = 1.0;
};

}  // namespace nalvo::dng
