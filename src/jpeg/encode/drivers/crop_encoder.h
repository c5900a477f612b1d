// What the library's own crop adds to the crop encoder of nalvo/jpeg_encode.h.
#pragma once

#include <cstdint>

#include "nalvo/jpeg_encode.h"

namespace nalvo::encode {

// As njpeg_crop_encoder_destroy, but a file is written only when `decoded` holds too: the region
// decode that fed the encoder can still fail after its last MCU, and its file must then leave the
// path as it was.
int finishCropEncoder(CropEncoder* encoder, uint8_t** block, int64_t* length, bool decoded);

}  // namespace nalvo::encode
