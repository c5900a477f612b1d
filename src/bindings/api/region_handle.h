// What a region decoder's handle holds, by its kind.
#pragma once

#include "bindings/api/image_source.h"
#include "core/dec_info.h"
#include "core/live_handles.h"
#include "nalvo/dng/functions.h"
#include "nalvo/npng.h"
#include "nalvo/region.h"

namespace nalvo::api {

enum class RegionRoad { Jpeg, Png, WholeImage, Dng, None };

constexpr RegionRoad roadOf(ImageType type) {
  switch (type) {
    case ImageType::Jpeg:
      return RegionRoad::Jpeg;
    case ImageType::Png:
      return RegionRoad::Png;
    case ImageType::Bmp:
    case ImageType::Gif:
    case ImageType::AnimatedGif:
    case ImageType::Wbmp:
      return RegionRoad::WholeImage;
    case ImageType::Dng:
      return RegionRoad::Dng;
    default:
      return RegionRoad::None;
  }
}

inline RegionRoad roadOf(const RegionDecoderHandle& decoder) {
  return roadOf(static_cast<ImageType>(decoder.kind));
}

inline DecInfo* jobOf(const RegionDecoderHandle& decoder) {
  return static_cast<DecInfo*>(decoder.handle);
}
inline TileIndexHandle* pngIndexOf(const RegionDecoderHandle& decoder) {
  return static_cast<TileIndexHandle*>(decoder.handle);
}
inline DngRdSource* dngSourceOf(const RegionDecoderHandle& decoder) {
  return static_cast<DngRdSource*>(decoder.secondHandle);
}

// The region decoders that callers hold, of every kind, the platform's included. Every function
// that takes one holds it while it runs.
using LiveRegionDecoders = LiveHandles<RegionDecoderHandle>;
using RegionDecoderUse = LiveRegionDecoders::Use;
LiveRegionDecoders& liveRegionDecoders();

// For whoever ends a decoder: its decodes stop and fail, those that run now within a few rows and
// those that start later at once.
void stopRegionDecodes(RegionDecoderHandle* decoder);

// newInstanceFile over a path that the caller has opened, which `location.opened` brings: the
// probe, the decoder and every later decode read that file alone. `location.opened` must not be
// null.
RegionDecoderHandle* openRegionDecoderOverFile(Location location, InstanceInfo& info);

// Frees a decoder of kinds 1 to 7 that has left the set, and answers as recycle() does.
int releaseRegionDecoder(RegionDecoderHandle* decoder);

}  // namespace nalvo::api
