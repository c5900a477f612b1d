// Files that other programs wrote: each matches its reference or is refused for a known reason.
#include <fstream>
#include <set>

#include "core/bytes.h"
#include "formats/job_decoding.h"
#include "formats/png_decoding.h"
#include "nalvo/bmp.h"
#include "nalvo/gif.h"

namespace nalvo::test {
namespace {

using Names = std::set<std::string>;

TEST(FormatCorpus, PngMatchesLibpngWholeAndByRegion) {
  SKIP_WITHOUT_CORPUS();
  Names shownDespiteDamage;
  for (const std::string& path : corpusFiles("png", ".png")) {
    SCOPED_TRACE(path);
    const Bytes file = readFile(path);
    if (fileName(path).starts_with('x')) {
      if (!decodePng(file, 32, 32).empty() || indexPng(file)) {
        shownDespiteDamage.insert(fileName(path));
      }
      continue;
    }
    const auto [width, height, expected] = expectedPicture(file);
    EXPECT_TRUE(bytesMatch(decodePng(file, width, height), expected));
    EXPECT_TRUE(bytesMatch(decodePngRegion(indexPng(file), 0, 0, width, height), expected));
  }
  // Only the CRC after its last row is wrong.
  EXPECT_EQ(shownDespiteDamage, Names{"xcsn0g01.png"});
}

// The frames that a file's description names, under our rules for colours.
std::vector<Bytes> referenceFrames(const std::string& gifPath) {
  std::vector<Bytes> frames;
  std::ifstream description(gifPath.substr(0, gifPath.size() - 3) + "conf");
  for (std::string line; std::getline(description, line);) {
    if (!line.starts_with("pixels = ")) continue;
    Bytes& frame = frames.emplace_back(readFile(corpusPath("gif/" + line.substr(9))));
    for (size_t i = 0; i < frame.size(); i += 4) frame[i] &= 0xFE;
  }
  return frames;
}

// Nothing when a frame fails.
std::vector<Bytes> play(const Bytes& file) {
  constexpr uint32_t kLargestSide = 1000;
  const uint32_t width = std::clamp<uint32_t>(loadLe16(&file[6]), 1, kLargestSide);
  const uint32_t height = std::clamp<uint32_t>(loadLe16(&file[8]), 1, kLargestSide);
  const Source source(file);
  std::vector<Bytes> frames;
  int result = NALVO_GIF_MORE_FRAMES;
  while (result == NALVO_GIF_MORE_FRAMES) {
    Bytes& frame = frames.emplace_back(width * height * 4);
    result = NALVODRUVI_DecodeAGIF(source.job(), frame.data(), width, height);
    for (size_t i = 0; i < frame.size(); i += 4) {
      if (frame[i + 3] == 0) std::fill_n(&frame[i], 3, 0);
    }
  }
  NALVODRUVI_DeleteGIFInfo(source.job());
  return result == NALVO_GIF_LAST_FRAME ? frames : std::vector<Bytes>();
}

TEST(FormatCorpus, GifShowsTheReferenceFrames) {
  SKIP_WITHOUT_CORPUS();
  Names refused;
  Names different;
  for (const std::string& path : corpusFiles("gif", ".gif")) {
    const std::vector<Bytes> frames = play(readFile(path));
    if (frames.empty()) {
      refused.insert(fileName(path));
      continue;
    }
    // The references merge images that have no delay between them, so ours may be more.
    auto next = frames.begin();
    for (const Bytes& expected : referenceFrames(path)) {
      next = std::find(next, frames.end(), expected);
    }
    if (next == frames.end()) different.insert(fileName(path));
  }
  // A side of 0 or above 30000, no image at all, an undefined code or a code size above 11.
  EXPECT_EQ(refused, (Names{"image-zero-height.gif", "image-zero-size.gif", "image-zero-width.gif",
                            "zero-height.gif", "zero-size.gif", "zero-width.gif", "max-height.gif",
                            "max-size.gif", "max-width.gif", "no-data.gif", "invalid-code.gif",
                            "overflow-codes-max.gif", "overflow-codes.gif"}));
  EXPECT_EQ(different, Names{});
}

// Nothing on refusal.
Bytes decodeCorpusBmp(const std::string& name, uint32_t width, uint32_t height) {
  const Bytes file = readFile(corpusPath("bmp/" + name + ".bmp"));
  return decodeWith(NALVODRUVI_DecodeBMP, file, {width, height});
}

// The small files all hold one picture, so each must show it as well as its depth allows.
TEST(FormatCorpus, BmpVariantsShowTheSamePicture) {
  SKIP_WITHOUT_CORPUS();
  const Bytes expected = decodeCorpusBmp("Info_R8_G8_B8", 6, 6);
  ASSERT_FALSE(expected.empty());
  const std::pair<std::string, int> tolerances[] = {
      {"Info_4_Bit", 0},       {"Info_8_Bit", 0},        {"Info_R8_G8_B8", 0},
      {"Info_A8_R8_G8_B8", 0}, {"Info_X1_R5_G5_B5", 11}, {"V3_A1_R5_G5_B5", 11},
      {"V3_R5_G6_B5", 11},     {"V3_A4_R4_G4_B4", 23},   {"V3_X4_R4_G4_B4", 23}};
  for (const auto& [name, tolerance] : tolerances) {
    for (const std::string& variant : {name, name + "_Top_Down"}) {
      EXPECT_TRUE(bytesMatch(decodeCorpusBmp(variant, 6, 6), expected, tolerance)) << variant;
    }
  }
  // Its masks put the unused byte first.
  EXPECT_EQ(decodeCorpusBmp("V3_X8_R8_G8_B8", 6, 6), Bytes());
}

}  // namespace
}  // namespace nalvo::test
