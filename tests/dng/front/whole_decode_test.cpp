// The gallery's whole decodes: pictures, sampling, RGB565, codes and cancelling.
#include <png.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/active_decode.h"
#include "dng/front/decoded.h"
#include "nalvo/transform.h"
#include "support/allocation_failure.h"
#include "support/log_capture.h"

namespace nalvo::dng {
namespace {

using namespace test;

// How closely the colours of two RGBA pictures rise and fall together, whatever their contrast.
double correlation(const Bytes& a, const Bytes& b) {
  // This is Pearson's coefficient, built from running sums in one pass. It ignores gain and
  // offset, so a rendering that is brighter or flatter than the scene still scores near 1.
  double count = 0, sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Byte 3 of each pixel is alpha, which is no colour and would distort the sums.
    if (i % 4 == 3) continue;
    ++count;
    sumA += a[i];
    // The checked access throws if b is shorter than a, which also covers the plain b[i] below. A
    // longer b would go unnoticed, so callers compare sizes first where that matters.
    sumB += b.at(i);
    sumAA += a[i] * a[i];
    sumBB += b[i] * b[i];
    sumAB += a[i] * b[i];
  }
  // A picture of a single colour makes this 0 / 0, a NaN. EXPECT_GT fails on NaN, so a blank
  // decode cannot pass.
  return (count * sumAB - sumA * sumB) /
         std::sqrt((count * sumAA - sumA * sumA) * (count * sumBB - sumB * sumB));
}

TEST(WholeDecode, TheCorpusShowsItsScene) {
  SKIP_WITHOUT_CORPUS();
  png_image png{};
  // libpng's simplified reader wants a zeroed struct with the version set before the first call.
  // The format is chosen between the two reads because PNG_IMAGE_SIZE depends on it, and the
  // finishing read releases what the first one allocated.
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, corpusPath("dng/scene.png").c_str()));
  png.format = PNG_FORMAT_RGBA;
  Bytes scene(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, scene.data(), 0, nullptr));

  for (const std::string& path : corpusFiles("dng", ".dng")) {
    const Decoded image = decodeWhole(readFile(path));
    ASSERT_EQ(image.pixels.size(), scene.size()) << path;
    EXPECT_GT(correlation(image.pixels, scene), 0.96) << path;
  }
}

TEST(WholeDecode, ByteOrderAndLayoutDoNotShow) {
  const DngDirectory plain = bayerDng(70, 50);
  // The plain file is held against the scene first. Without that, a decoder that is wrong in the
  // same way for every layout would pass the comparisons below.
  const Decoded expected = decodeWhole(writeDng(plain));
  EXPECT_GT(correlation(expected.pixels, makeScene(70, 50)), 0.9);

  // The picture is 70 by 50, so the twins have 50 strips of one row, a single strip for
  // everything, and 5 by 4 tiles whose last column and row reach past the picture.
  std::vector<DngDirectory> twins(4, plain);
  twins[0].image->rowsPerStrip = 1;
  twins[1].image->rowsPerStrip = UINT32_MAX;
  twins[2].image->tileWidth = twins[2].image->tileHeight = 16;
  // A thumbnail that does not say what it is must not be taken for the picture.
  twins[3] = behind(previewDirectory(8, 6, 3, Compression::None).omit(Tag::NewSubFileType), plain);
  for (const DngDirectory& twin : twins) {
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      EXPECT_TRUE(bytesMatch(decodeWhole(writeDng(twin, order)).pixels, expected.pixels));
    }
  }
}

TEST(WholeDecode, AStaggeredMosaicShowsItsWholeCropAtTheReportedSize) {
  DngDirectory dng = bayerDng(70, 50);
  // DNG gives crops as horizontal, then vertical: the crop starts at column 3, row 5 and is 64
  // wide and 43 high.
  dng.set(Tag::DefaultCropOrigin, shorts({3, 5})).set(Tag::DefaultCropSize, shorts({64, 43}));
  const Decoded rectangular = decodeWhole(writeDng(dng));
  for (uint16_t layout = 2; layout <= 9; ++layout) {
    SCOPED_TRACE(layout);
    dng.set(Tag::CfaLayout, shorts({layout}));
    // The staggered mosaic sits behind a full-size preview directory, so the decode has to choose
    // the raw picture and not the one that comes first.
    const Bytes file = writeDng(behind(previewDirectory(70, 50, 3, Compression::None), dng));
    const Decoded whole = decodeWhole(file);
    // A staggered layout is interpolated on a stretched grid, yet the reported size must stay that
    // of the rectangular twin. Stopping here also keeps correlation() from reading pictures of
    // unequal length.
    ASSERT_EQ(whole.pixels.size(), rectangular.pixels.size());
    EXPECT_GT(correlation(whole.pixels, rectangular.pixels), 0.9);

    // Rectangles run top, left, bottom, right, so this is 22 rows by 27 columns. Its bottom is the
    // crop's last row, 43, which brings the picture's edge into the comparison.
    const NalvoDngRect region{21, 33, 43, 60};
    EXPECT_TRUE(bytesMatch(Instance(file).decode(region).pixels, window(whole, region)));
    // The preview call fills the uncropped 70 by 50 frame. The crop inside it is rows 5 to 48 and
    // columns 3 to 67, and those pixels must equal the whole decode byte for byte.
    Decoded preview{.width = 70, .height = 50, .pixels = Bytes(70 * 50 * 4)};
    decodeDNGPreviewImageBuffer(file.data(), file.size(), preview.pixels.data(), 70, 50);
    EXPECT_TRUE(bytesMatch(window(preview, {5, 3, 48, 67}), whole.pixels));
  }
}

TEST(WholeDecode, EveryFormEqualsTheResizedAndPackedFullImage) {
  const Bytes file = writeDng(bayerDng(50, 40).set(Tag::DefaultCropSize, shorts({47, 38})));
  const TempFile path(file);
  const Decoded full = decodeWhole(file);
  // Sample size 0 counts as 1. Larger ones divide and round to the nearest: 47 / 2 = 23.5 gives 24
  // and 38 / 3 = 12.67 gives 13. For 76 the sides are 0.62 and 0.5, which still round to 1 by 1.
  const struct {
    int32_t sampleSize, width, height;
  } cases[] = {{0, 47, 38}, {1, 47, 38}, {2, 24, 19}, {3, 16, 13}, {76, 1, 1}};

  for (const auto [sampleSize, width, height] : cases) {
    Bytes rgba = full.pixels;
    // For sample sizes 0 and 1 the length does not change and the copy stays the full picture. For
    // the others this only sets the length, as the resize overwrites the contents.
    rgba.resize(width * height * 4);
    if (sampleSize > 1) {
      nalvo_resize_rgba8888(full.pixels.data(), rgba.data(), 47, 38, width, height);
    }
    Bytes rgb565(width * height * 2);
    rgba8888_to_rgb565(width, height, rgba.data(), rgb565.data());

    for (const int32_t colorType : {NALVO_COLOR_RGB565, NALVO_COLOR_RGBA8888, NALVO_COLOR_GRAY}) {
      SCOPED_TRACE(testing::Message() << "sample " << sampleSize << ", color type " << colorType);
      // Only RGB565 yields two bytes per pixel. The gray request is expected to give the same
      // four-byte pixels as RGBA8888.
      const Bytes& expected = colorType == NALVO_COLOR_RGB565 ? rgb565 : rgba;
      DecodeRequest request{};
      request.sampleSize = sampleSize;
      for (uint8_t* block : {NDngDecodeBuffer(file.data(), file.size(), colorType, &request),
                             NDngDecodeFile(path.c_str(), colorType, &request)}) {
        // The returned block belongs to the caller, so it is owned here before any check can leave
        // the loop body.
        const MallocPtr<uint8_t> pixels(block);
        ASSERT_TRUE(pixels);
        EXPECT_TRUE(bytesMatch({block, expected.size()}, expected));
      }
      // The buffers start with a marker value, so bytes that the decode fails to write show up as
      // differences.
      Bytes fromBuffer(expected.size(), kUntouched);
      Bytes fromFile = fromBuffer;
      EXPECT_EQ(
          NDngDecodeBuffer2Buf(file.data(), file.size(), fromBuffer.data(), 0, colorType, &request),
          1);
      EXPECT_EQ(NDngDecodeFile2Buf(path.c_str(), fromFile.data(), 0, colorType, &request), 1);
      EXPECT_TRUE(bytesMatch(fromBuffer, expected));
      EXPECT_TRUE(bytesMatch(fromFile, expected));
      // The request reports the size before sampling, 47 by 38 even when the result is 1 by 1. Its
      // handle is null again once the decode is over.
      EXPECT_EQ(std::tuple(request.width, request.height, request.activeHandle),
                std::tuple(47, 38, nullptr));
    }
  }
}

TEST(WholeDecode, FailuresHaveTheirCodes) {
  DecodeRequest request{};
  // A height of 8 divided by 17 is 0.47, which rounds to 0 rows, so nothing is left to return
  // although the width still rounds to 1.
  request.sampleSize = 17;
  EXPECT_EQ(decodeWhole(writeDng(bayerDng(16, 8)), request).result, NALVO_DNG_EMPTY);
  EXPECT_EQ(decodeWhole({}).result, NALVO_DNG_EMPTY);

  // The reset drops the sample size of 17, which would otherwise carry over into the calls below.
  request = {};
  EXPECT_EQ(NDngDecodeBuffer(nullptr, 100, NALVO_COLOR_RGBA8888, &request), nullptr);
  EXPECT_EQ(request.result, NALVO_DNG_UNAVAILABLE);

  DngDirectory lossless = bayerDng(16, 8);
  lossless.image->compression = Compression::Jpeg;
  EXPECT_EQ(decodeWhole(writeDng(lossless)).result, NALVO_DNG_INVALID);
  EXPECT_EQ(Instance(writeDng(lossless)).result, NALVO_DNG_INVALID);
  const TempFile path(writeDng(lossless));
  // The capture starts after the failures above, so that the list below holds just the three calls
  // of the loop.
  LogCapture log;
  for (const char* source : {path.c_str(), "/no/such/file", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(NDngDecodeFile(source, NALVO_COLOR_RGBA8888, &request), nullptr);
  }
  // The lines follow the order of the sources: the undecodable file logs -6, while the missing
  // path and the null path both log -10.
  EXPECT_THAT(log.take(),
              testing::ElementsAre("6 NALVODNG_N: Return : -6 \n", "6 NALVODNG_N: Return : -10 \n",
                                   "6 NALVODNG_N: Return : -10 \n"));
  // A failed decode must leave no handle behind either, or a later cancel would reach for a decode
  // that has ended.
  EXPECT_EQ(request.activeHandle, nullptr);
}

TEST(WholeDecode, ACancelMayComeAtAnyMoment) {
  const Bytes file = writeDng(bayerDng(96, 64));
  const Bytes expected = decodeWhole(file).pixels;
  DecodeRequest request{};
  std::atomic<bool> done = false;
  std::thread canceller([&] {
    // 37 and 3000 share no factor, so the pause takes every value from 0 to 2999 microseconds
    // before it repeats. Cancels therefore drift through the decode and also fall between two
    // decodes.
    for (int pause = 0; !done; pause = (pause + 37) % 3000) {
      ActiveDecode::cancel(request);
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
    }
  });
  Bytes pixels(expected.size());
  // The loop makes at least 20 runs and goes on until one of them was really cancelled, so the
  // cancelled branch is known to have been checked.
  for (int runs = 0, cancelled = 0; runs < 20 || cancelled == 0; ++runs) {
    const int32_t result = NDngDecodeBuffer2Buf(file.data(), file.size(), pixels.data(), 0,
                                                NALVO_COLOR_RGBA8888, &request);
    cancelled += result != NALVO_DNG_OK;
    // There are two permitted outcomes: the exact picture, or the invalid code with a zeroed
    // buffer. The buffer is reused between runs, so a cancelled run must wipe what an earlier one
    // left there. EXPECT is used because an early return would destroy a thread that is still
    // joinable and end the process.
    EXPECT_TRUE(result == NALVO_DNG_OK ? pixels == expected
                                       : result == NALVO_DNG_INVALID && isFilledWith(pixels, 0));
  }
  // The flag must be set before the join, as the canceller loops until it sees it.
  done = true;
  canceller.join();
}

TEST(WholeDecode, SurvivesEachAllocationFailing) {
  DngDirectory dng = bayerDng(32, 24);
  dng.image->compression = Compression::Deflate;
  // Opcode 8 is MapPolynomial in the DNG standard. Here it covers all 24 rows and 32 columns with
  // degree 1 and coefficients 0 and 0.9, so it scales the samples by 0.9. With Deflate, noise
  // reduction, sampling and RGB565 it widens the set of stages whose allocations can fail.
  dng.set(Tag::OpcodeList2,
          opcodeList({{8, OpcodeParameters().u32({0, 0, 24, 32, 0, 1, 1, 1, 1}).f64({0, 0.9})}}));
  const TempFile path(writeDng(dng));
  const auto decode = [&] {
    DecodeRequest request{};
    request.sampleSize = 2;
    request.noiseReduction = 1;
    return MallocPtr<uint8_t>(NDngDecodeFile(path.c_str(), NALVO_COLOR_RGB565, &request));
  };
  const MallocPtr<uint8_t> expected = decode();
  ASSERT_TRUE(expected);

  // Sampling by 2 turns 32 by 24 into 16 by 12, at two bytes per pixel: 768 bytes.
  constexpr size_t kSize = 16 * 12 * 2;
  EXPECT_GT(
      failEachAllocation(decode,
                         [&](const MallocPtr<uint8_t>& pixels, bool failed) {
                           // Null is accepted only when an allocation was made to fail. If the
                           // decode returns pixels in spite of the failure, they must be the exact
                           // picture.
                           EXPECT_TRUE(pixels || failed);
                           if (!pixels) return;
                           EXPECT_TRUE(bytesMatch({pixels.get(), kSize}, {expected.get(), kSize}));
                         }),
      10);
}

// Float samples between the levels 0 and 1 render as the integers that they stand for.
TEST(WholeDecode, AFloatFileShowsAsItsSixteenBitTwin) {
  for (const DngDirectory& integers : {bayerDng(40, 30), linearDng(40, 30)}) {
    const Decoded expected = decodeWhole(writeDng(integers));
    DngDirectory floats = integers;
    floats.image->isFloat = true;
    floats.image->bits = 32;
    // The float's bits are copied into the same 32-bit word that held the integer. A sample at
    // kSceneBlack becomes 0.0 and one at kSceneWhite becomes 1.0, which the levels 0 and 1 set
    // below then describe.
    for (uint32_t& sample : floats.image->samples) {
      const float level = static_cast<float>(static_cast<int32_t>(sample) - kSceneBlack) /
                          (kSceneWhite - kSceneBlack);
      std::memcpy(&sample, &level, sizeof sample);
    }
    floats.set(Tag::BlackLevel, longs({0})).set(Tag::WhiteLevel, longs({1}));
    // The float route rounds at other points than the integer one, so a difference of one is
    // allowed.
    EXPECT_TRUE(bytesMatch(decodeWhole(writeDng(floats)).pixels, expected.pixels, 1));
  }
}

}  // namespace
}  // namespace nalvo::dng
