// Renaming another picture over a file at the library's opens of it.
#include "support/replaced_file.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "support/file_failure.h"

namespace nalvo::test {
namespace {

// One armed replacement at a time: the hook is a plain function. Threads of one decode may open
// the file at once, so they replace it one at a time.
struct Armed {
  std::string path;
  Bytes replacement;
  std::mutex lock;
  int opens = 0;
  bool failed = false;
};

Armed* armed = nullptr;

void replaceAfterOpen(const char* path) {
  if (!armed || !path || armed->path != path) return;
  const std::lock_guard hold(armed->lock);
  ++armed->opens;
  try {
    replaceByRename(armed->path, armed->replacement);
  } catch (const std::exception&) {
    armed->failed = true;
  }
}

}  // namespace

void replaceByRename(const std::string& path, ByteSpan bytes) {
  const std::string beside = path + ".replacing";
  writeFile(beside, bytes);
  if (std::rename(beside.c_str(), path.c_str()) != 0) throw std::runtime_error("rename " + path);
}

ReplacedAfterFirstOpen::ReplacedAfterFirstOpen(const std::string& path, ByteSpan replacement) {
  if (armed) throw std::logic_error("one replaced file at a time");
  armed = new Armed;
  armed->path = path;
  armed->replacement.assign(replacement.begin(), replacement.end());
  afterEachReadingOpen.store(replaceAfterOpen);
}

ReplacedAfterFirstOpen::~ReplacedAfterFirstOpen() {
  afterEachReadingOpen.store(nullptr);
  delete std::exchange(armed, nullptr);
}

int ReplacedAfterFirstOpen::opens() const {
  const std::lock_guard hold(armed->lock);
  if (armed->failed) throw std::runtime_error("could not replace " + armed->path);
  return armed->opens;
}

}  // namespace nalvo::test
