// Scales BMP and WBMP rows: an output pixel is the sum of the four source pixels at the quarter
// points of its footprint.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/memory.h"
#include "formats/common/geometry.h"
#include "formats/common/row_source.h"

namespace nalvo::formats {

class QuarterSampler {
 public:
  // False when out of memory.
  [[nodiscard]] bool prepare(Size image, Size output) {
    image_ = image;
    output_ = output;
    if (!sums_.allocate(output.width) || !columns_.allocate(output.width)) return false;
    for (uint32_t x = 0; x < output.width; ++x) {
      columns_[x] = quarterPoints(x, image.width, output.width);
    }
    return true;
  }

  // Adds up sampleAt(storedRow, column) for the first `rowCount` output rows, and hands each to
  // write(index, sums). Returns how many it handed on, fewer when the source ends first.
  template <typename SampleAt, typename Write>
  uint32_t run(RowSource& rows, uint32_t rowCount, SampleAt sampleAt, Write write) {
    for (uint32_t y = 0; y < rowCount; ++y) {
      std::fill(sums_.begin(), sums_.end(), 0);
      // At any ratio, a row's second sample row never lies past the next row's first.
      for (const uint32_t sourceY : quarterPoints(y, image_.height, output_.height)) {
        const uint8_t* row = rows.row(sourceY);
        if (!row) return y;
        for (size_t x = 0; x < sums_.size(); ++x) {
          sums_[x] += sampleAt(row, columns_[x][0]) + sampleAt(row, columns_[x][1]);
        }
      }
      write(y, sums_.data());
    }
    return rowCount;
  }

 private:
  using Points = std::array<uint32_t, 2>;

  static Points quarterPoints(uint64_t index, uint64_t sourceLength, uint64_t outputLength) {
    const uint64_t start = index * sourceLength;
    return {static_cast<uint32_t>((start + sourceLength / 4) / outputLength),
            static_cast<uint32_t>((start + sourceLength * 3 / 4) / outputLength)};
  }

  Size image_;
  Size output_;
  Buffer<Points> columns_;
  Buffer<uint32_t> sums_;
};

}  // namespace nalvo::formats
