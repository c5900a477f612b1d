// Files that lie about their counts, sizes and areas, and files that end early.
#include "dng/front/decoded.h"

namespace nalvo::dng {
namespace {

using namespace test;

constexpr uint32_t kHuge = UINT32_MAX - 1;
constexpr int32_t kBadFormat = NALVO_DNG_ERROR_BAD_FORMAT;

TEST(HostileFiles, GiveTheirCodes) {
  const struct {
    const char* what;
    std::map<Tag, TagValue> tags;
    int32_t result;
  } cases[] = {
      {"endless depths", {{Tag::BitsPerSample, claim(TagType::Ascii, kHuge)}}, kBadFormat},
      {"endless extras", {{Tag::ExtraSamples, claim(TagType::Undefined, kHuge)}}, kBadFormat},
      {"a size that wraps to 0",
       {{Tag::SampleFormat, claim(TagType::Complex, 1U << 29)}},
       kBadFormat},
      {"endless profiles", {{Tag::ExtraCameraProfiles, claim(TagType::Long, kHuge)}}, kBadFormat},
      {"profiles as text",
       {{Tag::ExtraCameraProfiles, claim(TagType::Ascii, kHuge)}},
       NALVO_DNG_OK},
      {"a tag that nobody takes", {{Tag{60000}, claim(TagType::Double, kHuge)}}, NALVO_DNG_OK},
      {"an endless text", {{Tag::Make, claim(TagType::Ascii, kHuge)}}, kBadFormat},
      {"an endless IPTC block", {{Tag::Iptc, claim(TagType::Long, 1U << 30)}}, kBadFormat},
      {"endless private data", {{Tag::DngPrivateData, claim(TagType::Byte, kHuge)}}, kBadFormat},
      {"an endless original",
       {{Tag::OriginalRawFileData, claim(TagType::Byte, kHuge)}},
       kBadFormat},
      {"an endless table", {{Tag::LinearizationTable, claim(TagType::Short, kHuge)}}, kBadFormat},
      {"endless deltas", {{Tag::BlackLevelDeltaH, claim(TagType::Ascii, kHuge)}}, kBadFormat},
      {"no width", {{Tag::ImageWidth, longs({0})}}, kBadFormat},
      {"a negative height", {{Tag::ImageLength, longs({1U << 31})}}, kBadFormat},
      {"more pixels than data",
       {{Tag::ImageWidth, longs({9000})}, {Tag::ImageLength, longs({9000})}},
       kBadFormat},
      {"more pixels than memory",
       {{Tag::ImageWidth, longs({INT32_MAX})}, {Tag::ImageLength, longs({INT32_MAX})}},
       NALVO_DNG_UNAVAILABLE},
      {"an inverted active area", {{Tag::ActiveArea, slongs({8, 0, 2, 16})}}, kBadFormat},
      {"an outlying active area", {{Tag::ActiveArea, slongs({-2, 0, 12, 16})}}, kBadFormat},
      {"five samples", {{Tag::SamplesPerPixel, shorts({5})}}, kBadFormat},
      {"a long black pattern", {{Tag::BlackLevelRepeatDim, shorts({9, 1})}}, kBadFormat},
      {"an empty black pattern", {{Tag::BlackLevelRepeatDim, shorts({0, 0})}}, kBadFormat},
      {"a long filter pattern", {{Tag::CfaRepeatPatternDim, shorts({2, 9})}}, kBadFormat},
      {"a crop outside", {{Tag::DefaultCropOrigin, doubles({1e30, 0})}}, NALVO_DNG_EMPTY},
      {"a crop of nothing", {{Tag::DefaultCropSize, rationals({1, 3, 8, 1})}}, NALVO_DNG_EMPTY},
      {"a scale of 0", {{Tag::DefaultScale, longs({0, 0})}}, NALVO_DNG_OK},
      {"a plain TIFF", {{Tag::DngVersion, {}}}, NALVO_DNG_INVALID},
      {"a newer version", {{Tag::DngVersion, bytes({1, 7, 0, 0})}}, NALVO_DNG_ERROR_VERSION},
  };
  for (const auto& [what, tags, result] : cases) {
    DngDirectory dng = bayerDng(16, 12);
    for (const auto& [tag, value] : tags) dng.set(tag, value);
    const Bytes file = writeDng(dng);
    EXPECT_EQ(decodeWhole(file).result, result) << what;
    EXPECT_EQ(Instance(file).decode({1, 1, 9, 9}).result == NALVO_DNG_OK,
              result == NALVO_DNG_OK || what == std::string("a crop of nothing"))
        << what;
  }
}

TEST(HostileFiles, EveryTruncationIsRefused) {
  const Bytes file = writeDng(behind(previewDirectory(2, 2, 3, Compression::None), bayerDng(6, 4)));
  for (size_t length = 1; length < file.size(); ++length) {
    const Bytes part(file.begin(), file.begin() + length);
    EXPECT_EQ(decodeWhole(part).result, kBadFormat) << length;
    EXPECT_EQ(Instance(part).result, NALVO_DNG_INVALID) << length;
  }
}

}  // namespace
}  // namespace nalvo::dng
