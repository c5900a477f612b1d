// Runs the decoders that take a job (BMP, WBMP, GIF) into outputs of exactly the right size.
#pragma once

#include "formats/picture.h"
#include "support/allocation_failure.h"
#include "support/sources.h"

namespace nalvo::test {

using JobDecoder = int (*)(DecInfo*, void*, uint32_t, uint32_t);

struct Request {
  uint32_t width, height;
  uint32_t colorType = NALVO_COLOR_RGBA8888;
  uint32_t options = 0;
  SourceKind kind = SourceKind::Memory;
  // Computed from the members declared before it, so it must stay after them. Changing width or
  // height later does not update it.
  size_t pixelCount = size_t{width} * height;  // of the output
};

// The output, or nothing on refusal.
inline Bytes decodeWith(JobDecoder decoder, ByteSpan file, const Request& request) {
  const Source source(file, request.kind, request.colorType, request.options);
  // At least one byte a pixel, so that a colour type without a packed size still gets a buffer.
  const uint32_t pixelSize = std::max(packedPixelSize(colorTypeOf(*source.job())), 1u);
  Bytes out(request.pixelCount * pixelSize, kUntouched);
  const int result = decoder(source.job(), out.data(), request.width, request.height);
  // Holds after success and refusal alike: the job must not keep a decoder.
  EXPECT_EQ(source.job()->format.decoder, nullptr);
  return result != 0 ? out : Bytes();
}

inline void expectCleanAllocationFailures(JobDecoder decoder, ByteSpan file, Request request) {
  request.kind = SourceKind::Path;
  const Bytes expected = decodeWith(decoder, file, request);
  // Built outside the lambda, so its own allocations are not among those made to fail, and one job
  // serves all the runs.
  const Source source(file, request.kind, request.colorType, request.options);
  Bytes out(expected.size(), kUntouched);
  const auto run = [&] { return decoder(source.job(), out.data(), request.width, request.height); };
  const auto check = [](int result, bool failed) { EXPECT_EQ(result == 0, failed); };
  EXPECT_GT(failEachAllocation(run, check), 1);
  // Whatever the failed runs left in the buffer, the last one must fill it completely.
  EXPECT_TRUE(bytesMatch(out, expected));
}

}  // namespace nalvo::test
