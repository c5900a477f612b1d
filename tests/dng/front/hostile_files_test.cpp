// Files that lie about their counts, sizes and areas, and files that end early.
#include "dng/front/decoded.h"

namespace nalvo::dng {
namespace {

using namespace test;

// So close to the top of 32 bits that multiplying it by an element size of 2 or more wraps around.
constexpr uint32_t kHuge = UINT32_MAX - 1;
constexpr int32_t kBadFormat = NALVO_DNG_ERROR_BAD_FORMAT;

TEST(HostileFiles, GiveTheirCodes) {
  // Each case lays its tags over a sound mosaic of 16 x 12 and names the code of the whole decode.
  // `claim` states a type and a count that the file does not back with data. Two counts are picked
  // so that the size in bytes is exactly 2^32 and turns into 0 in 32 bits: 2^29 complex values of
  // 8 bytes and 2^30 longs of 4.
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
    // Tags of the case replace those of the mosaic. An empty value for DngVersion is what makes
    // the plain TIFF.
    for (const auto& [tag, value] : tags) dng.set(tag, value);
    const Bytes file = writeDng(dng);
    EXPECT_EQ(decodeWhole(file).result, result) << what;
    // Opening and decoding a region must succeed for the same files as the whole decode. The one
    // exception is the crop of nothing, where a region can still show pixels around the crop's
    // origin. The std::string makes this a comparison of the text and not of two pointers.
    EXPECT_EQ(Instance(file).decode({1, 1, 9, 9}).result == NALVO_DNG_OK,
              result == NALVO_DNG_OK || what == std::string("a crop of nothing"))
        << what;
  }
}

TEST(HostileFiles, EveryTruncationIsRefused) {
  // With a preview and a raw image, the cuts fall into headers, directories, values and the data
  // of both. The lengths stop one short of the file, so losing just the last byte must be noticed
  // too.
  const Bytes file = writeDng(behind(previewDirectory(2, 2, 3, Compression::None), bayerDng(6, 4)));
  for (size_t length = 1; length < file.size(); ++length) {
    const Bytes part(file.begin(), file.begin() + length);
    EXPECT_EQ(decodeWhole(part).result, kBadFormat) << length;
    // The instance gives its own code for a file it cannot open, where the whole decode speaks of
    // a bad format.
    EXPECT_EQ(Instance(part).result, NALVO_DNG_INVALID) << length;
  }
}

// Every opcode in every list that takes it, on images of 1 x 1 to 5 x 5 pixels: each form of
// decode either shows the image or refuses it with a code.
TEST(HostileFiles, TinyImagesPassEveryStage) {
  // The area that leads most of the opcodes below: rows and columns 0 to 8, planes 0 to 3, with a
  // step of 1. It is larger than the largest image here, and a mosaic has a single plane, so the
  // opcodes have to cut it to what is there.
  const auto all = [] { return OpcodeParameters().u32({0, 0, 8, 8, 0, 3, 1, 1}); };
  // A map of 2 x 2 gains with a spacing of 0.5 and its origin at 0, meant for one plane.
  const auto gains = [&] {
    return all().u32({2, 2}).f64({0.5, 0.5, 0, 0}).u32({1}).f32({1, 1.5F, 0.5F, 1});
  };
  const auto stored = [](uint32_t id, const OpcodeParameters& parameters) {
    return StoredOpcode{id, parameters};
  };
  // The tables of 8 floats match the 8 rows or columns of the area, not those of the image, so a
  // tiny image uses just the front of them.
  const std::vector<StoredOpcode> mosaic{
      stored(4, OpcodeParameters().u32({0, 1})),
      stored(5, OpcodeParameters().u32({0, 1, 1, 0, 0, 0, 0, 3, 1})),
      stored(7, all().u32({3}).u16({500, 9000, 16000})),
      stored(8, all().u32({1}).f64({10, 1})),
      stored(9, gains()),
      stored(10, all().u32({8}).f32(std::vector(8, 5.0F))),
      stored(11, all().u32({8}).f32(std::vector(8, -5.0F))),
      stored(12, all().u32({8}).f32(std::vector(8, 1.25F))),
      stored(13, all().u32({8}).f32(std::vector(8, 0.75F))),
  };
  std::vector<StoredOpcode> linear = mosaic;
  // Has to be the last entry, as the list for the rendered image takes it over through
  // linear.back().
  linear.push_back(stored(3, OpcodeParameters().f64({0.5, 0.1, 0, 0, 0, 0.4, 0.6})));
  const std::vector<StoredOpcode> rendered{
      linear.back(), stored(9, gains()),
      stored(1, OpcodeParameters().u32({1}).f64({1, 0.01, 0, 0, 0.001, 0}).f64({0.3, 0.6})),
      stored(2, OpcodeParameters().u32({1}).f64({1, 0.01, 0, 0}).f64({0.5, 0.5}))};

  for (uint32_t height = 1; height <= 5; ++height) {
    for (uint32_t width = 1; width <= 5; ++width) {
      // The mosaic and the linear image run through the same lists, so the opcodes meet one plane
      // as well as several.
      for (const DngDirectory& plain : {bayerDng(width, height), linearDng(width, height)}) {
        DngDirectory dng = plain;
        dng.set(Tag::OpcodeList1, opcodeList(mosaic))
            .set(Tag::OpcodeList2, opcodeList(linear))
            .set(Tag::OpcodeList3, opcodeList(rendered));
        const Bytes file = writeDng(dng);
        const std::string what = std::to_string(width) + " x " + std::to_string(height);
        DecodeRequest request{};
        request.noiseReduction = 1;
        const Decoded whole = decodeWhole(file, request);
        EXPECT_EQ(whole.result, NALVO_DNG_OK) << what;
        EXPECT_EQ(std::pair(whole.width, whole.height), std::pair(width, height)) << what;

        // The target is 1 x 1 pixel. The preview call has to come back with its failure code for
        // these files.
        Bytes preview(4 * 4, kUntouched);
        EXPECT_EQ(decodeDNGPreviewImageBuffer(file.data(), file.size(), preview.data(), 1, 1),
                  NALVO_DNG_FAILED)
            << what;

        // The third list holds warps, which an instance refuses, so it has to go before regions
        // can be compared.
        const Bytes noWarps = writeDng(dng.omit(Tag::OpcodeList3));
        const Decoded reference = decodeWhole(noWarps);
        // Columns 1 to 7 pass the right edge at each of these widths. At a width of 1 the region
        // lies wholly outside, and both sides of the comparison are zeros.
        const NalvoDngRect region{0, 1, static_cast<int32_t>(height), 7};
        EXPECT_TRUE(bytesMatch(Instance(noWarps).decode(region).pixels, window(reference, region)))
            << what;
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::dng
