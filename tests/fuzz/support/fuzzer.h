// What every fuzz target stands on. A target defines the two functions at the end.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/files.h"

namespace nalvo::fuzz {

using test::Bytes;
using test::ByteSpan;

// An input is a file followed by this many bytes of choices, so that mutating the one leaves the
// other alone. Choices that run out are 0.
constexpr size_t kChoiceBytes = 32;

class Input {
 public:
  explicit Input(ByteSpan bytes);

  // In a heap block of exactly its size.
  const Bytes& file() const { return file_; }

  uint8_t byte() { return used_ < kChoiceBytes ? choices_[used_++] : 0; }
  bool flag() { return byte() & 1; }

  // From `low` to `high`, both included. Takes one byte for up to 256 values, else two.
  int32_t number(int32_t low, int32_t high);

  template <typename T>
  T oneOf(std::initializer_list<T> values) {
    return values.begin()[byte() % values.size()];
  }

 private:
  Bytes file_;
  std::array<uint8_t, kChoiceBytes> choices_{};
  size_t used_ = 0;
};

class Seeds {
 public:
  explicit Seeds(std::string folder) : folder_(std::move(folder)) {}

  // Adds the file twice: with every choice 0, and with arbitrary choices.
  void add(ByteSpan file);
  void add(ByteSpan file, ByteSpan choices);

  // Adds the files of a corpus folder that are no larger than `sizeLimit`.
  void addCorpus(const std::string& folder, const std::string& suffix = "",
                 size_t sizeLimit = 32'768);

 private:
  std::string folder_;
  uint32_t count_ = 0;
};

void makeSeeds(Seeds& seeds);
void runOne(Input& input);

}  // namespace nalvo::fuzz
