// The exported DNG functions in one call each, with buffers of exactly the documented size.
#pragma once

#include <gmock/gmock.h>

#include "core/memory.h"
#include "dng/base/geometry.h"
#include "nalvo/dng.h"
#include "support/dng_builder.h"
#include "support/pictures.h"

namespace nalvo::test {

// Fills the buffers before a decode. As it is not 0, a check for zeros afterwards shows that the
// call cleared the buffer and did not merely leave it alone.
inline constexpr uint8_t kUntouched = 0xA5;

struct Decoded {
  int32_t result = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes pixels{};
};

// The default crop at full size, as RGBA8888.
inline Decoded decodeWhole(const Bytes& file, DecodeRequest request = {}) {
  // The call returns memory from malloc, which MallocPtr frees, and writes the code and the size
  // into the request. The request is therefore a copy, and its fields are read after the call.
  const MallocPtr<uint8_t> pixels(
      NDngDecodeBuffer(file.data(), file.size(), NALVO_COLOR_RGBA8888, &request));
  // Without pixels just the code is passed on; the size stays 0 x 0.
  if (!pixels) return {request.result};
  const auto width = static_cast<uint32_t>(request.width);
  const auto height = static_cast<uint32_t>(request.height);
  return {request.result, width, height, Bytes(pixels.get(), pixels.get() + width * height * 4)};
}

// A failure is reported, but the function still returns, then with whatever the record holds.
inline decInfo sizeOf(const Bytes& file) {
  decInfo info{};
  EXPECT_EQ(parseDNGImageBuffer(file.data(), file.size(), &info), NALVO_DNG_OK);
  return info;
}

// Into a buffer of the record's size.
inline Decoded decodeWith(const Bytes& file, decInfo& info,
                          decltype(decodeDNGImageBuffer) decode = decodeDNGImageBuffer) {
  // The buffer follows the size in the record before the call, the returned size follows the
  // record after it. A region decode writes the region's size there, so `pixels` can be longer
  // than width x height x 4.
  Bytes pixels(size_t{info.width} * info.height * 4, kUntouched);
  const int32_t result = decode(file.data(), file.size(), pixels.data(), &info);
  return {result, info.width, info.height, pixels};
}

// The part of `image` that `area` covers, and zeros where it passes the edges.
inline Bytes window(const Decoded& image, const dng::NalvoDngRect& area) {
  // Starts out as zeros, and the loop copies the covered rows over them. For an image 20 wide and
  // an area from column -2 to 23, a row is 25 pixels long and its copy starts at pixel 0 - (-2) =
  // 2, which is byte 8.
  Bytes pixels(size_t{area.width()} * area.height() * 4);
  const dng::NalvoDngRect inside =
      area & dng::NalvoDngRect{0, 0, static_cast<int32_t>(image.height),
                               static_cast<int32_t>(image.width)};
  for (int32_t y = inside.top; y < inside.bottom; ++y) {
    std::copy_n(&image.pixels[(y * image.width + inside.left) * 4], inside.width() * 4,
                &pixels[((y - area.top) * area.width() + inside.left - area.left) * 4]);
  }
  return pixels;
}

inline bool isFilledWith(const Bytes& pixels, uint8_t value) {
  return pixels == Bytes(pixels.size(), value);
}

// A region instance over a buffer or a file.
class Instance {
 public:
  explicit Instance(const Bytes& file)
      : result(DngNewInstanceBuffer(file.data(), file.size(), &info)) {}
  explicit Instance(const TempFile& file) : result(DngNewInstanceFile(file.c_str(), &info)) {}
  // Also runs after a refused open, with the handles as that call left them. A copy would end the
  // same handle twice, hence the deleted copy operations.
  ~Instance() { DngRdDestroy(info.handle, source()); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  DngRdSource* source() const { return static_cast<DngRdSource*>(info.secondHandle); }

  // The start goes into the low half and the end into the high half. A negative start such as -9
  // travels as its 32-bit pattern.
  static uint64_t pack(uint32_t low, uint32_t high) { return uint64_t{high} << 32 | low; }

  Decoded decode(const dng::NalvoDngRect& area, DecodeRequest request = {}) const {
    Bytes pixels(size_t{area.width()} * area.height() * 4, kUntouched);
    // The vertical span comes first, top with bottom, and the horizontal one second.
    const int32_t code =
        DngDecodeRegion2Buf(pack(area.top, area.bottom), pack(area.left, area.right), &request,
                            info.handle, source(), pixels.data());
    return {code, area.width(), area.height(), pixels};
  }

  // Has to stay above `result`. Members are initialised in this order, and the open call that
  // gives `result` fills `info`; the other way round, the braces would wipe the handles again.
  InstanceInfo info{};
  const int32_t result;
};

}  // namespace nalvo::test
