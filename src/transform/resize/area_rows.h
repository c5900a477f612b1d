// The area resize of one plane: which samples each output takes, and the kernel that adds them.
#pragma once

#include "transform/common/planes.h"

namespace nalvo::transform {

// Yields (start + i * step) / divisor for i = 0, 1, ... without dividing.
class SampleCursor {
 public:
  SampleCursor(int64_t start, int64_t step, int64_t divisor)
      : sample_(start / divisor),
        remainder_(start % divisor),
        wholeStep_(step / divisor),
        remainderStep_(step % divisor),
        divisor_(divisor) {}

  int64_t next() {
    const int64_t current = sample_;
    remainder_ += remainderStep_;
    const bool carries = remainder_ >= divisor_;
    remainder_ -= carries ? divisor_ : 0;
    sample_ += wholeStep_ + (carries ? 1 : 0);
    return current;
  }

 private:
  int64_t sample_;
  int64_t remainder_;
  int64_t wholeStep_;
  int64_t remainderStep_;
  int64_t divisor_;
};

// One direction of a resize, on a scale where an output's cell is `sourceLength` long and a source
// sample `resizedLength`. Each output takes the samples at one and three quarters of its cell.
struct SampleAxis {
  int64_t sourceLength = 1;
  int64_t resizedLength = 1;

  int64_t firstPosition(int64_t output) const { return output * sourceLength + sourceLength / 4; }
  int64_t secondPosition(int64_t output) const {
    return output * sourceLength + 3 * sourceLength / 4;
  }
  int64_t firstSample(int64_t output) const { return firstPosition(output) / resizedLength; }
  int64_t secondSample(int64_t output) const { return secondPosition(output) / resizedLength; }
  SampleCursor firstSamplesFrom(int64_t output) const {
    return {firstPosition(output), sourceLength, resizedLength};
  }
  SampleCursor secondSamplesFrom(int64_t output) const {
    return {secondPosition(output), sourceLength, resizedLength};
  }

  // How many outputs have their first (second) sample before source sample `sample`.
  int64_t firstSamplesBefore(int64_t sample) const {
    return cellsTo(sample * resizedLength - firstPosition(0));
  }
  int64_t secondSamplesBefore(int64_t sample) const {
    return cellsTo(sample * resizedLength - secondPosition(0));
  }

  // How many whole cells fit into `samples` source samples.
  int64_t outputsWithin(int64_t samples) const { return samples * resizedLength / sourceLength; }

 private:
  int64_t cellsTo(int64_t distance) const { return (distance + sourceLength - 1) / sourceLength; }
};

enum class Averaging {
  QuarterEach,  // each sample loses its two low bits first, so 255 becomes 252
  Exact         // the sum is quartered; for units of 1 or 2 bytes
};

struct AreaPlane {
  ConstRows source;
  Rows destination;
  int unitBytes = 1;
  Averaging averaging = Averaging::QuarterEach;
  SampleAxis columns;
  SampleAxis rows;
  Extent visible;  // the top-left part of the resized plane that is written
};

// Writes a band of destination rows.
void resizeAreaRows(const AreaPlane& plane, Band band);

}  // namespace nalvo::transform
