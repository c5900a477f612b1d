// Cancels that come while a decode searches a long header, before it has a single row: on every
// road they stop the call, however many decoders it opens on its way, and stop it where it is. A
// cancel from before the call is dropped, so a job is decoded again after a cancel.
#include <gtest/gtest.h>

#include "core/dec_info.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/probe.h"
#include "support/jpeg_fixtures.h"
#include "support/read_trips.h"

namespace nalvo::test {
namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr size_t kComments = 32;  // two megabytes, over which a walk asks many times to go on

struct Road {
  const char* name;
  const char* switches;  // of the picture
  uint32_t options;
  // Writes the whole picture, or what the road gives of it, into `pixels`. True on success.
  bool (*decode)(DecInfo* job, Bytes& pixels);
  // The same pixels by another road, over the plain picture. Null where a road gives none.
  bool (*expected)(ByteSpan jpeg, Bytes& pixels);
  bool decodesAgain;         // a region decode that was cancelled stays cancelled
  bool probedFirst = false;  // the road decodes only a job that a probe has measured
};

bool intoWhole(DecInfo* job, Bytes& pixels, uint32_t divisor = 1) {
  pixels.assign(outputSize(NALVO_COLOR_RGBA8888, kWidth / divisor, kHeight / divisor), 0);
  return NALVODRUV_DecodeJPEG(job, pixels.data(), kWidth / divisor, kHeight / divisor) == 1;
}

bool bandsInto(DecInfo* job, Bytes& pixels) {
  pixels.assign(outputSize(NALVO_COLOR_RGBA8888, kWidth, kHeight), 0);
  int result = NALVO_BAND_MORE;
  while (result == NALVO_BAND_MORE) {
    result = NALVODRUV_DecodeJPEGIter(job, pixels.data(), kWidth, kHeight, 0, 64);
  }
  return result == NALVO_BAND_DONE;
}

template <int (*Entry)(DecInfo*, void*, uint32_t, uint32_t, int32_t), uint32_t kDivisor>
bool inParallel(DecInfo* job, Bytes& pixels) {
  pixels.assign(outputSize(NALVO_COLOR_RGBA8888, kWidth / kDivisor, kHeight / kDivisor), 0);
  return Entry(job, pixels.data(), kWidth / kDivisor, kHeight / kDivisor, kDivisor) == 1;
}

template <uint32_t kDivisor, uint32_t kOptions = 0>
bool plainly(ByteSpan jpeg, Bytes& pixels) {
  const Source source(jpeg, SourceKind::Memory, NALVO_COLOR_RGBA8888, kOptions);
  return intoWhole(source.job(), pixels, kDivisor);
}

constexpr const char* kSequential = "-quality 80";

bool whole(DecInfo* job, Bytes& pixels) { return intoWhole(job, pixels); }

const Road kRoads[] = {
    {"whole", kSequential, 0, whole, plainly<1>, true},
    {"whole, progressive", "-quality 80 -progressive", 0, whole, plainly<1>, true},
    {"reduced", kSequential, 0,
     [](DecInfo* job, Bytes& pixels) { return intoWhole(job, pixels, 8); }, plainly<8>, true},
    {"parallel", kSequential, 0, inParallel<NALVODRUV_PDecodeJPEG, 1>, plainly<1>, true},
    {"parallel, reduced", kSequential, 0, inParallel<NALVODRUV_PDecodeJPEG, 4>, plainly<4>, true},
    {"restart bands", "-quality 80 -restart 4", 0, inParallel<NALVODRUV_PDecodeJPEG_RST, 1>,
     plainly<1>, true, true},
    {"two halves", kSequential, 0, inParallel<NALVODRUV_PDecodeJPEG_No_RST, 1>, plainly<1>, true},
    {"bands", kSequential, 0,
     [](DecInfo* job, Bytes& pixels) {
       return NALVODRUV_PrepareJPEGIter(job, kWidth, kHeight) == NALVO_BAND_DONE &&
              bandsInto(job, pixels);
     },
     plainly<1, NALVO_OPTION_BANDS>, true},
    {"thumbnail bands", kSequential, NALVO_OPTION_THUMBNAIL,
     [](DecInfo* job, Bytes& pixels) {
       return NALVODRUV_InitJPEGIter(job, nullptr, kWidth, kHeight) == 1 && bandsInto(job, pixels);
     },
     plainly<1, NALVO_OPTION_BANDS>, true},
    {"scanlines", kSequential, 0,
     [](DecInfo* job, Bytes& pixels) {
       pixels.assign(outputSize(NALVO_COLOR_RGBA8888, kWidth, kHeight), 0);
       return NALVODRUV_SkiaInitializeJPEG(job, 1) == 1 &&
              NALVODRUV_SkiaDecodeJPEG(job, pixels.data(), 1) == 1;
     },
     nullptr, true},
    {"region", kSequential, 0,
     [](DecInfo* job, Bytes& pixels) {
       pixels.assign(outputSize(NALVO_COLOR_RGBA8888, 64, 32), 0);
       return NALVODRUV_DecodeRegion(job, pixels.data(), kWidth, kHeight, 16 | uint64_t{48} << 32,
                                     64 | uint64_t{32} << 32, 1) == 1;
     },
     nullptr, false},
};

// Where the cancel comes: while the walk has comments ahead of it, in which case nothing may read
// far beyond that point, or at the last of them, after which the walk asks no more.
struct Moment {
  const char* name;
  size_t trip;
  size_t watch;  // 0: anything may be read on
};

constexpr Moment kMoments[] = {{"amid the comments", commentAt(8), commentAt(24)},
                               {"at the last comment", commentAt(kComments - 1), 0}};

enum class Stop { Cancel, End };

struct StopAt {
  DecInfo* job;
  Stop how;
};

bool stopJob(void* context) {
  const auto& [job, how] = *static_cast<StopAt*>(context);
  if (how == Stop::Cancel) {
    cancelJob(*job);
  } else {
    stopJobForGood(*job);
  }
  return true;
}

TEST(SetupCancel, StopsTheCallWhereverItComesAndIsDroppedByTheNext) {
  for (const Road& road : kRoads) {
    const Bytes plain = makeJpeg(kWidth, kHeight, road.switches);
    Bytes expected;
    ASSERT_TRUE(!road.expected || road.expected(plain, expected)) << road.name;
    const Bytes file = behindComments(plain, kComments);
    for (const Moment& moment : kMoments) {
      for (const Stop how : {Stop::Cancel, Stop::End}) {
        const std::string what =
            std::string(road.name) + ", " + moment.name + (how == Stop::End ? ", end" : ", cancel");
        ReadTrips trips(file);
        const DecInfoPtr job(NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, trips.data(), trips.size(),
                                                     NALVO_COLOR_RGBA8888, road.options));
        ASSERT_TRUE(job);
        ImageInfo info;
        if (road.probedFirst) {
          ASSERT_EQ(NALVODRUV_Parser(job.get(), &info), NALVO_IMAGE_JPEG);
        }
        StopAt stopAt{job.get(), how};
        trips.arm(moment.trip, stopJob, &stopAt, 0, moment.watch);
        Bytes pixels;
        EXPECT_FALSE(road.decode(job.get(), pixels)) << what;
        EXPECT_TRUE(trips.tripped()) << what << ": the walk never came there";
        EXPECT_FALSE(trips.readPast()) << what << ": the walk read on after the stop";
        trips.disarm();
        if (how == Stop::End) continue;

        // The job's cancel was stored before this call began.
        Bytes again;
        EXPECT_EQ(road.decode(job.get(), again), road.decodesAgain) << what;
        if (road.decodesAgain && road.expected) {
          EXPECT_TRUE(again == expected) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::test
