// A warp of two coordinate ramps shows where each pixel was fetched from.
#include "dng/pipeline/opcodes/warp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dng/pipeline/opcodes/stored_opcodes.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Warps small images through the stored-opcode path and compares every sample with a source
// position worked out directly from the lens formulas. rectilinear() packs six terms per plane
// behind a plane count and puts the optical centre at 0.3 of the width and 0.6 of the height.
// expectSources() relies on that same centre, so the two must change together.
StoredOpcode rectilinear(const std::vector<double>& terms) {
  const auto planes = static_cast<uint32_t>(terms.size() / 6);
  return opcode(OpcodeId::WarpRectilinear,
                OpcodeParameters().u32({planes}).f64(terms).f64({0.3, 0.6}));
}

TEST(Warp, TheIdentityOnlyRepeatsPixelsAtTheBorder) {
  for (const PixelType type : {PixelType::Uint8, PixelType::Uint16, PixelType::Uint32}) {
    for (const int side : {1, 2, 4, 5, 23}) {
      const NalvoDngImage source =
          imageOf(side, side + 10, 2, type, noiseBelow(sampleRangeOf(type)));
      // Sides below 5 are read unchanged; from 5 on, the first row and the last three repeat a
      // neighbour. A side of 23 reads rows 1 to 19, and a side of 5 reads row 1 throughout.
      const auto pinned = [](int at, int size) {
        return size < 5 ? at : std::clamp(at, 1, size - 4);
      };
      EXPECT_TRUE(imageMatches(applied({rectilinear({1, 0, 0, 0, 0, 0})}, source),
                               [&](int row, int col, uint32_t plane) {
                                 return samplesOf(source)(pinned(row, side), pinned(col, side + 10),
                                                          plane);
                               }));
    }
  }
}

// `sourceOf` takes x and y in the lens frame, and the plane: 0 asks for the source's x, 1 for its
// y.
void expectSources(const StoredOpcode& warp,
                   const std::function<double(double, double, int)>& sourceOf) {
  // The largest ramp value is 1000 * 59 = 59000, which still fits 16 bits. At 1000 per pixel, the
  // tolerance of 85 just covers 1000 / 32 + 1000 / 20 = 81.25.
  const NalvoDngImage ramps = imageOf(
      40, 60, 2, PixelType::Uint16, [](int y, int x, int plane) { return 1000 * (plane ? y : x); });
  // The centre is at x = 0.3 * 60 = 18 and y = 0.6 * 40 = 24, so the farthest corner is 42 across
  // and 24 down. That distance is the unit of the lens frame.
  const double radius = std::hypot(42, 24);
  const auto expected = [&](int row, int col, int plane) {
    // The cut below starts at row 8 and column 8, hence the + 8. It keeps pixels near the border,
    // whose sources may be pinned, out of the comparison.
    const double source = sourceOf((col + 8 - 18) / radius, (row + 8 - 24) / radius, plane);
    return 1000 * ((plane ? 24 : 18) + radius * source);
  };
  // A phase is 1/32 of a pixel, and the kernel bends a ramp by up to 1/20 of one.
  EXPECT_TRUE(imageMatches(applied({warp}, ramps).cut({8, 8, 32, 52}), expected, 85));
}

TEST(Warp, FetchesFromWhereTheLensModelSays) {
  expectSources(rectilinear({0.9, 0.1, -0.05, 0.2, 0.03, -0.04, 0.95, 0, 0, 0, 0.05, 0.02}),
                [](double x, double y, int plane) {
                  const double r2 = x * x + y * y;
                  if (plane == 1) return 0.95 * y + 0.05 * (r2 + 2 * y * y) + 0.02 * 2 * x * y;
                  return x * (0.9 + 0.1 * r2 - 0.05 * r2 * r2 + 0.2 * pow(r2, 3)) +
                         0.03 * 2 * x * y - 0.04 * (r2 + 2 * x * x);
                });
  // One set of terms serves both planes here. The four terms weigh the powers 1, 3, 5 and 7 of the
  // angle, and the fifth power has weight zero.
  expectSources(
      opcode(OpcodeId::WarpFisheye, OpcodeParameters().u32({1}).f64({0.9, 0.3, 0, -0.4, 0.3, 0.6})),
      [](double x, double y, int plane) {
        const double angle = std::atan(std::hypot(x, y));
        const double distance = 0.9 * angle + 0.3 * pow(angle, 3) - 0.4 * pow(angle, 7);
        return distance * (plane ? sin(atan2(y, x)) : cos(atan2(y, x)));
      });
}

TEST(Warp, HugePositionsArePinnedAndOthersRefused) {
  // The two sides fall on either side of the size at which pinning starts. The image is flat, so
  // any pinned position must return 1.
  for (const int side : {3, 9}) {
    const NalvoDngImage flat =
        imageOf(side, side, 1, PixelType::Float, [](int, int, int) { return 1; });
    EXPECT_TRUE(
        imageMatches(applied({rectilinear({1e30, 0, 0, 0, 0, 0})}, flat), samplesOf(flat), 1e-6));
    EXPECT_EQ(errorOf([&] {
                applied({rectilinear({1, NAN, 0, 0, 0, 0})}, flat);
              }),
              DngErrorCode::BadFormat);
  }
}

TEST(Resample, TheFixedPointWeightsOfEveryPhaseSumToOne) {
  EXPECT_EQ(NalvoDngResampleBicubic::Get().Evaluate(-1.5), -0.09375);
  NalvoDngResampleWeight2d weights;
  weights.initialize_weights(NalvoDngResampleBicubic::Get());
  for (uint32_t phase = 0; phase < 32 * 32; ++phase) {
    const int16_t* taps = weights.weights16(phase / 32, phase % 32);
    ASSERT_EQ(std::accumulate(taps, taps + 16, 0), 16384);
  }
}

}  // namespace
}  // namespace nalvo::dng
