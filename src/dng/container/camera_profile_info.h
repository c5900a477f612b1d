// The tags of one camera profile, as the file gives them.
#pragma once

#include <cstdint>
#include <string>

#include "dng/base/matrix.h"
#include "dng/base/rational.h"
#include "dng/base/stream.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

inline constexpr uint32_t kMaxColorPlanes = 4;

constexpr bool CheckColorImage(uint32_t colorPlanes) { return colorPlanes > 1; }

// The divisions of a hue/saturation map or look table.
struct HueSatDivisions {
  uint32_t hues = 0;
  uint32_t sats = 0;
  uint32_t vals = 0;

  // Whether `count` floats fill such a table, with or without its entries for zero saturation.
  bool isFilledBy(uint32_t count) const;
};

struct NalvoDngCameraProfileInfo {
  // Takes one entry, with the stream at its value.
  bool parseTag(NalvoDngStream& stream, const TagEntry& entry);
  // Reads the profile block at the stream's position. A damaged block gives false, not an error.
  bool parseExtended(const NalvoDngStream& stream);

  // The byte order of the tables and the tone curve, which stay in the source.
  bool bigEndian = false;
  uint32_t colorPlanes = 0;

  uint32_t calibrationIlluminant1 = 0;
  uint32_t calibrationIlluminant2 = 0;
  NalvoDngMatrix colorMatrix1;
  NalvoDngMatrix colorMatrix2;
  NalvoDngMatrix forwardMatrix1;
  NalvoDngMatrix forwardMatrix2;
  NalvoDngMatrix reductionMatrix1;
  NalvoDngMatrix reductionMatrix2;

  std::string calibrationSignature;
  std::string name;
  std::string copyright;
  uint32_t embedPolicy = 0;

  // The count of a table is 0, or fills its divisions.
  HueSatDivisions hueSatMapDivisions;
  FieldLocation hueSatMapData1;
  FieldLocation hueSatMapData2;
  uint32_t hueSatMapEncoding = 0;
  HueSatDivisions lookTableDivisions;
  FieldLocation lookTableData;
  uint32_t lookTableEncoding = 0;

  NalvoDngSrational baselineExposureOffset{0, 100};
  uint32_t defaultBlackRender = 0;
  FieldLocation toneCurve;

  // The camera that an extra profile was made for.
  std::string uniqueCameraModel;
};

}  // namespace nalvo::dng
