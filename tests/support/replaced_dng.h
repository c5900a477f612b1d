// The DNGs that tests rename over a camera's file, and the answers of queries as bytes to compare.
#pragma once

#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/dng_builder.h"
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

}  // namespace nalvo::test
