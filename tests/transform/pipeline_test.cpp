// The transform pipeline against its steps, called one by one.
#include "support/allocation_failure.h"
#include "support/log_capture.h"
#include "transform/resize/resize_case.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kNv12 = NALVO_COLOR_NV12, kNv21 = NALVO_COLOR_NV21, kI420 = NALVO_COLOR_I420;
constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888, kBgra = NALVO_COLOR_BGRA8888;

TEST(Pipeline, ResizesConvertsTurnsAndMirrors) {
  // `convert` is indexed by the bt709 flag. Repacking YUV involves no matrix, so those rows name
  // one function twice, and BGRA to BGRA has no conversion to call.
  const struct {
    uint32_t from, to;
    std::array<decltype(&yuv420_to_nv12), 2> convert;
  } pairs[] = {{kRgba, kI420, {rgba8888_to_yuv420, rgba8888_to_yuv420_709}},
               {kRgba, kNv21, {rgba8888_to_nv21, rgba8888_to_nv21_709}},
               {kRgba, kNv12, {rgba8888_to_nv12, rgba8888_to_nv12_709}},
               {kNv21, kRgba, {nv21_to_rgba8888, nv21_to_rgba8888_709}},
               {kNv12, kRgba, {nv12_to_rgba8888, nv12_to_rgba8888_709}},
               {kI420, kRgba, {yuv420_to_rgba8888, yuv420_to_rgba8888_709}},
               {kI420, kNv21, {yuv420_to_nv21, yuv420_to_nv21}},
               {kI420, kNv12, {yuv420_to_nv12, yuv420_to_nv12}},
               {kBgra, kBgra, {}}};
  // A 40x30 source resized to 15x9 and placed at (2, 1) on a 21x12 canvas.
  const ResizeCase c{40, 30, 15, 9, 21, 12, 2, 1};
  for (const auto& pair : pairs) {
    for (const uint32_t bt709 : {0, 1}) {
      const Bytes source = c.randomSource(pair.from);
      Bytes canvas = c.unwrittenCanvas(pair.from), out = c.unwrittenCanvas(pair.to), expected = out;
      TransformRequest request = c.request(pair.from, source, out);
      // The steps run in the pipeline's order: resize and place in the source layout, then convert
      // the whole canvas, its border included.
      nx_bilinear(source.data(), canvas.data(), 40, 30, 15, 9, pair.from, &request);
      if (pair.from == pair.to) expected = canvas;
      if (pair.from != pair.to) pair.convert[bt709](21, 12, canvas.data(), expected.data());
      request.destinationColorType = pair.to;
      request.bt709 = bt709;
      EXPECT_EQ(nalvo_image_transform(&request), 1);
      EXPECT_EQ(out, expected) << pair.from << " to " << pair.to;

      request.rotation = 90;
      nalvo_rotate(expected.data(), 21, 12, pair.to, 90);
      // The turn comes first, so the mirror sees a 12x21 image. Mirroring left to right before a
      // quarter turn would give another picture.
      nalvo_flip(expected.data(), 12, 21, pair.to, NALVO_FLIP_LEFT_RIGHT);
      EXPECT_EQ(nalvo_image_transform2(&request, NALVO_FLIP_LEFT_RIGHT), 1);
      EXPECT_EQ(out, expected) << pair.from << " to " << pair.to;
    }
  }
}

TEST(Pipeline, RefusedRequestsLeaveTheDestinationAlone) {
  using Request = TransformRequest;
  // Each entry spoils a fresh request, so no fault can hide behind an earlier one. The last canvas
  // has 65536 * 65536 = 2^32 pixels, one more than 32 bits can count.
  void (*const faults[])(Request&) = {
      [](Request& r) { r.destinationColorType = kNv12; },
      [](Request& r) { r.destinationColorType = kI420; },
      [](Request& r) { r.sourceColorType = kRgba, r.destinationColorType = kBgra; },
      [](Request& r) { r.sourceColorType = r.destinationColorType = NALVO_COLOR_RGB565; },
      [](Request& r) { r.destinationColorType = kRgba, r.sourceWidth = 0; },
      [](Request& r) { r.resizedHeight = -1; },
      [](Request& r) { r.canvasWidth = 0; },
      [](Request& r) { r.sourceUV = nullptr; },
      [](Request& r) { r.rotation = 45; },
      [](Request& r) { r.rotation = 90, r.canvasWidth = r.canvasHeight = 65536; }};
  // Source and destination are sized for RGBA, the largest layout here, whatever layout a fault
  // asks for.
  const ResizeCase c{8, 8, 4, 4};
  const Bytes source = c.randomSource(kRgba);
  Bytes out = c.unwrittenCanvas(kRgba);
  for (const auto& spoil : faults) {
    Request request = c.request(kNv21, source, out);
    spoil(request);
    EXPECT_EQ(nalvo_image_transform(&request), 0) << "fault " << &spoil - faults;
  }
  Request request = c.request(kNv21, source, out);
  // Nothing is spoiled in this request. The flip value 3 alone must get it refused.
  EXPECT_EQ(nalvo_image_transform2(&request, 3), 0);
  EXPECT_EQ(nalvo_image_transform(nullptr), 0);
  // `out` was never reset, so this one comparison catches a write by any of the calls above.
  EXPECT_EQ(out, c.unwrittenCanvas(kRgba));
}

TEST(Pipeline, FailedAllocationsGiveZeroOrTheRightImage) {
  const ResizeCase c{9, 40, 6, 1024};
  const Bytes source = c.randomSource(kNv12);
  Bytes out = c.unwrittenCanvas(kRgba);
  TransformRequest request = c.request(kNv12, source, out);
  request.destinationColorType = kRgba;
  // A turn by 270 swaps the sides of the 6x1024 canvas but not its byte count, so `out` fits.
  request.rotation = 270;
  ASSERT_EQ(nalvo_image_transform(&request), 1);
  const Bytes expected = out;
  const LogCapture quiet;
  int refusals = 0;
  failEachAllocation([&] { return nalvo_image_transform(&request); },
                     [&](int result, bool failed) {
                       // A result of 1 promises the whole image, and a 0 is accepted only if an
                       // allocation did fail in that run.
                       EXPECT_TRUE(result == 1 ? out == expected : failed);
                       refusals += result == 0;
                       // Without this, the right image of an earlier run could stand in for one
                       // that was never written.
                       std::ranges::fill(out, kUnwritten);
                     });
  // Shows that the loop did reach the refusing branch.
  EXPECT_GT(refusals, 0);
}

}  // namespace
}  // namespace nalvo::test
