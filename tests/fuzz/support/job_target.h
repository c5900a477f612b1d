// What the targets for the BMP, WBMP and GIF decoders share: a job and an output size by choice.
#pragma once

#include "fuzz/support/fuzzer.h"
#include "support/sources.h"

namespace nalvo::fuzz {

struct JobTarget {
  explicit JobTarget(Input& input)
      : source(input.file(), input.oneOf({test::SourceKind::Memory, test::SourceKind::Stream,
                                          test::SourceKind::Trickle, test::SourceKind::Path})) {
    DecInfo& job = *source.job();
    job.colorType = input.oneOf<uint32_t>(
        {NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888, NALVO_COLOR_RGB565, NALVO_COLOR_RGB888,
         NALVO_COLOR_ARGB8888, NALVO_COLOR_RGB565_ALPHA, NALVO_COLOR_INDEXED, NALVO_COLOR_NV21});
    job.options = input.oneOf<uint32_t>({0, NALVO_OPTION_FIT_STRETCH, NALVO_OPTION_FIT_PACKED});
    job.options |= input.number(0, 3) * NALVO_OPTION_ROTATE_90;
    width = kLargestSide - input.number(0, kLargestSide);
    height = kLargestSide - input.number(0, kLargestSide);
  }

  // Never null, and not a byte too long.
  Buffer<uint8_t> output(size_t columns, size_t rows) const {
    Buffer<uint8_t> pixels;
    if (!pixels.allocate(columns * rows * packedPixelSize(colorTypeOf(*source.job())))) abort();
    return pixels;
  }

  // Decodes into the chosen size and, where the buffer may be just the picture, again into that.
  void decodeWith(int decoder(DecInfo*, void*, uint32_t, uint32_t)) const {
    DecInfo* job = source.job();
    job->outputWidth = 0;
    decoder(job, output(width, height).data(), width, height);
    if (fitOf(*job) != Fit::Packed || job->outputWidth == 0) return;
    decoder(job, output(job->outputWidth, job->outputHeight).data(), width, height);
  }

  static constexpr int32_t kLargestSide = 100;
  test::Source source;
  uint32_t width;
  uint32_t height;
};

}  // namespace nalvo::fuzz
