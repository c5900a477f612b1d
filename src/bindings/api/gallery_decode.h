// The gallery's whole-image decode in two steps, between which the caller makes room for pixels.
#pragma once

#include <optional>

#include "bindings/api/image_source.h"
#include "nalvo/gallery.h"

namespace nalvo::api {

// What a decode writes of a DNG: its default crop, kept inside the raw image. Nothing for any other
// source.
std::optional<Size> measureDng(Location location);

// Decodes into `output` pixels by the request's sample size, color type and image type, where an
// unknown type means DNG. A path without the file that its call opened is opened anew, and may
// have changed since it was measured, so one that no longer gives that size fails with nothing
// written.
bool decodeMeasured(Location location, void* pixels, Size output, DecodeRequest& request,
                    bool parallel);

}  // namespace nalvo::api
