// Coding a picture one column of MCUs at a time, on an encoder of ruv_jpeg_enc_mcu_init.
//
// Each MCU row has a stream of its own; joined by restart markers they make an ordinary scan. These
// return 1 or 0.
#pragma once

#include "core/export.h"
#include "jpeg/encode/state/encoder.h"

namespace nalvo::encode {

// Makes the row streams, and changes the header's restart interval to one MCU row.
NALVO_EXPORT int __ruv_jpeg_enc_col_encoder_init(JEInfo* encoder);

// Codes the next column from one block list for each row. `nextColumn` receives the pixel column
// that follows.
NALVO_EXPORT int __ruv_jpeg_enc_col_entroy_encoder(JEInfo* encoder, const McuBlockList* mcus,
                                                   uint32_t* nextColumn);

// Appends the rows to the encoder's output and frees them. ruv_jpeg_enc_mcu_finish comes next.
NALVO_EXPORT int __ruv_jpeg_enc_col_encoder_finish(JEInfo* encoder);

}  // namespace nalvo::encode
