// Files that other programs wrote, and files that once broke other decoders.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/jpeg_stages.h"
#include "support/log_capture.h"
#include "support/pictures.h"

namespace nalvo::jpeg {
namespace {

using test::decodeJpeg;

TEST(Corpus, ValidFilesMatchTheReferenceOrAreRefusedForAKnownReason) {
  SKIP_WITHOUT_CORPUS();
  const std::set<std::string> refused = {
      "jpg-size-6x6.jpg",            // a PNG file
      "mjpeg.jpg",                   // no Huffman tables
      "progressive-missing-ac.jpg",  // the last scan must have tables of both kinds
      "progressive-missing-dc.jpg",
  };
  // Colour spaces whose luma no color type delivers.
  const std::set<std::string> withoutLuma = {"jpg-cmyk-1.jpg", "jpg-cmyk-2.jpg", "rgb.jpg",
                                             "ycck.jpg"};
  const test::LogCapture quiet;
  std::vector<std::string> paths = test::corpusFiles("jpeg", "g");
  for (const std::string& path : test::corpusFiles("large", ".jpg")) paths.push_back(path);
  for (const std::string& path : paths) {
    const std::string name = test::fileName(path);
    const Bytes file = test::readFile(path);
    if (refused.contains(name)) {
      EXPECT_FALSE(decodeJpeg(file, {8, 8})) << name;
      continue;
    }
    const test::Picture expected = test::referenceRgba(file);
    const auto actual = decodeJpeg(file, {expected.width, expected.height});
    ASSERT_TRUE(actual) << name;
    // The constants for YCCK have only eight bits.
    EXPECT_TRUE(test::bytesMatch(*actual, expected.pixels, name == "ycck.jpg" ? 4 : 1)) << name;
    if (withoutLuma.contains(name)) continue;

    // Gray pictures, and the Y plane of the others, take no colour constants at all.
    const test::Picture gray = test::referenceGray(file);
    auto luma = decodeJpeg(file, {gray.width, gray.height, NALVO_COLOR_GRAY});
    if (!luma) luma = decodeJpeg(file, {gray.width, gray.height, NALVO_COLOR_NV21});
    ASSERT_TRUE(luma) << name;
    luma->resize(gray.pixels.size());
    EXPECT_TRUE(test::bytesMatch(*luma, gray.pixels)) << name;
  }
}

TEST(Corpus, DamagedFilesFailOrFillEveryPixel) {
  SKIP_WITHOUT_CORPUS();
  const test::LogCapture quiet;
  for (const std::string& path : test::corpusFiles("jpeg-damaged")) {
    const Bytes file = test::readFile(path);
    if (file.empty()) continue;  // which cannot even be opened
    for (const uint32_t side : {9, 100, 700}) {
      test::JpegRequest request{side, side, NALVO_COLOR_RGBA8888, NALVO_OPTION_FIT_STRETCH};
      const auto first = decodeJpeg(file, request);
      request.background = 0x5A;
      request.source = SourceKind::Path;
      EXPECT_TRUE(first == decodeJpeg(file, request)) << path << " at " << side;
    }
  }
}

}  // namespace
}  // namespace nalvo::jpeg
