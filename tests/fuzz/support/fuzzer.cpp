// libFuzzer's entry points. `DOOR_fuzzer --write-seeds=FOLDER` writes the seeds and ends.
#include "fuzz/support/fuzzer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "nalvo/host.h"
#include "support/pictures.h"

namespace nalvo::fuzz {

// Turns libFuzzer's raw bytes into a file and its choices, and writes seeds in that same layout.
// The last kChoiceBytes bytes become the choices; a shorter input is all choices, with an empty
// file and zeros for the rest. LLVMFuzzerInitialize either writes the target's seeds and exits or
// lets fuzzing start, after which each input goes to runOne.
Input::Input(ByteSpan bytes) {
  const size_t fileSize = bytes.size() - std::min(bytes.size(), kChoiceBytes);
  file_.assign(bytes.data(), bytes.data() + fileSize);
  std::copy(bytes.data() + fileSize, bytes.data() + bytes.size(), choices_.begin());
}

int32_t Input::number(int32_t low, int32_t high) {
  // 64 bits hold even the full int32_t range.
  const int64_t values = int64_t{high} - low + 1;
  int32_t choice = byte();
  if (values > 256) choice |= byte() << 8;
  // An empty range gives `low` without dividing by zero, though its byte is still drawn. For -1 to
  // 100, a byte of 200 gives -1 + 200 % 102 = 97.
  return values < 1 ? low : static_cast<int32_t>(low + choice % values);
}

void Seeds::add(ByteSpan file, ByteSpan choices) {
  Bytes input(file.begin(), file.end());
  input.insert(input.end(), choices.begin(), choices.end());
  // Pads with zeros or cuts surplus choices, so that Input's constructor splits exactly behind the
  // file.
  input.resize(file.size() + kChoiceBytes);
  test::writeFile(folder_ + "/seed-" + std::to_string(count_++), input);
}

void Seeds::add(ByteSpan file) {
  add(file, {});
  add(file, test::randomBytes(kChoiceBytes, count_));
}

void Seeds::addCorpus(const std::string& folder, const std::string& suffix, size_t sizeLimit) {
  for (const std::string& path : test::corpusFiles(folder, suffix)) {
    if (std::filesystem::file_size(path) <= sizeLimit) add(test::readFile(path));
  }
}

}  // namespace nalvo::fuzz

#pragma GCC visibility push(default)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  nalvo_host_set_log_sink(nullptr);
  constexpr std::string_view kFlag = "--write-seeds=";
  if (*argc == 2 && std::string_view((*argv)[1]).starts_with(kFlag)) {
    const char* folder = (*argv)[1] + kFlag.size();
    std::filesystem::create_directories(folder);
    nalvo::fuzz::Seeds seeds(folder);
    nalvo::fuzz::makeSeeds(seeds);
    // Ends the process before libFuzzer would start on its own.
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nalvo::fuzz::Input input({data, size});
  nalvo::fuzz::runOne(input);
  return 0;
}

// A huge allocation then returns null instead of ending the run, so the code's own handling of
// failure is exercised.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

#pragma GCC visibility pop
