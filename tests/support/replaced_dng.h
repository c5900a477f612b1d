// The DNGs that tests rename over a camera's file, and the answers of queries as bytes to compare.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/dng_builder.h"
#include "support/pictures.h"
#include "support/replaced_file.h"

namespace nalvo::test {

struct ReplacementDng {
  const char* label;
  Bytes file;
};

// For cameraDng(width, height): another picture of its size, a larger one and a smaller one.
inline std::vector<ReplacementDng> replacementsOfCamera(uint32_t width, uint32_t height) {
  return {{"another picture of its size", writeDng(cameraDng(width, height, true))},
          {"a larger picture", writeDng(cameraDng(width * 2, height + 32))},
          {"a smaller picture", writeDng(cameraDng(width / 2, height / 2))}};
}

// What may come to a file that a handle holds: its removal, or a rename of each replacement over
// it.
struct FileChange {
  std::string label;
  std::function<void(const std::string& path)> make;
};

inline std::vector<FileChange> changesOfCamera(uint32_t width, uint32_t height) {
  std::vector<FileChange> changes{
      {"removed", [](const std::string& path) { unlink(path.c_str()); }}};
  for (ReplacementDng& replacement : replacementsOfCamera(width, height)) {
    changes.push_back({std::string("replaced by ") + replacement.label,
                       [file = std::move(replacement.file)](const std::string& path) {
                         replaceByRename(path, file);
                       }});
  }
  return changes;
}

// As little-endian 64-bit words.
inline Bytes valuesOf(std::initializer_list<int64_t> values) {
  Bytes bytes;
  for (const int64_t value : values) {
    for (int shift = 0; shift < 64; shift += 8)
      bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  return bytes;
}

// Pixels of exactly the original's size, or nothing.
inline Bytes pixelsIf(bool delivered, Bytes pixels) {
  return delivered ? std::move(pixels) : Bytes{};
}

// One road by path, and what it gives for the same file in memory.
struct DngRoad {
  const char* label;
  std::function<Bytes(const char* path)> byPath;
  std::function<Bytes(const Bytes& file)> inMemory;
};

// Each road gives for a file of `original` what it gives in memory, and goes on giving that, or
// fails, when each replacement of a camera's DNG of that size is renamed over the file after its
// open: it opens the name once.
inline void expectEachRoadReadsTheFileThatItOpened(const std::vector<DngRoad>& roads,
                                                   const Bytes& original, uint32_t width,
                                                   uint32_t height) {
  for (const DngRoad& road : roads) {
    SCOPED_TRACE(road.label);
    const Bytes expected = road.inMemory(original);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(bytesMatch(road.byPath(TempFile(original).c_str()), expected));
    for (const ReplacementDng& replacement : replacementsOfCamera(width, height)) {
      SCOPED_TRACE(testing::Message() << "replaced by " << replacement.label);
      const TempFile file(original);
      const ReplacedAfterFirstOpen replaced(file.path(), replacement.file);
      const Bytes pixels = road.byPath(file.c_str());
      EXPECT_TRUE(pixels.empty() || bytesMatch(pixels, expected));
      EXPECT_EQ(replaced.opens(), 1);
    }
  }
}

}  // namespace nalvo::test
