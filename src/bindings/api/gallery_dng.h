// The gallery's DNG functions over a location, whose file the call may have opened already.
#pragma once

#include <cstdint>

#include "bindings/api/image_source.h"
#include "dng/front/operations.h"

namespace nalvo::api {

// Where the DNG decoders read a location: a path with the file that its call opened reads that
// file, and never opens the name again.
inline dng::DngSource dngSourceOf(Location location) {
  if (!location.isPath()) return {location.data, location.length};
  return location.opened ? dng::DngSource(*location.opened) : dng::DngSource(location.path());
}

// NxParseDNGPreview_FileName and NxDecodeDNGPreview_FileName for a path.
bool parseDngPreview(Location location, uint32_t* width, uint32_t* height);
bool decodeDngPreview(Location location, uint8_t* pixels, uint32_t width, uint32_t height);

}  // namespace nalvo::api
