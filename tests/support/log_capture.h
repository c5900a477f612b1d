// Collects the library's log lines while it lives.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nalvo/host.h"
#include "support/allocation_failure.h"

namespace nalvo::test {

class LogCapture {
 public:
  LogCapture() : previous_(nalvo_host_set_log_sink(record)) { take(); }
  ~LogCapture() { nalvo_host_set_log_sink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines since the last call, each like "4 NJPEG: [DRUV_Parse:585]".
  std::vector<std::string> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  static void record(int priority, const char* tag, const char* text) {
    const TestAllocations forTheTest;
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::to_string(priority) + " " + tag + ": " + text);
  }

  static inline std::mutex mutex_;
  static inline std::vector<std::string> lines_;
  NalvoLogSink previous_;
};

}  // namespace nalvo::test
