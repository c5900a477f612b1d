// PNG regions, which our own row reader decodes, against crops of libpng's pixels.
#include "formats/png/accessors.h"
#include "formats/png/open.h"
#include "formats/png_decoding.h"
#include "support/allocation_failure.h"

namespace nalvo::test {
namespace {

using formats::png::guarded;
using formats::png::TileIndexPtr;

// Decodes the whole picture first, then count random rectangles, and compares each with a crop of
// the expected pixels. The index must be for a type of four bytes a pixel, as cropPixels is told
// 4.
void expectRandomRegions(const TileIndexPtr& index, const Picture& whole, int count) {
  ASSERT_TRUE(index);
  const Bytes pixels = inColorType(whole, index->colorType);
  EXPECT_TRUE(bytesMatch(decodePngRegion(index, 0, 0, whole.width, whole.height), pixels));
  const Bytes dice = randomBytes(count * 4);
  for (int i = 0; i < count; ++i) {
    // A byte divided by 256 stays below 1, so x is at most whole.width - 1, and the width below is
    // between 1 and whole.width - x.
    const uint32_t x = dice[i * 4] * whole.width / 256;
    const uint32_t y = dice[i * 4 + 1] * whole.height / 256;
    const uint32_t width = 1 + dice[i * 4 + 2] * (whole.width - x) / 256;
    // The remainder of a byte keeps regions to 256 rows at most, so in tall pictures they begin
    // and end all over the file.
    const uint32_t height = 1 + dice[i * 4 + 3] % (whole.height - y);
    EXPECT_TRUE(bytesMatch(decodePngRegion(index, x, y, width, height),
                           cropPixels(pixels, whole.width, 4, x, y, width, height)))
        << width << "x" << height << " at " << x << "," << y;
  }
}

TEST(PngRegion, EqualsTheCropForEveryKind) {
  for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 2u}, {21u, 19u}}) {
    for (const PngRecipe& kind : everyPngKind(width, height)) {
      SCOPED_TRACE(describe(kind));
      const Bytes file = makePng(kind);
      // The 3x2 files take the other channel order, so both orders meet every kind.
      const uint32_t type = width == 3 ? NALVO_COLOR_BGRA8888 : NALVO_COLOR_RGBA8888;
      expectRandomRegions(indexPng(file, type), expectedPicture(file), 5);
    }
  }
}

TEST(PngRegion, ResumesFromEveryEntryWhateverTheChunkSizes) {
  for (const bool interlaced : {false, true}) {
    // At one entry for 254 stored rows, 2100 rows need nine entries when not interlaced, so
    // decoding has many places to resume from.
    const Bytes original =
        makePng({11, 2100, PNG_COLOR_TYPE_RGB, 8, interlaced, false, makeScene(11, 2100, 3)});
    const Picture whole = expectedPicture(original);
    // The sizes cover data spread over one-byte chunks, empty chunks before the data, and a limit
    // of 1 MiB, above the 2100 * 34 = 71400 raw bytes of the rows.
    for (const auto& sizes : {std::vector<size_t>{1}, {0, 0, 5000, 1}, {1 << 20}}) {
      const Bytes file = splitPngData(original, sizes);
      const TileIndexPtr index = indexPng(file);
      expectRandomRegions(index, whole, 20);
      // The last ten rows, which random regions may miss. They lie behind the last entry of a
      // plain file, at row 8 * 254 = 2032.
      EXPECT_EQ(decodePngRegion(index, 0, 2090, 11, 10),
                cropPixels(whole.rgba, 11, 4, 0, 2090, 11, 10));
    }
    // The TempFile dies at the end of this statement, so the regions below are decoded without the
    // path string.
    const TileIndexPtr fromPath(
        onBuildTileIndexNPNG(TempFile(original).c_str(), 0, nullptr, NALVO_COLOR_RGBA8888));
    expectRandomRegions(fromPath, whole, 20);
  }
}

TEST(PngRegion, KeepsAnEntryForEach254StoredRows) {
  const auto countsOf = [](uint32_t height, bool interlaced) {
    const Bytes file = makePng({.width = 8, .height = height, .interlaced = interlaced});
    const TileIndexPtr index = indexPng(file);
    std::vector<uint32_t> counts;
    for (const auto& pass : index->reader->row_index->passes) counts.push_back(pass.entry_count);
    return counts;
  };
  EXPECT_EQ(countsOf(254, false)[0], 1u);
  EXPECT_EQ(countsOf(255, false)[0], 2u);
  // Adam7 stores an eighth of the rows in each of its first three passes, a quarter in the next
  // two and half in the last two. For 2032 rows that is 254, 508 and 1016, so 1, 2 and 4 entries.
  EXPECT_EQ(countsOf(2032, true), (std::vector<uint32_t>{1, 1, 1, 2, 2, 4, 4}));
}

TEST(PngRegion, SkipsBeforeItsLastRowOnlyWhenInterlaced) {
  for (const bool interlaced : {false, true}) {
    const Bytes file = makePng({.width = 20, .height = 20, .interlaced = interlaced});
    const Picture whole = expectedPicture(file);
    // The region starts at 3, 6 and is sampled by 4. Columns begin at 3 + 2 and rows at 6 + 3,
    // both in steps of 4. In a plain file the last row is instead the one right after its
    // predecessor: 14, not 17.
    const Picture expected = paint(2, 3, [&](uint32_t x, uint32_t y) {
      return whole.at(5 + x * 4, std::array{9, 13, interlaced ? 17 : 14}[y]);
    });
    EXPECT_EQ(decodePngRegion(indexPng(file), 3, 6, 11, 14, 4), expected.rgba);
  }
}

TEST(PngRegion, ChecksItsRectangle) {
  const Bytes file = makePng({.width = 8, .height = 8});
  const TileIndexPtr index = indexPng(file);
  EXPECT_EQ(decodePngRegion(index, 0, 0, 8, 8, 0), expectedPicture(file).rgba);
  EXPECT_EQ(decodePngRegion(index, 0, 8, 1, 1), Bytes());
  // The -1 becomes 4294967295, and adding the width of 2 wraps to 1. A check of the plain 32-bit
  // sum would let this through.
  EXPECT_EQ(decodePngRegion(index, -1, 0, 2, 2), Bytes());
  EXPECT_EQ(decodePngRegion(index, 4, 0, 5, 2), Bytes());
  EXPECT_EQ(decodePngRegion(indexPng(file, NALVO_COLOR_RGB565), 0, 0, 2, 2), Bytes());

  uint8_t out = kUntouched;
  // Three rows at sample 4 make no output row. That counts as success, and the single byte must
  // stay as it was.
  EXPECT_EQ(onDecodeNPNGSubset(index.get(), &out, 0, 8 | uint64_t{3} << 32, 4), 1);
  EXPECT_EQ(out, kUntouched);
}

TEST(PngRegion, ForgivesChecksumsButNotMissingData) {
  for (const bool interlaced : {false, true}) {
    const Bytes file = makePng({.width = 6, .height = 5, .interlaced = interlaced});
    // The last byte of a zlib stream belongs to its Adler-32 checksum, so the pixels themselves
    // stay intact.
    Bytes badSums = splitPngData(file, {1000}, [](Bytes& stream) { stream.back() ^= 1; });
    // The closing IEND chunk takes 12 bytes, so the byte before dataEnd is the last of the final
    // data chunk's CRC.
    const size_t dataEnd = badSums.size() - 12;
    badSums[dataEnd - 1] ^= 1;
    EXPECT_EQ(decodePngRegion(indexPng(badSums), 0, 0, 6, 5), expectedPicture(file).rgba);

    // Building an index needs all the data: losing even the last CRC byte is refused, although a
    // wrong value there is forgiven.
    for (size_t size = 1; size < dataEnd; ++size) {
      const Bytes cut(badSums.begin(), badSums.begin() + size);
      EXPECT_FALSE(indexPng(cut)) << size;
    }
  }
}

TEST(PngRegion, FailsCleanlyWithoutMemory) {
  const Bytes file = makePng({.width = 4, .height = 600, .interlaced = true});
  const TempFile path(file);
  Bytes out(4 * 2 * 4);
  const auto run = [&] {
    // When building fails, the null index goes on to the region call, which must return 0 for it.
    // Index and region are made anew in each run, so the allocations of both are covered.
    const TileIndexPtr index(onBuildTileIndexNPNG(path.c_str(), 0, nullptr, NALVO_COLOR_RGBA8888));
    return onDecodeNPNGSubset(index.get(), out.data(), uint64_t{590} << 32, 4 | uint64_t{2} << 32,
                              1);
  };
  EXPECT_GT(failEachAllocation(run, [](int result, bool failed) { EXPECT_EQ(result, !failed); }),
            30);
  EXPECT_EQ(out, cropPixels(expectedPicture(file).rgba, 4, 4, 0, 590, 4, 2));
}

TEST(PngReader, ReportsErrorsAndAllocatesThroughItsCallbacks) {
  struct Seen {
    std::string message;
    int blocks = 0;
  } seen;
  // Static, so the callbacks below can use it without capturing it. A lambda with captures would
  // not convert to a function pointer.
  static constexpr auto seenBy = [](NpngReader* r) {
    return static_cast<Seen*>(r->callbacks.errorPointer);
  };
  // The error pointer is the one link from the callbacks to seen, for messages and for the block
  // count. The allocator has no pointer of its own here.
  NpngReader* reader = npng_create_read_struct_2(
      PNG_LIBPNG_VER_STRING, &seen,
      [](NpngReader* r, const char* text) { seenBy(r)->message = text; }, nullptr, nullptr,
      [](NpngReader* r, size_t size) { return ++seenBy(r)->blocks, malloc(size); },
      [](NpngReader* r, void* block) { --seenBy(r)->blocks, free(block); });
  EXPECT_GT(seen.blocks, 0);
  // This reader was given neither a seek nor a read function. guarded turns the reported error
  // into false, after the callback has stored its text.
  EXPECT_FALSE(guarded(*reader, [reader] { npng_seek_data(reader, 0); }));
  EXPECT_EQ(seen.message, "Call to NULL seek function");
  EXPECT_FALSE(guarded(*reader, [reader] { npng_read_data(reader, nullptr, 0); }));
  EXPECT_EQ(seen.message, "Call to NULL read function");
  npng_destroy_read_struct(&reader, nullptr, nullptr);
  // Every block taken through the allocating callback must have come back through the freeing one.
  EXPECT_EQ(seen.blocks, 0);
}

TEST(PngReader, ShowsItsKeyAndKeepsARowCache) {
  const Bytes file = makePng({1, 1, PNG_COLOR_TYPE_RGB, 16, false, true, {1, 2, 3, 4, 5, 6}});
  formats::png::OpenPng png;
  ASSERT_TRUE(png.open(file.data(), npng_read_fn, file.size()));
  // Samples of 16 bits are stored high byte first, so the bytes 3 and 4 are the green 0x0304.
  EXPECT_EQ(npng_get_trans_color_green(png.reader, png.info), 0x0304u);
  EXPECT_EQ(npng_get_trans_color_green(png.reader, nullptr), 65535u);
  EXPECT_EQ(npng_get_num_trans(png.reader, png.info), 1u);

  char text[4] = "row";
  // Nothing can be stored before the cache has been allocated.
  EXPECT_EQ(preBufferIterWrite(png.reader, text, 4), 0);
  preBufferIterAlloc(png.reader, 4);
  EXPECT_EQ(preBufferIterWrite(png.reader, "new", 4), 1);
  // Asking for less than is there must neither shrink nor clear the cache, as the read of four
  // bytes shows.
  preBufferIterAlloc(png.reader, 1);
  EXPECT_EQ(preBufferIterRead(png.reader, text, 4), 1);
  EXPECT_STREQ(text, "new");
}

}  // namespace
}  // namespace nalvo::test
