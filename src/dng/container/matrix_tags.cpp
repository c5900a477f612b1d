// Reading matrix and vector fields.
#include "dng/container/matrix_tags.h"

namespace nalvo::dng {

// Reads into a local matrix and assigns it last, so a wrong count leaves the caller's matrix as it
// was. A 3 by 3 matrix takes nine values, each converted from the entry's type.
bool ParseMatrixTag(NalvoDngStream& stream, const TagEntry& entry, uint32_t rows, uint32_t cols,
                    NalvoDngMatrix& matrix) {
  if (!CheckTagCount(entry, rows * cols)) return false;
  NalvoDngMatrix parsed(rows, cols);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0; col < cols; ++col) {
      parsed[row][col] = stream.getTagValue_NMDOUBLE(entry.type);
    }
  }
  matrix = parsed;
  return true;
}

// Works like ParseMatrixTag: `vector` is replaced only once all values are read.
bool ParseVectorTag(NalvoDngStream& stream, const TagEntry& entry, uint32_t size,
                    NalvoDngVector& vector) {
  if (!CheckTagCount(entry, size)) return false;
  NalvoDngVector parsed(size);
  for (uint32_t i = 0; i < size; ++i) parsed[i] = stream.getTagValue_NMDOUBLE(entry.type);
  vector = parsed;
  return true;
}

}  // namespace nalvo::dng
