// Region instances: every region is the crop of the whole image.
#include "dng/front/instance.h"
#include "dng/front/operations.h"
#include "dng/front/request_fields.h"

#include <future>

#include "dng/front/decoded.h"
#include "support/allocation_failure.h"
#include "support/log_capture.h"

namespace nalvo::dng {
namespace {

// Whether a live handle holds a cancel; false for one that is not live.
bool isCancelledHandle(const void* handle) {
  const HandleUse use = useHandle(handle);
  return use && use->isCancelled();
}

using namespace test;

// Runs through seven steps and starts over: ramp(9, 150) is 0, 150, 300 up to 900 and then 0 and
// 150. Neighbouring rows, columns and pattern cells thus get different levels.
std::vector<double> ramp(size_t count, double step) {
  std::vector<double> values;
  for (size_t i = 0; i < count; ++i) values.push_back(static_cast<double>(i % 7) * step);
  return values;
}

// A mosaic of 55 x 41 active pixels in which everything depends on the position.
DngDirectory positionalDng(const Bytes& pattern, uint16_t blackRepeat) {
  DngDirectory dng = bayerDng(64, 48, pattern);
  // Covers rows 3 to 40 and columns 5 to 50 of one plane and takes every third column, which makes
  // (50 - 5) / 3 = 15 factors. The count must follow if the area or the step is changed.
  const auto scaleEveryThirdColumn =
      OpcodeParameters().u32({3, 5, 40, 50, 0, 1, 1, 3, 15}).f32(std::vector(15, 0.5F));
  // Rows 3 to 44 and columns 5 to 60 leave 41 x 55 pixels. The deltas below have to match: 55
  // values across and 41 down.
  return dng.set(Tag::ActiveArea, shorts({3, 5, 44, 60}))
      .set(Tag::BlackLevelRepeatDim, shorts({blackRepeat, blackRepeat}))
      .set(Tag::BlackLevel, doubles(ramp(blackRepeat * blackRepeat, 150)))
      .set(Tag::BlackLevelDeltaH, doubles(ramp(55, 40)))
      .set(Tag::BlackLevelDeltaV, doubles(ramp(41, 30)))
      .set(Tag::OpcodeList1, opcodeList({{13, scaleEveryThirdColumn}}))
      .set(Tag::OpcodeList2, opcodeList({{13, scaleEveryThirdColumn}}))
      .set(Tag::OpcodeList3,
           opcodeList({{13, scaleEveryThirdColumn},
                       {3, OpcodeParameters().f64({0.5, 0, 0, 0, 0, 0.4, 0.6})}}));
}

TEST(Instance, ARegionIsTheCropOfTheWholeImage) {
  // 36 colours for a pattern of 6 x 6, so a region can start at many more phases than in a 2 x 2
  // mosaic.
  const Bytes sixBySix = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
                          1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};
  // An area at the origin, one at odd offsets, a single pixel, one past the lower right, one past
  // the upper left, and one around the whole picture.
  const NalvoDngRect regions[] = {{0, 0, 9, 9},     {11, 13, 24, 30}, {16, 20, 17, 21},
                                  {25, 33, 70, 90}, {-9, -8, 5, 6},   {-20, -20, 70, 90}};
  for (DngDirectory dng : {positionalDng({0, 1, 1, 2}, 2), positionalDng({1, 2, 0, 1}, 3),
                           positionalDng(sixBySix, 4), linearDng(55, 41), linearDng(55, 41, 1)}) {
    // Decoded before a crop is set, so it shows the whole active area and can serve as the
    // reference for each of the crops.
    const Decoded active = decodeWhole(writeDng(dng));
    ASSERT_EQ(active.width, 55U);
    // The last crop reaches past the active area.
    for (const auto [x, y, side] : {std::array<uint16_t, 3>{0, 0, 30}, {1, 3, 36}, {6, 2, 60}}) {
      dng.set(Tag::DefaultCropOrigin, shorts({x, y}))
          .set(Tag::DefaultCropSize, shorts({side, side}));
      const Bytes file = writeDng(dng);
      const Instance instance(file);
      for (const NalvoDngRect& r : regions) {
        // A region counts from the crop's origin but is cut at the active area, not at the crop.
        // With the crop of side 30 at (0, 0), the region from column 33 lies wholly outside the
        // crop and still has to show the pixels up to column 55.
        EXPECT_TRUE(bytesMatch(instance.decode(r).pixels,
                               window(active, {r.top + y, r.left + x, r.bottom + y, r.right + x})))
            << "crop at " << x << ", region at " << r.left;
      }
    }
  }
}

// The whole image is large enough for every stage to take threads. The regions are not, and each
// lies in memory that the one before has left.
TEST(Instance, RegionsOfChangingSizeMatchALargeImage) {
  const TempFile file(writeDng(bayerDng(800, 640)));
  const Decoded whole = decodeWhole(file.read());
  const Instance instance(file);
  // The order is part of the test: 256 x 256, then 23 x 21, then 400 x 450. The small region finds
  // memory that is too large, and the last one finds too little.
  for (const NalvoDngRect& region :
       {NalvoDngRect{201, 301, 457, 557}, {310, 390, 333, 411}, {0, 350, 400, 800}}) {
    EXPECT_TRUE(instance.decode(region).pixels == window(whole, region));
  }
}

TEST(Instance, ADefectBesideARegionIsRepairedAsInTheWholeImage) {
  // Ends before column 20. The defect at 19 touches the last column inside, while those at 20 and
  // 21 lie just outside, where a region has to repair them before its own edge pixels are computed
  // from them.
  const NalvoDngRect region{4, 8, 20, 20};
  for (const uint32_t width : {1, 3}) {
    for (uint32_t left = 19; left < 22; ++left) {
      // One rectangle and no single points: rows 0 to 24, that is the full height, and `width`
      // columns from `left`.
      const auto defect = OpcodeParameters().u32({0, 0, 1, 0, left, 24, left + width});
      DngDirectory dng = bayerDng(40, 24).set(Tag::OpcodeList1, opcodeList({{5, defect}}));
      // Scatters the samples between 300 and 5299: the first is 300 + 7919 % 5000 = 3219 and the
      // second 300 + 838 = 1138. Neighbours differ so much that a repair from other neighbours
      // shows.
      for (uint32_t i = 0; uint32_t & sample : dng.image->samples) sample = 300 + ++i * 7919 % 5000;
      const Bytes file = writeDng(dng);
      EXPECT_TRUE(
          bytesMatch(Instance(file).decode(region).pixels, window(decodeWhole(file), region)))
          << width << " columns at " << left;
    }
  }
}

// The corpus holds strips, tiles and both byte orders as other programs write them.
TEST(Instance, RegionsOfTheCorpusAreCropsOfTheWholeImage) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : corpusFiles("dng", ".dng")) {
    const TempFile file(readFile(path));
    const Decoded whole = decodeWhole(file.read());
    const Instance instance(file);
    // The first region starts at an odd row and an odd column, in the middle of a 2 x 2 pattern.
    for (const NalvoDngRect& region : {NalvoDngRect{61, 101, 189, 229}, {0, 300, 80, 400}}) {
      EXPECT_TRUE(bytesMatch(instance.decode(region).pixels, window(whole, region))) << path;
    }
  }
}

TEST(Instance, DescribesItsSourceAndServesManyThreads) {
  const TempFile file(writeDng(bayerDng(64, 48)
                                   .set(Tag::DefaultCropOrigin, rationals({3, 2, 1, 1}))
                                   .set(Tag::DefaultCropSize, shorts({60, 50}))));
  const Instance instance(file);
  ASSERT_EQ(instance.result, NALVO_DNG_OK);
  DngRdSource* source = instance.source();
  // The origin 3/2 is rounded to 2, and 1/1 stays 1. The crop's 50 rows are cut to the 47 that are
  // left of 48 below row 1, while 60 columns from 2 still fit into 64.
  EXPECT_THAT((std::array{getDngWidth(source), getDngHeight(source), NDngGetCropOriginX(source),
                          NDngGetCropOriginY(source), NDngGetCropSizeWidth(source),
                          NDngGetCropSizeHeight(source)}),
              testing::ElementsAre(64, 48, 2, 1, 60, 47));
  EXPECT_STREQ(NDngGetExifMake(source), "Nalvo");
  EXPECT_EQ(std::pair(instance.info.width, instance.info.height), std::pair(64, 48));

  const Decoded whole = decodeWhole(file.read());
  std::vector<std::future<bool>> matches;
  for (int32_t i = 0; i < 6; ++i) {
    // The launch policy forces a thread for each region. `i` is captured by value because the loop
    // goes on changing it. The rest is captured by reference, which holds because the results are
    // collected before the instance goes out of scope.
    matches.push_back(std::async(std::launch::async, [&, i] {
      DecodeRequest request{};
      const MallocPtr<uint8_t> pixels(DngDecodeRegion(Instance::pack(i, 30),
                                                      Instance::pack(3 * i, 40), &request,
                                                      instance.info.handle, source));
      const Bytes expected = window(whole, {i, 3 * i, 30, 40});
      return pixels && std::equal(expected.begin(), expected.end(), pixels.get());
    }));
  }
  for (auto& match : matches) EXPECT_TRUE(match.get());
}

TEST(Instance, RegionsThatShowNothingFail) {
  const Bytes file = writeDng(bayerDng(32, 24).set(Tag::DefaultCropOrigin, shorts({2, 2})));
  const Instance instance(file);
  // The crop's origin (2, 2) is added to each region. Column 30 thus becomes 32, the first one
  // outside, and rows -9 to -2 end at 0, just above the picture. With INT32_MAX the sum leaves 32
  // bits and must not wrap back into the picture.
  const NalvoDngRect regions[] = {{},
                                  {10, 0, 10, 5},
                                  {0, 30, 5, 35},
                                  {-9, 0, -2, 5},
                                  {INT32_MAX - 3, 0, INT32_MAX, 5},
                                  {0, INT32_MIN, 5, INT32_MIN + 3}};
  DecodeRequest request{};
  for (const NalvoDngRect& region : regions) {
    const Decoded decoded = instance.decode(region);
    EXPECT_EQ(decoded.result, NALVO_DNG_FAILED);
    EXPECT_TRUE(isFilledWith(decoded.pixels, 0));
    // The form that allocates its own pixels has no code to return and must give null for the same
    // regions.
    EXPECT_EQ(DngDecodeRegion(Instance::pack(region.top, region.bottom),
                              Instance::pack(region.left, region.right), &request,
                              instance.info.handle, instance.source()),
              nullptr);
  }
  const uint64_t span = Instance::pack(0, 4);
  EXPECT_EQ(DngDecodeRegion(span, span, &request, nullptr, instance.source()), nullptr);
}

TEST(Instance, ARegionDoesNotReadTheMask) {
  DngDirectory dng = bayerDng(16, 12);
  // Taken before the mask is added, so it is the plain picture.
  const Bytes expected = decodeWhole(writeDng(dng)).pixels;
  // NewSubFileType 4 marks a transparency mask. Its strip lies far past the end of the file, so
  // whoever reads the mask has to fail: the whole decode does, and a region that leaves the mask
  // alone does not.
  dng.subIfds = {previewDirectory(16, 12, 1, Compression::None)
                     .set(Tag::NewSubFileType, longs({4}))
                     .set(Tag::StripOffsets, longs({1000000}))};
  const Bytes file = writeDng(dng);
  EXPECT_EQ(decodeWhole(file).result, NALVO_DNG_ERROR_BAD_FORMAT);
  EXPECT_TRUE(bytesMatch(Instance(file).decode({0, 0, 12, 16}).pixels, expected));
}

TEST(Instance, ACancelLastsAndGivesClearedPixels) {
  const Bytes file = writeDng(bayerDng(32, 24));
  const Instance instance(file);
  EXPECT_FALSE(isCancelledHandle(instance.info.handle));
  EXPECT_EQ(CancleDngDecode(nullptr), 1);
  EXPECT_EQ(CancleDngDecode(instance.info.handle), 1);
  // Twice, because the first decode must not use up the cancel.
  for (int i = 0; i < 2; ++i) {
    const Decoded decoded = instance.decode({0, 0, 8, 8});
    EXPECT_EQ(decoded.result, NALVO_DNG_OK);
    EXPECT_TRUE(isFilledWith(decoded.pixels, 0));
  }
  EXPECT_TRUE(isCancelledHandle(instance.info.handle));
}

// The instance reads the file that it opened, which a write in place changes under it.
TEST(Instance, NoticesAFileWrittenInPlace) {
  const TempFile file(writeDng(bayerDng(16, 16)));
  const Instance instance(file);
  // The first file differs in size. The second has the 16 x 16 of the original but stores linear
  // samples instead of a mosaic, so comparing the dimensions alone would not notice it.
  for (const DngDirectory& other : {bayerDng(64, 64), linearDng(16, 16)}) {
    writeFile(file.path(), writeDng(other));
    EXPECT_EQ(instance.decode({0, 0, 40, 40}).result, NALVO_DNG_FAILED);
  }
}

// Only a handle that was not made from a file has its source opened by the path at a region.
TEST(Instance, AFileThatCannotBeOpenedIsLoggedForAHandleOfABuffer) {
  const Instance instance(writeDng(bayerDng(16, 16)));
  decInfo info{};
  // The record borrows the handle. It still belongs to the instance, so it must not be finalized
  // here.
  info.handle = instance.info.handle;
  info.width = info.height = 8;
  storeRegion(info, {0, 0, 8, 8});
  Bytes pixels(size_t{8} * 8 * 4);
  LogCapture log;
  EXPECT_EQ(typed::decodeDNGImageFile_for_RD("/no/such/file", pixels.data(), info),
            NALVO_DNG_ERROR_UNKNOWN);
  EXPECT_THAT(log.take(), testing::ElementsAre(
                              "6 NALVODNG_N: nalvoDngDecoder == NULL, Path : /no/such/file \n"));
}

TEST(Instance, RefusesWarpsWhichTheEntryPointAccepts) {
  // The factors 1, 0, 0, 0, 0, 0 around the centre leave each pixel where it is. The instance
  // refuses the file all the same: the presence of a warp counts, not its effect.
  const auto identity = OpcodeParameters().u32({1}).f64({1, 0, 0, 0, 0, 0, 0.5, 0.5});
  const Bytes file = writeDng(bayerDng(16, 16).set(Tag::OpcodeList3, opcodeList({{1, identity}})));
  EXPECT_EQ(Instance(file).result, NALVO_DNG_INVALID);
  EXPECT_EQ(Instance(Bytes{}).result, NALVO_DNG_EMPTY_INSTANCE_SOURCE);

  decInfo info{};
  // The typed function names the warp as its reason, while the exported one of the same name
  // accepts the file and hands out a handle, which therefore has to be finalized.
  EXPECT_EQ(typed::parseDNGImageBuffer_for_RD(file.data(), file.size(), info),
            NALVO_DNG_ERROR_WARP_IN_REGION);
  EXPECT_EQ(::parseDNGImageBuffer_for_RD(file.data(), file.size(), &info), NALVO_DNG_OK);
  finalizeHandle(&info);
}

TEST(Instance, SurvivesEachAllocationFailing) {
  const TempFile file(writeDng(bayerDng(32, 24)));
  // Decoded before any allocation is made to fail.
  const Bytes expected = Instance(file).decode({3, 3, 12, 12}).pixels;
  const auto openAndDecode = [&] {
    const Instance instance(file);
    DecodeRequest request{};
    const uint64_t span = Instance::pack(3, 12);
    // The pixels leave the function while the instance is destroyed on the way out, so they must
    // be memory of their own.
    return MallocPtr<uint8_t>(
        DngDecodeRegion(span, span, &request, instance.info.handle, instance.source()));
  };
  failEachAllocation(openAndDecode, [&](const MallocPtr<uint8_t>& pixels, bool failed) {
    // A round may end without pixels just when an allocation failed in it. Pixels that do come
    // back despite a failure have to be the right ones, not a half-finished region.
    EXPECT_TRUE(pixels ? std::equal(expected.begin(), expected.end(), pixels.get()) : failed);
  });
}

}  // namespace
}  // namespace nalvo::dng
