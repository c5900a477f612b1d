// How the JPEG decoder reaches the crop encoder, which lives above it.
#pragma once

#include <cstdint>

#include "nalvo/dec_info.h"

namespace nalvo {

// Takes the still quantised blocks of a crop. A crop-encoder handle is the address of one.
class CropSink {
 public:
  // Four tables of 64 values in natural order, null where the source has none, and the number of
  // the table that each of four components uses.
  virtual bool writeHeader(const uint16_t* const* quantTables, const uint32_t* tableNumbers) = 0;

  // The blocks of one MCU in scan order, each 64 coefficients in natural order.
  virtual bool encodeMcu(const int16_t* const* blocks) = 0;

 protected:
  ~CropSink() = default;
};

inline CropSink* cropSinkOf(const DecInfo& job) {
  return static_cast<CropSink*>(job.jpeg.cropEncoder);
}

}  // namespace nalvo
