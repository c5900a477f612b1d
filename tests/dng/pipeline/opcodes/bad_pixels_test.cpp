// Repairs must take the right colour, stay inside the image and follow edges.
#include "dng/pipeline/opcodes/stored_opcodes.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Damages a known mosaic, repairs it with the list opcode or the constant opcode, and compares the
// result with the undamaged scene. damaged writes kBad into each defect, listOf names the same
// defects by position, and marked finds them by value. No scene here contains kBad, so the
// constant opcode has nothing to repair but the defects. Defects may reach past the image or lie
// wholly outside it, and both opcodes have to cope with that.
constexpr uint16_t kBad = 60000;

// Single pixels are listed as points and anything larger as a rectangle.
StoredOpcode listOf(uint32_t phase, const std::vector<NalvoDngRect>& defects) {
  std::vector<uint32_t> points;
  std::vector<uint32_t> rects;
  for (const NalvoDngRect& defect : defects) {
    const bool isPoint = defect.width() == 1 && defect.height() == 1;
    // Points are stored as row and column, rectangles as top, left, bottom and right. Negative
    // edges wrap to unsigned, so -5 is stored as 0xFFFFFFFB.
    for (const int32_t edge : {defect.top, defect.left}) (isPoint ? points : rects).push_back(edge);
    for (const int32_t edge : {defect.bottom, defect.right}) {
      if (!isPoint) rects.push_back(edge);
    }
  }
  const std::vector<uint32_t> head{phase, static_cast<uint32_t>(points.size() / 2),
                                   static_cast<uint32_t>(rects.size() / 4)};
  return opcode(OpcodeId::FixBadPixelList, OpcodeParameters().u32(head).u32(points).u32(rects));
}

StoredOpcode marked(uint32_t phase) {
  // The constant has bits set above the 16 of a sample, so the repairs succeed only if it is
  // compared by its low 16 bits.
  return opcode(OpcodeId::FixBadPixelsConstant, OpcodeParameters().u32({0x30000U + kBad, phase}));
}

NalvoDngImage damaged(NalvoDngPoint size, const SampleFormula& scene,
                      const std::vector<NalvoDngRect>& defects) {
  return imageOf(size.v, size.h, 1, PixelType::Uint16, [&](int row, int col, uint32_t) -> double {
    for (const NalvoDngRect& defect : defects) {
      if (defect.contains({row, col, row + 1, col + 1})) return kBad;
    }
    return scene(row, col, 0);
  });
}

TEST(BadPixels, AConstantForEachColourIsRestoredInEveryPhase) {
  const std::vector<std::vector<NalvoDngRect>> cases{
      {{5, 5, 6, 6}, {9, 4, 10, 5}},                                 // isolated
      {{0, 0, 1, 1}, {0, 14, 1, 15}, {13, 1, 14, 2}, {1, 6, 2, 7}},  // at the border
      {{5, 5, 6, 6}, {5, 7, 6, 8}, {6, 5, 7, 6}, {6, 6, 7, 7}},      // clustered
      {{-5, 1, 99, 2}, {0, 7, 14, 8}, {0, 12, 14, 13}},              // whole columns
      {{2, 0, 3, 15}, {12, 0, 13, 15}},                              // whole rows
      {{0, 0, 14, 1}, {6, 6, 8, 8}, {INT32_MAX - 3, INT32_MIN, INT32_MAX, INT32_MAX}},
  };
  for (uint32_t phase = 0; phase < 4; ++phase) {
    // In phase 0 each 2 by 2 cell holds 1000, 5000, 5000 and 9000, and the other phases shift that
    // cell. The two greens share 5000, so a repair that takes another colour is off by at least
    // 4000.
    const auto scene = [phase](int row, int col, uint32_t) {
      return 1000 + 4000.0 * ((row + phase / 2) % 2 + (col + phase) % 2);
    };
    for (size_t i = 0; i < cases.size(); ++i) {
      const NalvoDngImage source = damaged({14, 15}, scene, cases[i]);
      EXPECT_TRUE(imageMatches(applied({listOf(phase, cases[i])}, source), scene))
          << "listed, phase " << phase << ", case " << i;
      EXPECT_TRUE(imageMatches(applied({marked(phase)}, source), scene))
          << "marked, phase " << phase << ", case " << i;
    }
    // A block of 6 by 6 leaves its inner pixels without an intact neighbour, so they depend on
    // values from further away. Only the list is tried on it.
    const std::vector<NalvoDngRect> block{{3, 3, 9, 9}};
    EXPECT_TRUE(
        imageMatches(applied({listOf(phase, block)}, damaged({14, 15}, scene, block)), scene));
  }
}

TEST(BadPixels, PointsAndColumnsFollowAnEdge) {
  // A horizontal edge and both diagonals, each passing through the centre at row 8, column 8,
  // which is on the bright side.
  const std::vector<std::function<int(int, int)>> sides{[](int y, int) { return y; },
                                                        [](int y, int x) { return y - x + 8; },
                                                        [](int y, int x) { return y + x - 8; }};
  for (const auto& side : sides) {
    const auto scene = [&](int row, int col, uint32_t) {
      return side(row, col) >= 8 ? 9000 : 1000;
    };
    for (const uint32_t phase : {0, 1}) {
      for (const NalvoDngRect defect : {NalvoDngRect{8, 8, 9, 9}, NalvoDngRect{4, 8, 13, 9}}) {
        // A green estimate in a column is also corrected by the other greens, which an edge upsets.
        const double tolerance = defect.height() > 1 ? 2000 : 0;
        EXPECT_TRUE(
            imageMatches(applied({listOf(phase, {defect})}, damaged({17, 17}, scene, {defect})),
                         scene, tolerance));
      }
    }
  }
}

// Asking the list about every neighbour, or repairing a pixel for each rectangle, takes hours here.
TEST(BadPixels, OverlappingRectanglesRepairAsTheirUnionDoes) {
  std::vector<NalvoDngRect> overlapping(2000, {4, 4, 120, 90});
  // These lie above the image and must change nothing. Columns 4 to 90 and 60 to 120 of the others
  // join into 4 to 120, the single rectangle that the result is compared with.
  for (int32_t i = 0; i < 2000; ++i) overlapping.push_back({-9, i, -8, i + 2});
  overlapping.push_back({4, 60, 120, 120});
  const NalvoDngImage source = imageOf(128, 128, 1, PixelType::Uint16, noiseBelow(9000));
  EXPECT_TRUE(imageMatches(applied({listOf(0, overlapping)}, source),
                           samplesOf(applied({listOf(0, {{4, 4, 120, 120}})}, source))));
}

TEST(BadPixels, InATinyImageASampleIsRepairedOrLeftAlone) {
  const auto flat = [](int, int, uint32_t) { return 500; };
  for (int i = 0; i < 7 * 7; ++i) {
    const NalvoDngPoint size{1 + i / 7, 1 + i % 7};
    // The column and the row run past the image, and in the narrowest sizes they miss it
    // altogether.
    for (const NalvoDngRect defect : {NalvoDngRect{0, 0, 1, 1}, {0, 2, 9, 3}, {1, 0, 2, 9}}) {
      for (const StoredOpcode& repair : {listOf(1, {defect}), marked(1)}) {
        const NalvoDngImage result = applied({repair}, damaged(size, flat, {defect}));
        // With a side under 4 there may be no neighbour of the right colour, so kBad may remain.
        // Any third value fails, as would a blend of 500 and 60000.
        const bool mayStay = std::min(size.v, size.h) < 4;
        EXPECT_TRUE(imageMatches(result,
                                 [&](int row, int col, uint32_t) {
                                   return mayStay && samplesOf(result)(row, col, 0) == kBad ? kBad
                                                                                            : 500;
                                 }))
            << size.v << " x " << size.h;
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::dng
