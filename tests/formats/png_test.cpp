// Whole PNG decodes against a plain libpng read.
#include <zlib.h>

#include "core/bytes.h"
#include "formats/png/reader.h"
#include "formats/png_decoding.h"
#include "support/allocation_failure.h"
#include "support/icc_fixtures.h"
#include "support/simd_targets.h"

namespace nalvo::test {
namespace {

// Every expected picture is made once as RGBA and converted to each of these.
constexpr uint32_t kColorTypes[] = {NALVO_COLOR_RGBA8888, NALVO_COLOR_BGRA8888, NALVO_COLOR_RGB565};
// The signature takes 8 bytes and the IHDR chunk 25: length 4, name 4, data 13 and CRC 4. Tests
// change or insert the next chunk here.
constexpr size_t kSecondChunk = 33;

TEST(Png, DecodesEveryKindIntoEveryColorType) {
  // The small sizes leave some Adam7 passes without pixels, as the second begins at column 4. The
  // width of 37 is no multiple of 8 or 16, so vector loops have pixels left over.
  for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 2u}, {37u, 19u}}) {
    for (const PngRecipe& kind : everyPngKind(width, height)) {
      const Bytes file = makePng(kind);
      const Picture expected = expectedPicture(file);
      for (const uint32_t type : kColorTypes) {
        EXPECT_TRUE(
            bytesMatch(decodePng(file, width, height, 1, type), inColorType(expected, type)))
            << describe(kind) << " as " << type;
      }
    }
  }
}

TEST(Png, PremultipliesEveryValueExactly) {
  // Down a column the colours stay fixed while alpha takes all 256 values, so each channel meets
  // every pair of value and alpha. The offsets of 85 and 170 make the channels differ. Column 256
  // repeats column 0 and makes the width odd.
  const Picture all = paint(257, 256, [](uint32_t x, uint32_t y) {
    return Pixel{uint8_t(x), uint8_t(x + 85), uint8_t(x + 170), uint8_t(x + y)};
  });
  const Bytes file = makePng({.width = 257, .height = 256, .rows = all.rgba});
  const Bytes expected = expectedPicture(file).rgba;
  forEachSimdTarget([&] { EXPECT_TRUE(bytesMatch(decodePng(file, 257, 256), expected)); });
}

TEST(Png, MatchesAWideKeyByChannelOnItsHighBytes) {
  // The second pixel has the high bytes of the first but other low bytes, and it turns transparent
  // too. The third has the same high bytes in reverse order and must stay opaque, even though its
  // BGRA output reads 1, 2, 3.
  const Bytes rows{1, 9, 2, 9, 3, 9, /**/ 1, 0, 2, 0, 3, 0, /**/ 3, 9, 2, 9, 1, 9};
  const Bytes file = makePng({3, 1, PNG_COLOR_TYPE_RGB, 16, false, true, rows});
  EXPECT_EQ(decodePng(file, 3, 1, 1, NALVO_COLOR_BGRA8888),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 255}));
}

TEST(Png, SamplesAndResizesInterlacedAndPlainFilesAlike) {
  using Lines = std::vector<uint32_t>;
  // The columns and rows list the source pixels expected in the output. At sample 4 an 11x17 file
  // gives columns 2 and 6 and rows 3, 7 and 11, then row 12 directly after. At sample 1 the
  // columns are a nearest resize: from 2 to 5, (2x + 1) / 5 gives 0, 0, 1, 1, 1.
  const struct {
    uint32_t width, height, sample;
    Lines columns, rows;
  } cases[] = {
      {11, 17, 4, {2, 6}, {3, 7, 11, 12}}, {10, 10, 4, {2, 6, 9}, {3, 7, 8}},
      {6, 1, 2, {1, 3, 5}, {0}},           {3, 3, 8, {1}, {0}},
      {4, 4, 2, {1, 3, 3}, {1, 3, 3, 3}},  {10, 10, 1, {1, 3, 6, 8}, {1, 4, 6, 7}},
      {10, 3, 1, {5}, {0, 1, 2}},          {2, 3, 1, {0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 2, 2}},
  };
  for (const auto& c : cases) {
    for (const bool interlaced : {false, true}) {
      const Bytes file = makePng({.width = c.width, .height = c.height, .interlaced = interlaced});
      const Picture whole = expectedPicture(file);
      const Picture expected = paint(c.columns.size(), c.rows.size(), [&](uint32_t x, uint32_t y) {
        return whole.at(c.columns[x], c.rows[y]);
      });
      for (const uint32_t type : kColorTypes) {
        EXPECT_TRUE(bytesMatch(decodePng(file, expected.width, expected.height, c.sample, type),
                               inColorType(expected, type)))
            << c.width << "x" << c.height << " at " << c.sample << ", interlaced " << interlaced;
      }
    }
  }
}

TEST(Png, ShowsWhatItHasOfACutFile) {
  for (const bool interlaced : {false, true}) {
    // Chunks of 16 bytes put many chunk borders in the file, so the cuts fall in lengths, names,
    // data and CRCs.
    const Bytes file =
        splitPngData(makePng({.width = 5, .height = 9, .interlaced = interlaced}), {16});
    const Picture whole = expectedPicture(file);
    // An interlaced decode leaves zeros where pixels are missing, while a plain one leaves the
    // caller's buffer as it was.
    const Pixel missing = interlaced ? Pixel{} : kUntouchedPixel;
    int partial = 0;
    for (size_t size = 1; size < file.size(); ++size) {
      const Picture cut{5, 9, decodePng(ByteSpan(file).first(size), 5, 9)};
      // Refused cuts and those that already show everything are skipped, so what follows concerns
      // real partial pictures.
      if (cut.rgba.empty() || cut.rgba == whole.rgba) continue;
      ++partial;
      EXPECT_EQ(cut.at(0, 0), whole.at(0, 0));
      Picture opaque = cut;
      for (size_t i = 0; i < 5 * 9; ++i) {
        // A pixel is either exactly right or missing: a half-decoded value fails the assertion.
        if (cut.at(i, 0) == whole.at(i, 0)) continue;
        ASSERT_EQ(cut.at(i, 0), missing) << size;
        // RGB565 output has zeros for missing pixels whether interlaced or not, so the expectation
        // is cleared here before it is converted.
        std::fill_n(&opaque.rgba[i * 4], 4, 0);
      }
      EXPECT_EQ(decodePng(ByteSpan(file).first(size), 5, 9, 1, NALVO_COLOR_RGB565),
                inColorType(opaque, NALVO_COLOR_RGB565));
    }
    EXPECT_GT(partial, 100);
    // Takes off the 12 bytes of IEND and the 4 of the last data chunk's CRC. All pixel data is
    // still there, so the picture must be complete.
    const size_t beforeLastCrc = file.size() - 12 - 4;
    EXPECT_EQ(decodePng(ByteSpan(file).first(beforeLastCrc), 5, 9), whole.rgba);
  }
}

TEST(Png, ReadsPathsAndRefusesOtherColorTypes) {
  const Bytes file = makePng({.width = 4, .height = 4});
  Bytes out(4 * 4 * 4);
  const auto decodePath = [&](const char* path, uint32_t type) {
    // With a null read function the source is a path, and the length is passed as 0.
    return decodeNPNG(path, 0, nullptr, out.data(), 4, 4, 1, type);
  };
  EXPECT_EQ(decodePath(TempFile(file).c_str(), NALVO_COLOR_RGBA8888), 1);
  EXPECT_EQ(out, expectedPicture(file).rgba);
  EXPECT_EQ(decodePath(TempFile(file).c_str(), NALVO_COLOR_ARGB8888), 0);
  EXPECT_EQ(decodePath("/no/such/file.png", NALVO_COLOR_RGBA8888), 0);
}

TEST(Png, TellsWhetherItHasAProfile) {
  const auto probe = [](const void* source, size_t length) {
    // The start value of -1 shows whether the parser wrote an answer, so a failed probe differs
    // from a file without a profile.
    int32_t hasIcc = -1;
    parseNPNG_icc(source, length, &hasIcc);
    return hasIcc;
  };
  const Bytes plain = makePng({});
  const Bytes tagged = makePng({.iccProfile = makeIccProfile()});
  EXPECT_EQ(probe(plain.data(), plain.size()), 0);
  EXPECT_EQ(probe(tagged.data(), tagged.size()), 1);
  EXPECT_EQ(probe(TempFile(tagged).c_str(), 0), 1);
  // Forty bytes end 7 bytes into the chunk after IHDR, before its header is complete.
  EXPECT_EQ(probe(tagged.data(), 40), -1);
}

TEST(Png, AllocatesNothingForAChunkThatPassesTheEndOfTheFile) {
  const auto allocationsWith = [](uint32_t length) {
    Bytes file = makePng({});
    // Turns the chunk after IHDR into a text chunk of the given length. Opening fails for both
    // lengths, but one that passes the end of the file must be noticed before memory is taken for
    // it, hence the smaller count.
    storeBe32(&file[kSecondChunk], length);
    std::memcpy(&file[kSecondChunk + 4], "tEXt", 4);
    const auto run = [&file] { return indexPng(file) != nullptr; };
    return failEachAllocation(run, [](bool opened, bool) { EXPECT_FALSE(opened); });
  };
  EXPECT_LT(allocationsWith(1 << 20), allocationsWith(4));
}

TEST(Png, DoesNotInflateText) {
  const Bytes text(100'000, 'a');
  // compressBound gives the largest size possible, and compress replaces it with the real one, to
  // which the stream is then cut.
  uLongf size = compressBound(text.size());
  Bytes stream(size);
  compress(stream.data(), &size, text.data(), text.size());
  stream.resize(size);

  // Each has room for its length, and then its name, a keyword and its flags.
  for (Bytes chunk : {Bytes{0, 0, 0, 0, 'z', 'T', 'X', 't', 'k', 0, 0},
                      Bytes{0, 0, 0, 0, 'i', 'T', 'X', 't', 'k', 0, 1, 0, 0, 0}}) {
    chunk.insert(chunk.end(), stream.begin(), stream.end());
    // Taken before the CRC is added: the length field counts the data without the 8 bytes of
    // length and name.
    const size_t length = chunk.size() - 8;
    chunk.resize(chunk.size() + 4);
    storeBe32(&chunk[0], length);
    // The CRC covers the name and the data but not the length, so it starts at byte 4.
    storeBe32(&chunk[8 + length], crc32(0, &chunk[4], 4 + length));
    Bytes file = makePng({});
    file.insert(file.begin() + kSecondChunk, chunk.begin(), chunk.end());
    const formats::png::TileIndexPtr index = indexPng(file);
    ASSERT_TRUE(index);
    // The file opens normally, yet libpng holds no text from it, so the 100,000 bytes were not
    // unpacked into its list.
    EXPECT_EQ(png_get_text(index->reader->png, index->info, nullptr, nullptr), 0);
  }
}

TEST(Png, FailsCleanlyWithoutMemory) {
  for (const bool interlaced : {false, true}) {
    // A palette file with tRNS, sampled, resized and converted to RGB565, takes many of the
    // decoder's steps in one run.
    const Bytes file = makePng({9, 9, PNG_COLOR_TYPE_PALETTE, 8, interlaced, true});
    const Bytes expected = decodePng(file, 4, 4, 2, NALVO_COLOR_RGB565);
    Bytes out(expected.size());
    const auto run = [&] {
      return decodeNPNG(file.data(), file.size(), npng_read_fn, out.data(), 4, 4, 2,
                        NALVO_COLOR_RGB565);
    };
    EXPECT_GT(failEachAllocation(run, [](int result, bool failed) { EXPECT_EQ(result, !failed); }),
              8);
    // The last run must give the right pixels, whatever the failed ones had written.
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace nalvo::test
