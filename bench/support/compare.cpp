// Times the contests with Google Benchmark and prints one table row for each.
#include "compare.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "nalvo/host.h"
#include "support/pictures.h"

namespace nalvo::bench {
namespace {

// Turns contests and memory jobs into Google Benchmark entries and prints their results. compare()
// and measureMemory() only register a closure; preparing and measuring happen later, when main()
// runs the selected benchmarks. The closures hand their numbers over as named counters, and
// RowReporter tells the two kinds of row apart by those names. The benchmark pictures are made on
// first use and kept for the whole process.
constexpr int kRounds = 15;

// Infinite when the job fails.
double millisecondsOf(const std::function<bool()>& job) {
  const auto start = std::chrono::steady_clock::now();
  if (!job()) return INFINITY;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double statusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives these fields in kB. stod() skips the blanks before the number and ignores
    // the unit after it, so "VmRSS:   204800 kB" gives 200.
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024;
  }
  return NAN;
}

class RowReporter : public benchmark::BenchmarkReporter {
 public:
  // Drops the library's header; returning false would keep the benchmarks from running.
  bool ReportContext(const Context& /*context*/) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) print(run);
    std::fflush(stdout);
  }

  bool failed() const { return failed_; }

 private:
  void print(const Run& run) {
    const auto value = [&](const char* name) { return run.counters.at(name).value; };
    std::printf("%-46s ", run.run_name.function_name.c_str());
    // Failure is checked first, since the times of a failed contest may still be infinite.
    if (run.error_occurred) {
      failed_ = true;
      std::printf("FAILED: %s\n", run.error_message.c_str());
    } else if (run.counters.contains("peak")) {
      std::printf("%8.1f MB, limit %.0f%s\n", value("peak"), value("limit"),
                  value("peak") > value("limit") ? "  ABOVE" : "");
    } else {
      // Above 1 we are faster: 30 ms for the reference and 20 ms for ours give 1.50.
      const double ratio = value("reference") / value("ours");
      std::printf("%8.2f ms %8.2f ms %7.2f %6.2f  %s%s\n", value("ours"), value("reference"), ratio,
                  value("floor"), run.report_label.c_str(),
                  ratio < value("floor") ? "  BELOW" : "");
    }
  }

  // Set by failed jobs only. A row marked BELOW or ABOVE doesn't change the exit code.
  bool failed_ = false;
};

}  // namespace

void compare(const std::string& name, const std::string& referenceName, double floor,
             std::function<Contest()> prepare) {
  // Owns copies of its arguments, because it runs after compare() has returned.
  const auto run = [=, prepare = std::move(prepare)](benchmark::State& state) {
    const Contest contest = prepare();
    double ours = INFINITY, reference = INFINITY;
    for ([[maybe_unused]] auto round : state) {
      const double oursNow = millisecondsOf(contest.ours);
      const double referenceNow = millisecondsOf(contest.reference);
      // Times aren't negative, so the sum is infinite exactly when at least one side failed.
      if (std::isinf(oursNow + referenceNow)) {
        state.SkipWithError(std::isinf(oursNow) ? "our side" : "the reference");
        // SkipWithError() only records the error; the loop has to be left by hand.
        break;
      }
      // The fastest round is the one least disturbed by other work on the machine.
      ours = std::min(ours, oursNow);
      reference = std::min(reference, referenceNow);
    }
    state.SetLabel(referenceName);
    state.counters = {{"ours", ours}, {"reference", reference}, {"floor", floor}};
  };
  benchmark::RegisterBenchmark(name.c_str(), run)->Iterations(kRounds);
}

void measureMemory(const std::string& name, double limitMegabytes,
                   std::function<std::function<bool()>()> prepare) {
  const auto run = [=, prepare = std::move(prepare)](benchmark::State& state) {
    const std::function<bool()> job = prepare();
    malloc_trim(0);  // Otherwise the job could hide in pages that the heap already has.
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak
    // Read after the trim and the reset, so that the peak and this value start out from the same
    // resident size.
    const double before = statusMegabytes("VmRSS:");
    for ([[maybe_unused]] auto round : state) {
      if (!job()) state.SkipWithError("our side");
    }
    state.counters = {{"peak", statusMegabytes("VmHWM:") - before}, {"limit", limitMegabytes}};
  };
  benchmark::RegisterBenchmark(name.c_str(), run)->Iterations(1);
}

const test::Bytes& photoJpeg() {
  static const test::Bytes jpeg = [] {
    if (test::haveCorpus()) return test::readFile(test::corpusPath("large/photo-12mp.jpg"));
    const std::string size = std::to_string(kPhotoWidth) + " " + std::to_string(kPhotoHeight);
    // The echo puts a PPM header before the raw RGB bytes of the scene, which makes them a file
    // that cjpeg can read.
    return test::runTool("(echo P6 " + size + " 255; cat) | cjpeg -quality 95 -sample 2x2",
                         test::makeScene(kPhotoWidth, kPhotoHeight, 3));
  }();
  return jpeg;
}

const test::Bytes& photoRgba() {
  static const test::Bytes rgba = [] {
    test::Bytes pixels(size_t{kPhotoWidth} * kPhotoHeight * 4);
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    // Without TJFLAG_FASTUPSAMPLE, so the chroma of this source picture is upsampled smoothly,
    // unlike in the timed decodes.
    tjDecompress2(decoder.get(), photoJpeg().data(), photoJpeg().size(), pixels.data(), kPhotoWidth,
                  0, kPhotoHeight, TJPF_RGBA, TJFLAG_ACCURATEDCT);
    return pixels;
  }();
  return rgba;
}

}  // namespace nalvo::bench

int main(int argc, char** argv) {
  // Comes first, because it reads the command line, including the filter that selects benchmarks.
  benchmark::Initialize(&argc, argv);
  nalvo_host_set_log_sink(nullptr);
  nalvo::bench::registerComparisons();
  nalvo::bench::RowReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.failed() ? 1 : 0;
}
