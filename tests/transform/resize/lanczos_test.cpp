// The Lanczos resize: its weights against the kernel, and its rows against its pixel filter.
#include <cmath>
#include <numbers>

#include "core/memory.h"
#include "support/simd_targets.h"
#include "transform/resize/lanczos_filter.h"
#include "transform/resize/resize_case.h"

namespace nalvo::test {
namespace {

using transform::LanczosWeights;

LanczosWeights weightsAt(double centre, double scale) {
  // The table is built on the first call and shared by the later ones, since weights are asked for
  // once per pixel.
  static const MallocPtr<float> lookup(create_lanczos_lookup());
  LanczosWeights weights;
  lanczos_tap_weights(lookup.get(), &weights, centre, scale);
  return weights;
}

// Filters one plane by gathering a 7x7 window for each output pixel. The result holds that plane
// alone, so the plane's offset is subtracted from output positions but kept for source positions.
Bytes filterPixelByPixel(const uint8_t* source, const TestPlane& from, const TestPlane& to) {
  Bytes out(to.end() - to.offset), window(7 * 7 * to.unit);
  for (int y = 0; y < to.height; ++y) {
    const double row = double(from.height) / to.height * y;
    const LanczosWeights down = weightsAt(row, float(to.height) / float(from.height));
    double column = 0;
    // The column is summed step by step while the row is multiplied out. The two can differ in
    // their last bits, which may shift a weight or the whole part, so they are not interchangeable
    // in an exact comparison.
    for (int x = 0; x < to.width; ++x, column += double(from.width) / to.width) {
      for (int i = 0; i < 7 * 7; ++i) {
        // Window entry i lies i % 7 - 3 columns and i / 7 - 3 rows from the centre. Clamping
        // repeats the edge pixel: at column 0 the seven taps read columns 0, 0, 0, 0, 1, 2, 3.
        const size_t at = from.at(std::clamp(int(column) + i % 7 - 3, 0, from.width - 1),
                                  std::clamp(int(row) + i / 7 - 3, 0, from.height - 1));
        std::copy_n(source + at, to.unit, &window[i * to.unit]);
      }
      const LanczosWeights across = weightsAt(column, float(to.width) / float(from.width));
      lanczos_filter_pixel(window.data(), &out[to.at(x, y) - to.offset], to.unit, 7 * to.unit,
                           &across, &down);
    }
  }
  return out;
}

TEST(Lanczos, WeightsFollowTheKernel) {
  const auto sinc = [](double x) {
    return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  };
  for (const double scale : {3.0, 1.0, 0.4}) {
    for (const double centre : {5.0, 5.25, 5.5, 5.99}) {
      double kernel[7], sum = 0;
      for (int tap = 0; tap < 7; ++tap) {
        // All centres have the whole part 5, so tap 0 stands at 2 and tap 3 at 5. Shrinking widens
        // the kernel: at scale 0.4 and centre 5.5, tap 0 is 3.5 away but counts as 1.4. Enlarging
        // leaves the distance as it is.
        const double distance = std::abs(2 + tap - centre) * std::min(scale, 1.0);
        sum += kernel[tap] = distance < 3 ? sinc(distance) * sinc(distance / 3) : 0;
      }
      for (int tap = 0; tap < 7; ++tap) {
        // Dividing by the sum makes the weights total 4096, however much of the kernel the seven
        // taps cover. The tolerance is 3 of those 4096 units.
        EXPECT_NEAR(weightsAt(centre, scale).taps[tap], kernel[tap] * 4096 / sum, 3);
      }
    }
  }
}

TEST(Lanczos, EveryLayoutEqualsThePixelFilterWholeAndInBands) {
  const ResizeCase cases[] = {
      {1, 1, 3, 2}, {31, 90, 12, 47}, {31, 90, 12, 48}, {9, 30, 21, 131}, {400, 3, 1031, 2}};
  // Pairs the colour type, which lays out the test planes, with the separate layout constant that
  // nalvo_lanczos takes.
  const std::pair<uint32_t, uint32_t> layouts[] = {{NALVO_COLOR_RGBA8888, NALVO_LANCZOS_RGBA8888},
                                                   {NALVO_COLOR_I420, NALVO_LANCZOS_I420},
                                                   {NALVO_COLOR_NV21, NALVO_LANCZOS_SEMI_PLANAR}};
  for (const ResizeCase& c : cases) {
    for (const auto& layout : layouts) {
      const Bytes source = c.randomSource(layout.first);
      const auto from = planesOf(layout.first, c.sourceWidth, c.sourceHeight),
                 to = planesOf(layout.first, c.width, c.height);
      Bytes expected;
      for (size_t p = 0; p < to.size(); ++p) {
        // Planes are scaled by their own sizes, so I420 chroma goes from 16x45 to 6x24 when luma
        // goes from 31x90 to 12x47. Appending them in order rebuilds the packed image.
        std::ranges::copy(filterPixelByPixel(source.data(), from[p], to[p]),
                          std::back_inserter(expected));
      }
      forEachSimdTarget([&] {
        Bytes out = c.unwrittenCanvas(layout.first);
        nalvo_lanczos(source.data(), out.data(), c.sourceWidth, c.sourceHeight, c.width, c.height,
                      layout.second);
        EXPECT_TRUE(bytesMatch(out, expected)) << c.name(layout.first);
      });
    }
  }
}

TEST(Lanczos, SameSizeKeepsThePicture) {
  const Bytes scene = makeScene(40, 30);
  Bytes out(scene.size());
  // At equal size each centre falls on a source pixel and the kernel is zero at the other whole
  // distances, so the picture should survive the filter.
  resizeLanczos(scene.data(), 40, 30, out.data(), 40, 30, 4);
  EXPECT_TRUE(bytesMatch(out, scene, 1));
}

TEST(Lanczos, DescriptorsGiveStridesAndAreChecked) {
  // Rows are longer than their pixels: 16 of 20 bytes are used in the source and 8 of 11 in the
  // output.
  Bytes source = randomBytes(20 * 9), out(11 * 5, kUnwritten);
  const NxImage from{8, 9, 20, 2, source.data()}, to{4, 5, 11, 2, out.data()};
  const NxImage otherPixels{4, 5, 11, 1, out.data()}, noStride{4, 5, 0, 2, out.data()};
  // The cast gives the null entry the same type as the others, without which the list's type could
  // not be deduced.
  for (const NxImage* refused : {&otherPixels, &noStride, static_cast<const NxImage*>(nullptr)}) {
    NxTransformLanczos(&from, refused);
  }
  // Checked before the valid call, while an untouched buffer still holds only the marker.
  EXPECT_EQ(out, Bytes(out.size(), kUnwritten));

  NxTransformLanczos(&from, &to);
  const Bytes packed = cropPixels(source, 10, 2, 0, 0, 8, 9);
  // The 11-byte stride is no whole number of two-byte pixels, so the output is cropped in single
  // bytes, 8 for each row of 4 pixels.
  EXPECT_EQ(cropPixels(out, 11, 1, 0, 0, 8, 5),
            filterPixelByPixel(packed.data(), {0, 8, 9, 2}, {0, 4, 5, 2}));
  // The three bytes after each row, the last row included, must stay untouched.
  EXPECT_EQ(cropPixels(out, 11, 1, 8, 0, 3, 5), Bytes(15, kUnwritten));
}

}  // namespace
}  // namespace nalvo::test
