// Which opcodes run, which are refused, and where they act in a region.
#include <gmock/gmock.h>

#include <cmath>

#include "dng/pipeline/opcodes/stored_opcodes.h"
#include "support/log_capture.h"

namespace nalvo::dng {
namespace {

using namespace test;
using Parameters = OpcodeParameters;

// Checks how an opcode list is read and run: which opcodes are passed over, which are refused and
// by which check, and whether a region gets the same result as that part of the whole image.
// Opcodes are built as stored bytes and mostly go through applied, with errorOf catching the
// refusal. Every refusal has the same error code, so the log is searched for the check that raised
// it. A region works only with a StageContext that says where it lies, because opcode positions
// count from the whole image.
StoredOpcode trim(const std::vector<uint32_t>& edges) {
  return opcode(OpcodeId::TrimBounds, Parameters().u32(edges));
}

TEST(OpcodeList, PassesOverUnknownAndOptionalOpcodes) {
  const NalvoDngImage source = imageOf(6, 6, 1, PixelType::Uint16, noiseBelow(999));
  StoredOpcode latest = trim({1, 2, 5, 6});
  latest.minVersion = 0x01040000;
  StoredOpcode tooNew = trim({0, 0, 1, 1});
  // One step above the version that still runs. Being optional, it is passed over; had it run, it
  // would have trimmed the image to a single pixel.
  tooNew.minVersion = 0x01040001;
  tooNew.flags = NalvoDngOpcode::kOptional;
  const NalvoDngImage result = applied({{14, Parameters().u32({1, 2})}, tooNew, latest}, source);
  // The trimmed image starts again at 0, 0 although the trim began at row 1, column 2.
  EXPECT_EQ(result.bounds(), (NalvoDngRect{0, 0, 4, 4}));
  EXPECT_TRUE(imageMatches(result, samplesOf(source.cut({1, 2, 5, 6}))));
}

TEST(OpcodeList, FindsWarpsAndChecksItsOwnLength) {
  Bytes plain = opcodeList({trim({0, 0, 1, 1})}).data;
  // The warp has no parameters, so finding it must depend on its id alone.
  const Bytes warping = opcodeList({trim({0, 0, 1, 1}), opcode(OpcodeId::WarpFisheye, {})}).data;
  EXPECT_FALSE(NalvoDngOpcodeList::haveWarpOpcode({plain.data(), plain.size()}, plain.size(), 0));
  EXPECT_TRUE(NalvoDngOpcodeList::haveWarpOpcode({warping.data(), warping.size()}, 0, 0));
  // One byte left over after the last opcode is enough for a refusal.
  plain.push_back(0);
  NalvoDngOpcodeList list(Stage::Raw);
  EXPECT_EQ(errorOf([&] {
              list.parse({plain.data(), plain.size()}, plain.size(), 0);
            }),
            DngErrorCode::BadFormat);
}

TEST(OpcodeList, RefusalsNameTheirCheck) {
  using enum OpcodeId;
  const auto all = [] { return everySample(6, 6); };
  // The eight numbers are top, left, bottom, right, first plane, plane count, row pitch and column
  // pitch. Getting each getData check to fire takes a spec that passes those before it.
  const auto area = [](const std::vector<uint32_t>& spec) {
    return opcode(MapTable, Parameters().u32(spec).u32({1}).u16({0}));
  };
  const auto gains = [&](uint32_t points, double spacing) {
    return opcode(GainMap, all().u32({points, points}).f64({spacing, 1, 0, 0}).u32({1}).f32({1}));
  };
  const auto fisheye = [](uint32_t planes, const std::vector<double>& values) {
    return opcode(WarpFisheye, Parameters().u32({planes}).f64(values));
  };
  struct Case {
    const char* detail;
    StoredOpcode stored;
    PixelType type = PixelType::Uint16;
  };
  // Several counts are chosen so that their size in bytes wraps in 32 bits: 0x80000000 entries of
  // 2 bytes come to 0, and 0x20000000 + 1 coefficients of 8 bytes come to 8, just what the one
  // coefficient given takes up. Such sizes must be computed in a wider type to be refused.
  const std::vector<Case> cases{
      {"aboutToApply 1", {14, {}, 0x01040001}},
      {"getData 1", area({0, 0, 6, 6, 0, 0, 1, 1})},
      {"getData 2", area({0, 0, 6, 6, 0, 1, 0, 1})},
      {"getData 3", area({0, 0, 0, 6, 0, 1, 1, 1})},
      {"getData 4", area({0x80000000, 0, 6, 6, 0, 1, 1, 1})},
      {"TrimBounds 1", trim({0, 0, 1})},
      {"TrimBounds 2", trim({1, 0, 1, 1})},
      {"TrimBounds::doApply", trim({0, 0, 7, 6})},
      {"MapTable 1", opcode(MapTable, all().u32({0x80000000}))},
      {"MapTable 2", opcode(MapTable, all().u32({0}))},
      {"MapTable::processArea", area({0, 0, 6, 6, 0, 1, 1, 1}), PixelType::Uint8},
      {"MapPolynomial 1", opcode(MapPolynomial, all().u32({0x20000000}).f64({0}))},
      {"MapPolynomial 2", opcode(MapPolynomial, all().u32({9}).f64(std::vector(10, 0.0)))},
      {"MapPolynomial::getBufferPixelType", opcode(MapPolynomial, all().u32({0}).f64({0})),
       PixelType::Uint8},
      {"ScalePerRow 1", opcode(ScalePerRow, all().u32({1}).f32({1}))},
      {"DeltaPerColumn 2", opcode(DeltaPerColumn, everySample(1, 0x40000000).u32({0x40000000}))},
      {"DeltaPerRow::getBufferPixelType", opcode(DeltaPerRow, everySample(1, 1).u32({1}).f32({1})),
       PixelType::Uint8},
      {"GainMap::getStream", gains(2, NAN)},
      {"GainMap::getStream", gains(0, 1)},
      {"NalvoDngOpcodeGainMap", gains(30000, 1)},
      {"Radial up", opcode(FixVignetteRadial, Parameters().f64({0}))},
      {"Radial down", opcode(FixVignetteRadial, Parameters().f64({0, 0, 0, 0, 0, 0, 1.5}))},
      {"Rectilinear 2", opcode(WarpRectilinear, Parameters().u32({1}).f64({1, 0, 0, 0, 0, 0}))},
      {"Fisheye 1", fisheye(5, {})},
      {"Fisheye 1", fisheye(2, {1, 0, 0, 0, 1, 0, 0, 0, 0.5, 0.5})},  // for three planes
      {"Fisheye 3", fisheye(1, {1, 0, 0, 0, NAN, 0.5})},
      {"FixBadPixelList", opcode(FixBadPixelList, Parameters().u32({0, 0x20000000, 0}))},
      {"Constant::processArea", opcode(FixBadPixelsConstant, Parameters().u32({0, 0})),
       PixelType::Float},
  };
  LogCapture log;
  for (const Case& c : cases) {
    const NalvoDngImage source = imageOf(6, 6, 3, c.type, noiseBelow(2));
    EXPECT_EQ(errorOf([&] { applied({c.stored}, source, Stage::Raw); }), DngErrorCode::BadFormat);
    // The closing bracket ends the check's number, so "getData 1" cannot match a longer number
    // that starts with 1.
    EXPECT_THAT(log.take(), testing::Contains(testing::HasSubstr(c.detail + std::string(")"))));
  }
}

TEST(OpcodeList, ARegionIsTreatedAsItsPartOfTheWholeImage) {
  using enum OpcodeId;
  const std::vector<StoredOpcode> opcodes{
      opcode(FixBadPixelList, Parameters().u32({1, 1, 0, 12, 15})),
      opcode(DeltaPerColumn, Parameters().u32({1, 2, 20, 22, 0, 1, 2, 5, 4}).f32({9, 90, 900, -9})),
      opcode(FixVignetteRadial, Parameters().f64({0.5, 0, 0, 0, 0, 0.3, 0.6})),
      opcode(GainMap, everySample(24, 30).u32({2, 2}).f64({1, 1, 0, 0}).u32({1}).f32({1, 2, 0, 1})),
  };
  // The read area counts from the active area, so in raw coordinates it starts at 1 + 4 and 3 + 6,
  // as the first case's part does. The linear part equals the read area, and the third case
  // doubles its columns.
  const StageContext context{
      .readArea = {4, 6, 16, 20}, .activeArea = {1, 3, 21, 29}, .rawBounds = {0, 0, 24, 30}};
  struct Case {
    Stage stage;
    NalvoDngPoint wholeSize;
    NalvoDngRect part;
  };
  // The third is a staggered mosaic, whose demosaic has doubled the columns.
  for (const Case& c :
       {Case{Stage::Raw, {24, 30}, {5, 9, 17, 23}}, Case{Stage::Linear, {20, 26}, {4, 6, 16, 20}},
        Case{Stage::Demosaiced, {20, 52}, {4, 12, 16, 40}}}) {
    const NalvoDngImage whole =
        imageOf(c.wholeSize.v, c.wholeSize.h, 1, PixelType::Uint16, noiseBelow(20000));
    // The whole image runs without a context, the region with one. The tolerance of 1 allows for
    // rounding.
    EXPECT_TRUE(imageMatches(applied(opcodes, whole.cut(c.part), c.stage, context),
                             samplesOf(applied(opcodes, whole, c.stage).cut(c.part)), 1));
    // A trim is refused in a region even though its rectangle would fit inside the part.
    EXPECT_EQ(errorOf([&] {
                applied({trim({1, 1, 4, 4})}, whole.cut(c.part), c.stage, context);
              }),
              DngErrorCode::BadFormat);
  }
}

}  // namespace
}  // namespace nalvo::dng
