// Rotation and mirroring: what the two share, and their exported band tasks and block kernels.
#pragma once

#include "core/export.h"
#include "transform/common/bands.h"
#include "transform/common/planes.h"

// One band of a rotation or a mirror.
struct rotate_arg {
  uint8_t* image;
  uint8_t* turned;  // the temporary image that a rotation writes; a mirror has none
  int32_t width;
  int32_t height;
  int32_t firstRow;
  int32_t rows;
  uint32_t colorType;
};

// Each moves the band's source rows to their place in the temporary image.
NALVO_EXPORT void _nalvo_rotate_90(rotate_arg* band);
NALVO_EXPORT void _nalvo_rotate_180(rotate_arg* band);
NALVO_EXPORT void _nalvo_rotate_270(rotate_arg* band);

// Mirrors each row of the band.
NALVO_EXPORT void _nalvo_flip_h(rotate_arg* band);
// Swaps each row of the band that lies in the upper half with its mirror row.
NALVO_EXPORT void _nalvo_flip_v(rotate_arg* band);

// Each turns a block of 4 x 4 four-byte pixels from the rows s0 to s3 into the rows t0 to t3.
using BlockRotationFn = void(const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,
                             const uint8_t* s3, uint8_t* t0, uint8_t* t1, uint8_t* t2, uint8_t* t3);
NALVO_EXPORT BlockRotationFn nalvo_rotate_4x4_90_neon, nalvo_rotate_4x4_180_neon,
    nalvo_rotate_4x4_270_neon;

namespace nalvo::transform {

// Clockwise.
enum class Turn { Quarter, Half, ThreeQuarters };

std::optional<Turn> turnOf(int64_t degrees);
constexpr Extent sizeAfter(Turn turn, Extent size) {
  return turn == Turn::Half ? size : size.turned();
}

// Rotation takes images whose byte size is a signed 32-bit number.
bool fitsRotation(Layout layout, Extent size);

bool isFlipMode(int mode);

// Runs `task` over the rows of `whole`, in bands where `threads` asks for them and they can be had.
void runRotateTask(void (*task)(rotate_arg*), rotate_arg whole, Threads threads);

}  // namespace nalvo::transform
