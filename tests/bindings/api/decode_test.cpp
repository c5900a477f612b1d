// Whole-image decodes: every door gives the same pixels, and none writes outside its buffer.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "bindings/api/samples.h"
#include "nalvo/compress.h"
#include "nalvo/gallery.h"
#include "nalvo/region.h"
#include "support/allocation_failure.h"
#include "support/dng_builder.h"
#include "support/log_capture.h"
#include "support/read_trips.h"

namespace nalvo::test {
namespace {

using testing::ElementsAre;

DecodeRequest requestFor(int32_t sampleSize, int32_t colorType = NALVO_COLOR_RGBA8888) {
  DecodeRequest request{};
  request.sampleSize = sampleSize;
  request.colorType = colorType;
  return request;
}

class EveryFormat : public testing::TestWithParam<int> {
 protected:
  const Bytes bytes_ = sampleFile(GetParam());
  const TempFile file_{bytes_};
};

INSTANTIATE_TEST_SUITE_P(, EveryFormat, kRasterTypes);

TEST_P(EveryFormat, ProbesAgree) {
  Bytes shifted(10);
  shifted.insert(shifted.end(), bytes_.begin(), bytes_.end());
  uint32_t sizes[6] = {}, icc = 9, progressive = 9;
  EXPECT_EQ(
      NalvoGetImageInfoFromFile2(file_.c_str(), 0, 0, &sizes[0], &sizes[1], &icc, &progressive),
      GetParam());
  EXPECT_EQ(NalvoGetImageInfoFromBuffer(shifted.data(), 10, bytes_.size(), &sizes[2], &sizes[3]),
            GetParam());
  EXPECT_EQ(NxParserImageCodec(file_.c_str(), 0, &sizes[4], &sizes[5]), GetParam());
  EXPECT_THAT(sizes, ElementsAre(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight));
  EXPECT_EQ(icc + progressive, 0u);

  DecodeRequest request = requestFor(0);
  EXPECT_EQ(decodeFile(file_.c_str(), &request), nullptr);
  EXPECT_THAT(request, testing::FieldsAre(nullptr, kWidth, kHeight, 0, 7, 0, GetParam(), 0, 0));
}

TEST_P(EveryFormat, AllDoorsGiveTheSamePixels) {
  for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_RGB565}) {
    for (const int32_t sample : {1, 2, 3, 4, 8, 16}) {
      SCOPED_TRACE(testing::Message() << "color type " << type << ", sample " << sample);
      const size_t truncated = outputSize(type, kWidth / sample, kHeight / sample);
      const size_t rounded =
          outputSize(type, std::lround(1.0 * kWidth / sample), std::lround(1.0 * kHeight / sample));
      Bytes fromFile(truncated), fromBuffer(truncated), serial(rounded);
      DecodeRequest request = requestFor(sample, type);
      ASSERT_TRUE(NalvoDecodeFile(file_.c_str(), fromFile.data(), 0, type, sample));
      ASSERT_TRUE(NalvoDecodeBuffer(bytes_.data(), fromBuffer.data(), bytes_.size(), type, sample));
      ASSERT_TRUE(NxDecodeImage(file_.c_str(), serial.data(), 0, type, &request, 0));
      EXPECT_TRUE(bytesMatch(fromFile, fromBuffer));
      EXPECT_TRUE(bytesMatch(
          adopt(decodeByteArray(bytes_.data(), bytes_.size(), &request), rounded), serial));
      EXPECT_TRUE(truncated != rounded || bytesMatch(fromFile, serial));
      EXPECT_EQ(request.activeHandle, nullptr);
    }
  }
}

TEST_P(EveryFormat, ALargeFileIsReadThroughItsPath) {
  std::filesystem::resize_file(file_.path(), 20 << 20);
  EXPECT_TRUE(bytesMatch(decodedBy(kWidth * kHeight * 4,
                                   [&](uint8_t* pixels) {
                                     return NalvoDecodeFile(file_.c_str(), pixels, 0,
                                                            NALVO_COLOR_RGBA8888, -3);
                                   }),
                         wholeRgba(bytes_)));
}

TEST_P(EveryFormat, NewBuffersFitEveryColorTypeOrAreRefused) {
  for (int32_t type = -1; type <= 20; ++type) {
    for (const int32_t sample : {-2, 2}) {
      DecodeRequest request = requestFor(sample, type);
      const MallocPtr<uint8_t> pixels(decodeByteArray(bytes_.data(), bytes_.size(), &request));
      if (type == NALVO_COLOR_RGBA8888 || type == 11) {
        EXPECT_EQ(pixels != nullptr, type == NALVO_COLOR_RGBA8888);
      }
    }
  }
}

TEST_P(EveryFormat, ASideOfZeroReachesNoDecoder) {
  const Bytes narrow = sampleFile(GetParam(), 3, 100);
  DecodeRequest request = requestFor(8);
  uint8_t untouched = 7;
  EXPECT_EQ(NalvoDecodeBuffer(narrow.data(), &untouched, narrow.size(), NALVO_COLOR_RGBA8888, 8),
            0);
  EXPECT_EQ(
      NxDecodeImage(narrow.data(), &untouched, narrow.size(), NALVO_COLOR_RGBA8888, &request, 1),
      0);
  EXPECT_EQ(decodeByteArray(narrow.data(), narrow.size(), &request), nullptr);
  EXPECT_EQ(untouched, 7);
}

TEST_P(EveryFormat, AFailedAllocationGivesNullOrTheRightPixels) {
  const Bytes expected = wholeRgba(bytes_);
  DecodeRequest request = requestFor(1);
  failEachAllocation(
      [&] { return decodeFile(file_.c_str(), &request); },
      [&](uint8_t* pixels, bool failed) {
        EXPECT_TRUE((!pixels && failed) || bytesMatch(adopt(pixels, expected.size()), expected));
      });
}

// Whole headers, and the source ends before the first pixel: BMP in its first row, GIF in its
// first sub-block. The GIF decoder paints the background first, so only the BMP keeps the buffer.
TEST(Decode, ASourceThatEndsBeforeItsPixelsFailsAtEveryDoor) {
  constexpr size_t kGifData = 13 + 256 * 3 + 10 + 1;
  constexpr uint32_t kRgba = NALVO_COLOR_RGBA8888;
  for (const auto& [type, length] : {std::pair{NALVO_IMAGE_BMP, size_t{54 + 100}},
                                     std::pair{NALVO_IMAGE_GIF, kGifData + 1 + 100}}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    Bytes cut = sampleFile(type);
    cut.resize(length);
    const TempFile file(cut);
    const Bytes before(size_t{kWidth} * kHeight * 4, 0x11);
    Bytes pixels = before;
    DecodeRequest request = requestFor(1);
    EXPECT_EQ(NalvoDecodeFile(file.c_str(), pixels.data(), 0, kRgba, 1), 0);
    EXPECT_EQ(NalvoDecodeBuffer(cut.data(), pixels.data(), cut.size(), kRgba, 1), 0);
    EXPECT_EQ(NxDecodeImage(file.c_str(), pixels.data(), 0, kRgba, &request, 0), 0);
    EXPECT_EQ(NxDecodeImage(cut.data(), pixels.data(), cut.size(), kRgba, &request, 1), 0);
    EXPECT_TRUE(type != NALVO_IMAGE_BMP || pixels == before);
    EXPECT_EQ(decodeFile(file.c_str(), &request), nullptr);
    EXPECT_EQ(decodeByteArray(cut.data(), cut.size(), &request), nullptr);
    InstanceInfo info{};
    EXPECT_EQ(newInstanceFile(file.c_str(), &info), nullptr);
  }
}

TEST(Decode, SampledPngsAreWrittenToTheLastColumnUnderBothRoundings) {
  const Bytes png = sampleFile(NALVO_IMAGE_PNG, 1003, 9);
  DecodeRequest request = requestFor(4);
  EXPECT_FALSE(decodedBy(250 * 2 * 4, [&](uint8_t* pixels) {
                 return NalvoDecodeBuffer(png.data(), pixels, png.size(), NALVO_COLOR_RGBA8888, 4);
               }).empty());
  request.sampleSize = 2;
  EXPECT_FALSE(decodedBy(502 * 5 * 4, [&](uint8_t* pixels) {
                 return NxDecodeImage(png.data(), pixels, png.size(), NALVO_COLOR_RGBA8888,
                                      &request, 1);
               }).empty());
}

TEST(Decode, OptionFormsTurnThePictureUpright) {
  const Bytes jpeg = makeJpeg(kWidth, kHeight);
  const Bytes plain = wholeRgba(jpeg);
  const struct {
    uint16_t orientation;
    uint32_t flags, width, height;
    size_t topLeftFrom;  // the pixel of the plain decode that comes first
  } cases[] = {{6, 0x1000, kHeight, kWidth, kWidth * (kHeight - 1)},
               {8, 0x1000, kHeight, kWidth, kWidth - 1},
               {3, 0x1000, kWidth, kHeight, kWidth * kHeight - 1},
               {5, 0x1000, kWidth, kHeight, 0},
               {6, 0, kWidth, kHeight, 0}};
  for (const auto& c : cases) {
    const TempFile file(withExifOrientation(jpeg, c.orientation));
    uint32_t options[3] = {c.flags};
    Bytes pixels(plain.size());
    ASSERT_TRUE(
        NalvoDecodeFileOpt(file.c_str(), pixels.data(), 0, NALVO_COLOR_RGBA8888, 1, options));
    EXPECT_THAT(options, ElementsAre(c.flags, c.width, c.height));
    EXPECT_EQ(loadLe32(pixels.data()), loadLe32(&plain[c.topLeftFrom * 4])) << c.orientation;
  }
}

TEST(Decode, RefusalsAreLoggedAtTheirSites) {
  const TempFile empty, text(Bytes(50, 'x'));
  uint8_t pixel[4];
  uint32_t options[3] = {};
  DecodeRequest request = requestFor(1);
  DngMetaInfo meta{};
  LogCapture log;
  EXPECT_EQ(NalvoDecodeFileOpt(empty.c_str(), pixel, 0, 7, 1, options), 0);
  EXPECT_EQ(NalvoDecodeBufferOpt(pixel, pixel, 4, 7, 1, nullptr), 0);
  EXPECT_EQ(NxDecodeImage(text.c_str(), pixel, 0, 7, &request, 1), 0);
  EXPECT_THAT(log.take(), ElementsAre("4 NALVO_STAT: Error : Illegal file open in getFileSize",
                                      "4 NALVO_STAT: [NalvoDecodeFileOpt:426]\n",
                                      "4 NALVO_STAT: [NalvoDecodeBufferOpt:726]\n",
                                      "4 NxBitmapFactory: [NxDecodeImage:264]\n"));
  EXPECT_EQ(NxParseMetadata("/no/such/file", &meta), 0);
  EXPECT_EQ(decodeFile(text.c_str(), &request), nullptr);
}

TEST(Decode, DngTakesItsOwnRoad) {
  DngDirectory raw = bayerDng(64, 48);
  raw.set(dng::Tag::DefaultCropOrigin, longs({4, 2}))
      .set(dng::Tag::DefaultCropSize, longs({50, 40}));
  const Bytes bytes = writeDng(behind(previewDirectory(32, 24), raw));
  const TempFile file(bytes);

  uint32_t width = 0, height = 0;
  EXPECT_EQ(NalvoGetImageInfoFromFile(file.c_str(), 0, 0, &width, &height), NALVO_IMAGE_UNKNOWN);
  EXPECT_EQ(NxParserImageCodec(bytes.data(), bytes.size(), &width, &height), NALVO_IMAGE_DNG);
  EXPECT_EQ(std::pair(width, height), std::pair(64u, 48u));

  DecodeRequest request = requestFor(2);
  request.boundsOnly = 1;
  EXPECT_EQ(decodeFile(file.c_str(), &request), nullptr);
  EXPECT_EQ(std::pair(request.width, request.height), std::pair(50, 40));

  request = requestFor(2);
  const Bytes pixels = adopt(decodeFile(file.c_str(), &request), 25 * 20 * 4);
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(bytesMatch(pixels, decodedBy(pixels.size(), [&](uint8_t* out) {
                           return NxDecodeDNGByteArray(bytes.data(), bytes.size(), out, 0,
                                                       NALVO_COLOR_RGBA8888, &request) == 1;
                         })));

  EXPECT_EQ(NxParseDNGPreview_FileName(file.c_str(), &width, &height), 1);
  EXPECT_EQ(std::pair(width, height), std::pair(32u, 24u));
  EXPECT_LT(meanDifference(decodedBy(32 * 24 * 4,
                                     [&](uint8_t* out) {
                                       return NxDecodeDNGPreview(bytes.data(), bytes.size(), out,
                                                                 32, 24);
                                     }),
                           makeScene(32, 24)),
            10);
}

// A cancel that the gallery accepted reaches the decode, whichever decoder it has opened by then:
// here it comes while the parallel decode's trial decoder searches a long header.
TEST(Decode, LeavesNoPixelsOnceACancelHasBeenAccepted) {
  constexpr uint32_t kWidth = 1024, kHeight = 768, kComments = 8;
  ReadTrips trips(behindComments(makeJpeg(kWidth, kHeight), kComments));
  const struct {
    const char* door;
    bool (*decode)(const ReadTrips& trips, DecodeRequest& request);
  } doors[] = {
      {"decodeByteArray",
       [](const ReadTrips& trips, DecodeRequest& request) {
         return !adopt(decodeByteArray(trips.data(), trips.size(), &request), kWidth * kHeight * 4)
                     .empty();
       }},
      {"NxDecodeImage",
       [](const ReadTrips& trips, DecodeRequest& request) {
         Bytes pixels(kWidth * kHeight * 4);
         return NxDecodeImage(trips.data(), pixels.data(), static_cast<int32_t>(trips.size()),
                              NALVO_COLOR_RGBA8888, &request, /*parallel=*/1) == 1;
       }},
  };
  for (const auto& [door, decode] : doors) {
    DecodeRequest request = requestFor(1);
    // The probes pass the trip before there is a decode to cancel, so it waits for the next pass.
    trips.arm(
        commentAt(kComments / 2),
        [](void* asked) { return decodeCancel(static_cast<DecodeRequest*>(asked)) == 1; }, &request,
        commentAt(1));
    EXPECT_FALSE(decode(trips, request)) << door;
    EXPECT_TRUE(trips.tripped()) << door << ": no decode was running to cancel";
    trips.disarm();
    DecodeRequest next = requestFor(1);
    EXPECT_TRUE(decode(trips, next)) << door;
  }
}

// Once decodeCancel has returned 1 the decode fails, even where the cancel came after its last row.
// Each round a second thread cancels at another moment, from before the decode to after its end,
// and the round is judged by what decodeCancel answered: on a busy machine, or on one processor,
// many rounds find no decode to cancel or end before the cancel comes, and pass as they should.
TEST(Decode, FailsOnceACancelHasBeenAcceptedHoweverLateItCame) {
  struct Source {
    const char* kind;
    Bytes bytes;
    int32_t sampleSize;
    int rounds;
  };
  const Source sources[] = {{"JPEG", makeJpeg(12, 8), 1, 1500},
                            {"DNG", writeDng(bayerDng(24, 16)), 2, 400}};
  for (const Source& source : sources) {
    const auto& [kind, bytes, sampleSize, rounds] = source;
    const TempFile file(bytes);
    for (const bool byPath : {false, true}) {
      const auto decode = [&](DecodeRequest& request) {
        return byPath ? decodeFile(file.c_str(), &request)
                      : decodeByteArray(source.bytes.data(), source.bytes.size(), &request);
      };
      // The waits only spread the cancels over about twice an undisturbed decode.
      const auto begun = std::chrono::steady_clock::now();
      for (int turn = 0; turn < 20; ++turn) {
        DecodeRequest request = requestFor(sampleSize);
        free(decode(request));
      }
      const auto spread = 2 * (std::chrono::steady_clock::now() - begun) / 20;

      std::vector<DecodeRequest> requests(static_cast<size_t>(rounds), requestFor(sampleSize));
      std::atomic<int> begunRound = -1, answeredRound = -1;
      std::vector<int> answers(requests.size());
      std::thread canceller([&] {
        for (int round = 0; round < source.rounds; ++round) {
          while (begunRound.load() < round) std::this_thread::yield();
          const auto wait = spread * round / source.rounds;
          const auto from = std::chrono::steady_clock::now();
          while (std::chrono::steady_clock::now() - from < wait) {
          }
          answers[static_cast<size_t>(round)] = decodeCancel(&requests[static_cast<size_t>(round)]);
          answeredRound = round;
        }
      });
      for (int round = 0; round < rounds; ++round) {
        DecodeRequest& request = requests[static_cast<size_t>(round)];
        begunRound = round;
        uint8_t* pixels = decode(request);
        while (answeredRound.load() < round) std::this_thread::yield();
        const bool cancelled = answers[static_cast<size_t>(round)] == 1;
        EXPECT_FALSE(cancelled && pixels)
            << kind << (byPath ? " by path" : " in memory") << ", round " << round;
        free(pixels);
      }
      canceller.join();
    }
  }
}

// Eight threads decode and encode different images while a ninth cancels whatever is running.
TEST(Decode, ThreadsDecodeEncodeAndCancelAtOnce) {
  constexpr uint32_t kSide = 520;  // large enough for the parallel JPEG strategies
  const std::vector<Bytes> files = {makeJpeg(kSide, kSide),
                                    makeJpeg(kSide, kSide, "-restart 1"),
                                    makeJpeg(kSide, kSide, "-progressive"),
                                    writeDng(bayerDng(kSide, kSide)),
                                    sampleFile(NALVO_IMAGE_PNG, kSide, kSide),
                                    sampleFile(NALVO_IMAGE_GIF, kSide, kSide),
                                    sampleFile(NALVO_IMAGE_BMP, kSide, kSide),
                                    sampleFile(NALVO_IMAGE_WBMP, kSide, kSide)};
  std::vector<DecodeRequest> requests(files.size(), requestFor(1));
  std::atomic<bool> finished = false, cancelled[8] = {};
  const auto work = [&](size_t index) {
    const auto decode = [&](DecodeRequest& request) {
      return adopt(decodeByteArray(files[index].data(), files[index].size(), &request),
                   kSide * kSide * 4);
    };
    DecodeRequest undisturbed = requestFor(1);
    const Bytes expected = decode(undisturbed);
    const bool cancellable = index < 4;
    for (int round = 0; round < 3 || (cancellable && !cancelled[index]); ++round) {
      const Bytes pixels = decode(requests[index]);
      EXPECT_TRUE((cancellable && pixels.empty()) || bytesMatch(pixels, expected)) << index;
    }
    const TempFile jpeg;
    const Bytes scene = makeScene(kSide, kSide, 4, index);
    ASSERT_EQ(compressToFile(jpeg.c_str(), scene.data(), kSide, kSide, NALVO_COLOR_RGBA8888, 95),
              1);
    EXPECT_LT(meanDifference(wholeRgba(jpeg.read(), kSide, kSide), scene), 3) << index;
  };

  std::thread canceller([&] {
    for (size_t turn = 0; !finished; ++turn) {
      if (decodeCancel(&requests[turn % files.size()])) cancelled[turn % files.size()] = true;
      std::this_thread::sleep_for(std::chrono::microseconds(turn % 500));
    }
  });
  std::vector<std::jthread> workers;
  for (size_t index = 0; index < files.size(); ++index) workers.emplace_back(work, index);
  workers.clear();
  finished = true;
  canceller.join();
  for (DecodeRequest& request : requests) EXPECT_EQ(decodeCancel(&request), 0);
}

}  // namespace
}  // namespace nalvo::test
