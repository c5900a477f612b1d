// Fields that hold a matrix or a vector.
#pragma once

#include "dng/base/matrix.h"
#include "dng/base/stream.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

// Row by row from the stream's position. False, with nothing read, unless the count is rows x cols.
bool ParseMatrixTag(NalvoDngStream& stream, const TagEntry& entry, uint32_t rows, uint32_t cols,
                    NalvoDngMatrix& matrix);
bool ParseVectorTag(NalvoDngStream& stream, const TagEntry& entry, uint32_t size,
                    NalvoDngVector& vector);

}  // namespace nalvo::dng
