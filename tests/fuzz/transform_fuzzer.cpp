// Every transform over sizes, layouts and placements, with buffers of exactly the documented size.
#include <algorithm>
#include <limits>

#include "fuzz/support/fuzzer.h"
#include "nalvo/transform.h"
#include "transform/test_planes.h"

namespace nalvo::fuzz {
namespace {

// Input bytes are turned into one call of an image transform per run. runOne draws a family and a
// shape, then hands both to convert, resize or place, or itself calls a rotation or flip on a
// single buffer. Images owns the buffers of a run and fills them from the start of the input file.
// Draws come from one Input in sequence, so adding or moving one changes what the later bytes of a
// stored input mean.
constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888, kRgb = NALVO_COLOR_RGB888;
constexpr uint32_t kI420 = NALVO_COLOR_I420, kNv21 = NALVO_COLOR_NV21;

struct Shape {
  int width;
  int height;
};

// Small, or narrow enough to be cheap past the band thresholds and the strip widths.
Shape anyShape(Input& input) {
  // The lower bound of -1 lets negative and zero sides reach the transforms, and C++ division
  // keeps them: -1 % 70 is -1 and -1 / 2 is 0. The three choices reach at most 40 by 69, 7 by 2200
  // and 4400 by 4, so one side can be long while the pixel count stays low.
  const int shortSide = input.number(-1, 40);
  const int longSide = input.number(-1, 4400);
  return input.oneOf<Shape>(
      {{shortSide, longSide % 70}, {shortSide % 8, longSide / 2}, {longSide, shortSide % 5}});
}

int anyOffset(Input& input) {
  // Listed three times among six choices, the near value gets half the picks. The two integer
  // limits exercise offset arithmetic that could overflow.
  const int near = input.number(-2, 42);
  return input.oneOf(
      {0, near, near, near, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
}

uint32_t anyType(Input& input) { return input.oneOf<uint32_t>({0, 1, 2, 5, 7, 8, 18, 19}); }

class Images {
 public:
  explicit Images(Input& input) : file_(input.file()) {}

  // A buffer that lives as long as this object; a refused size gets a single byte.
  uint8_t* make(uint32_t type, Shape shape) {
    // A width or height below 1 must not reach imageBytes. The single byte still gives the
    // transform a pointer that is not null.
    const bool isEmpty = shape.width < 1 || shape.height < 1;
    Bytes& image =
        images_.emplace_back(isEmpty ? 1 : test::imageBytes(type, shape.width, shape.height));
    // Copies no more than the smaller of the two sizes, so a short file leaves the tail of the
    // image as it was constructed.
    std::copy_n(file_.begin(), std::min(file_.size(), image.size()), image.begin());
    return image.data();
  }

 private:
  const Bytes& file_;
  // Growing this vector moves the Bytes objects but not the storage they own, so pointers handed
  // out earlier by make stay valid.
  std::vector<Bytes> images_;
};

// A function paired with the layouts that size its two buffers. An entry that leaves out `to` gets
// the source layout for the destination as well.
template <class Function>
struct Member {
  Function* run;
  uint32_t from;
  uint32_t to = from;
};

void convert(Input& input, Images& images, Shape shape) {
  // The table's type comes from yuv_nv_reverse, so an entry has to share its signature. The
  // layouts only size the buffers, which is why kNv21 also stands for the nv12 and cbcr21
  // functions.
  const auto member = input.oneOf<Member<decltype(yuv_nv_reverse)>>(
      {{rgba8888_to_yuv420, kRgba, kI420},
       {rgba8888_to_nv12_709, kRgba, kNv21},
       {rgba8888_to_cbcr21, kRgba, kNv21},
       {rgba8888_to_rgb565, kRgba, NALVO_COLOR_RGB565},
       {yuv_nv_reverse, kNv21},
       {yuv420_to_nv21, kI420},
       {nv21_to_rgba8888, kNv21, kRgba},
       {nv12_to_rgb888, kNv21, kRgb},
       {yuv420_to_bgra8888, kI420, kRgba}});
  member.run(shape.width, shape.height, images.make(member.from, shape),
             images.make(member.to, shape));
}

// Pixels of any size, in rows with padding that the last row lacks.
void resizeDescribed(Input& input, Images& images, Shape from, Shape to) {
  // Zero bytes per pixel is among the choices; the rows are then empty and only padding separates
  // them.
  const int pixelBytes = input.number(0, 6);
  const auto describe = [&](Shape shape) {
    const int rowBytes = shape.width * pixelBytes;
    const int stride = rowBytes + input.number(0, 5);
    // The padding is counted for all rows but the last. With 3 x 2 pixels of 4 bytes and 5 bytes
    // of padding, a row has 12 bytes, the stride is 17 and the buffer 17 * 1 + 12 = 29. It is
    // requested as a gray image one row high.
    uint8_t* data = images.make(NALVO_COLOR_GRAY, {stride * (shape.height - 1) + rowBytes, 1});
    return NxImage{shape.width, shape.height, stride, pixelBytes, data};
  };
  // Two statements fix the order of the draws inside describe; as arguments of one call they could
  // be evaluated in either order.
  const NxImage source = describe(from);
  const NxImage destination = describe(to);
  NxTransformLanczos(&source, &destination);
}

void resize(Input& input, Images& images, Shape from, Shape to) {
  // The first type only sizes the two buffers. What follows it goes to the function after the six
  // common arguments, so the bilinear calls name the type twice.
  const auto call = [&](auto function, uint32_t type, auto... rest) {
    function(images.make(type, from), images.make(type, to), from.width, from.height, to.width,
             to.height, rest...);
  };
  const uint32_t type = anyType(input);
  const auto area =
      input.oneOf<Member<decltype(nalvo_resize_nv21)>>({{nalvo_resize_rgba8888, kRgba},
                                                        {nalvo_resize_rgb888, kRgb},
                                                        {nalvo_resize_yuv420, kI420},
                                                        {nalvo_resize_nv21, kNv21}});
  const int layout = input.number(0, 3);
  switch (input.number(0, 5)) {
    case 0:
      return call(area.run, area.from);
    case 1:
      return call(nalvo_resize_nearest_rgba8888, kRgba);
    case 2:
      return call(nx_bilinear, type, type, nullptr);
    case 3:
      return call(nx_bilinear_ex, type, type);
    case 4:
      return resizeDescribed(input, images, from, to);
    default:
      // The layout number picks the buffer type and is also passed on. Number 2, for instance,
      // gets kNv21 buffers.
      return call(nalvo_lanczos, std::array{kRgba, kI420, kNv21, kRgba}[layout], layout);
  }
}

void place(Input& input, Images& images, Shape from, Shape to) {
  const Shape canvas = anyShape(input);
  // Either a stride of the width plus up to 9, or one of -1 and 0, for which the buffers fall back
  // to the plain width.
  const int stride = input.flag() ? from.width + input.number(0, 9) : input.number(-1, 0);
  const Shape stored{stride >= 1 ? stride : from.width, from.height};
  // Halves are rounded up, so a stored size of 7 x 5 has chroma of 4 x 3.
  const Shape chroma{(stored.width + 1) / 2, (stored.height + 1) / 2};
  const auto plane = [&](Shape shape, int unit) {
    return images.make(NALVO_COLOR_GRAY, {shape.width * unit, shape.height});
  };
  const uint32_t type = anyType(input);
  const bool isYuv = type == kI420 || type >= kNv21;
  // Braces evaluate their parts from left to right, so the draws in this list keep their order.
  // The destination stays null until `into` sets it.
  TransformRequest r{plane(stored, isYuv ? 1 : 4),
                     plane(chroma, 2),
                     plane(chroma, 1),
                     plane(chroma, 1),
                     from.width,
                     from.height,
                     stride,
                     from.height,
                     type,
                     nullptr,
                     to.width,
                     to.height,
                     canvas.width,
                     canvas.height,
                     anyOffset(input),
                     anyOffset(input),
                     anyType(input),
                     input.oneOf<uint32_t>({0, 90, 180, 270, 45}),
                     input.flag()};
  // Sizes the canvas for the type that the chosen function writes, which may differ from the drawn
  // destination type.
  const auto into = [&](uint32_t canvasType) {
    r.destination = images.make(canvasType, canvas);
    return &r;
  };
  switch (input.number(0, 8)) {
    case 0:
      // Needs a plane of its own with 4 bytes per pixel, because r.source has only 1 when the
      // drawn type counts as YUV.
      return nalvo_resize_rgba8888_keep_ratio(plane(stored, 4), from.width, from.height,
                                              into(kRgba));
    case 1:
      return nalvo_resize_y_u_v_keep_ratio(r.source, r.sourceU, r.sourceV, from.width, from.height,
                                           into(kI420));
    case 2:
      return nalvo_resize_y_nv21_to_rgba_keep_ratio(r.source, r.sourceUV, from.width, from.height,
                                                    into(kRgba));
    case 3:
      return nalvo_resize_y_nv21_keep_ratio(r.source, r.sourceUV, from.width, from.height,
                                            into(kNv21));
    case 4:
      return nalvo_resize_y_u_v_to_bgra(r.source, r.sourceU, r.sourceV, images.make(kRgba, to),
                                        stored.width, from.height, to.width, to.height);
    case 5:
      // Takes no target size, so the destination has the stored size, padding columns included.
      return y_uv_nv12_to_rgba8888(stored.width, from.height, r.source, r.sourceUV,
                                   images.make(kRgba, stored));
    // Numbers 6 to 8 all end here, giving the general transform three of the nine choices.
    default:
      nalvo_image_transform2(into(r.destinationColorType), input.number(0, 3));
  }
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  for (uint8_t i = 0; i < 64; ++i) seeds.add(Bytes(16, i));
}

void runOne(Input& input) {
  Images images(input);
  const int family = input.number(0, 3);
  const Shape shape = anyShape(input);
  if (family == 0) return convert(input, images, shape);
  if (family == 1) return resize(input, images, shape, anyShape(input));
  if (family == 2) return place(input, images, shape, anyShape(input));
  const uint32_t type = anyType(input);
  // One buffer serves as input and output. The list of turns is shared, so flips also receive
  // angles and rotations the small codes.
  const auto move = input.oneOf({nalvo_rotate, nalvo_fast_rotate, nalvo_flip, nalvo_fast_flip});
  move(images.make(type, shape), shape.width, shape.height, type,
       input.oneOf({0, 1, 2, 90, 180, 270}));
}

}  // namespace nalvo::fuzz
