// What one decode delivers: the scale of the inverse DCT, the sizes between the image and the
// caller's buffer, and where the pixels go. Decided once by the set-up, read by every stage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dec_info.h"
#include "jpeg/state/block.h"

namespace nalvo::jpeg {

// `right` and `bottom` are exclusive.
struct Rect {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;

  constexpr uint32_t width() const { return right - left; }
  constexpr uint32_t height() const { return bottom - top; }
  constexpr bool empty() const { return left >= right || top >= bottom; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The reduction done in the DCT domain: numerator / 2^index.
struct Scale {
  static constexpr uint32_t kFull = 0;
  static constexpr uint32_t kHalf = 1;
  static constexpr uint32_t kQuarter = 2;
  static constexpr uint32_t kEighth = 3;
  static constexpr uint32_t kSmallest = 6;  // 1/64

  uint32_t index = kFull;
  uint32_t numerator = 1;  // 3 only for 3/8

  constexpr bool isThreeEighths() const { return numerator == 3; }
  // Below 1/8 a pixel covers several blocks, and is picked from their DC terms.
  constexpr bool picksBlocks() const { return index > kEighth; }
  // Samples per block side.
  constexpr uint32_t blockSide() const {
    return picksBlocks() ? 1 : (kBlockSide * numerator) >> index;
  }
  friend constexpr bool operator==(const Scale&, const Scale&) = default;
};

// How output pixels are made from scaled ones.
enum class Resampling : uint8_t {
  None,       // the sizes are equal
  FourPoint,  // the truncated mean of the samples at 1/4 and 3/4 of the pixel, on both axes
  Nearest,    // the sample at the pixel's centre
  Stepped,    // the sample at the pixel's corner, in 16.16 steps (tiles from a region map)
};

// Every size and rectangle but `plane` is unrotated. The picture goes
//   image -> scaled -> crop -> placed -> area,
// and `window` and `imageWindow` trace the area back to the pixels that it is made from.
struct OutputPlan {
  ColorType colorType = ColorType::Rgba8888;
  bool writable = false;  // a writer serves this color type from the image's colour space
  Scale scale;
  bool onePass = false;  // subsampled components get a larger transform instead of upsampling
  Resampling resampling = Resampling::None;
  Rotation rotation = Rotation::None;

  Size scaled;  // after the inverse DCT
  Size output;  // the whole picture at the wanted size, before any crop to fit
  Rect crop;    // the part of the scaled picture that is shown
  Size placed;  // what `crop` becomes
  Size plane;   // the caller's whole target, after rotation

  Rect area;         // placed pixels to write: all of them, or the job's region cut to them
  Rect window;       // in scaled pixels
  Rect imageWindow;  // in image pixels

  constexpr bool oneToOne() const { return resampling == Resampling::None; }
  constexpr bool enlarges() const {
    return output.width > scaled.width || output.height > scaled.height;
  }
};

// Where the area's first pixel lies in the caller's buffer and how the writers step on, in bytes.
struct Addressing {
  ptrdiff_t pixelOffset = 0;  // packed pixels or the Y plane
  ptrdiff_t cbOffset = 0;     // the Cb plane, or the interleaved plane of NV12 and NV21
  ptrdiff_t crOffset = 0;
  ptrdiff_t pixelStep = 0;  // steps and strides run backwards or downwards under rotation
  ptrdiff_t rowStride = 0;
  ptrdiff_t chromaStride = 0;
};

}  // namespace nalvo::jpeg
