// Benchmarks as ratios: our code against a reference, taking turns in the same run. A benchmark
// program defines registerComparisons().
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/files.h"

namespace nalvo::bench {

// Each side does its job once and says whether that worked.
struct Contest {
  std::function<bool()> ours;
  std::function<bool()> reference;
};

// Reports how many times as fast our side is, by the best time of each, beside the `floor` that we
// hold ourselves to. `prepare` runs untimed, and only when the benchmark is selected.
void compare(const std::string& name, const std::string& referenceName, double floor,
             std::function<Contest()> prepare);

// Reports by how many megabytes the job that `prepare` returns raises the process's resident
// memory at its peak. `prepare` should touch the job's input and output, so that they don't count.
void measureMemory(const std::string& name, double limitMegabytes,
                   std::function<std::function<bool()>()> prepare);

constexpr uint32_t kPhotoWidth = 4032;
constexpr uint32_t kPhotoHeight = 3024;

// The 12 MP benchmark picture (4:2:0, quality 95, no restart markers), or a synthetic one like it
// where there is no corpus.
const test::Bytes& photoJpeg();
const test::Bytes& photoRgba();

void registerComparisons();

}  // namespace nalvo::bench
