// Groups of fields of the plain records, read and written as the values that they stand for.
#pragma once

#include <cstring>

#include "dng/front/region.h"
#include "nalvo/dng/request.h"

namespace nalvo::dng {

inline Crop cropOf(const decInfo& request) {
  return {request.mCropOriginX, request.mCropOriginY, request.mCropWidth, request.mCropHeight};
}

template <typename Record>
void storeCrop(Record& record, const Crop& crop) {
  record.mCropOriginX = crop.x;
  record.mCropOriginY = crop.y;
  record.mCropWidth = crop.width;
  record.mCropHeight = crop.height;
}

inline NalvoDngRect regionOf(const decInfo& request) {
  return {request.rd_t, request.rd_l, request.rd_b, request.rd_r};
}

inline void storeRegion(decInfo& request, const NalvoDngRect& region) {
  request.rd_t = region.top;
  request.rd_l = region.left;
  request.rd_b = region.bottom;
  request.rd_r = region.right;
}

// An empty region still counts as one, so that it is refused and not taken for the whole image.
inline bool hasRegion(const decInfo& request) { return regionOf(request) != NalvoDngRect{}; }

// Between the record's flat arrays of doubles and the model's nested ones.
template <typename To, typename From>
void copyLevels(To& to, const From& from) {
  static_assert(sizeof to == sizeof from);
  std::memcpy(&to, &from, sizeof to);
}

}  // namespace nalvo::dng
