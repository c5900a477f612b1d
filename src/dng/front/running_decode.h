// How a running decode is made known to the threads that may cancel it.
#pragma once

#include <mutex>

namespace nalvo::dng {

// A running decode's record lives on its stack. Whoever takes its address out of a published place
// to cancel it holds this lock until the cancel is stored, and the decode withdraws the address
// under the same lock, so no cancel can reach a record that is gone. The cancel functions
// themselves do not take it.
inline std::mutex& runningDecodeMutex() {
  static constinit std::mutex mutex;
  return mutex;
}

// Keeps `record` in `place` while it lives, and leaves null there.
class PublishedDecode {
 public:
  PublishedDecode(void*& place, void* record) : place_(place) { publish(record); }
  ~PublishedDecode() { publish(nullptr); }
  PublishedDecode(const PublishedDecode&) = delete;
  PublishedDecode& operator=(const PublishedDecode&) = delete;

 private:
  void publish(void* record) {
    const std::lock_guard lock(runningDecodeMutex());
    place_ = record;
  }

  void*& place_;
};

}  // namespace nalvo::dng
