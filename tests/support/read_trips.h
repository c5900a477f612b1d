// Bytes in memory of their own that tell the very moment a reader reaches a chosen place: the page
// there is closed, and the fault that a read of it raises runs an action on the reading thread
// before the read goes on. A test cancels a decode exactly where its walk has got to, and then
// sees whether anything read on past a later place, however fast or slow the threads run.
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "support/files.h"

namespace nalvo::test {

class ReadTrips {
 public:
  // Returns true once it has done what it is for; false lets the trip fire again at the next pass
  // of a reader, after that reader has passed the earlier place that arm() names.
  using Action = bool (*)(void* context);

  explicit ReadTrips(ByteSpan bytes)
      : pageSize_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        size_(bytes.size()),
        mapped_((bytes.size() + pageSize_ - 1) / pageSize_ * pageSize_) {
    void* pages =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(pages);
    std::memcpy(data_, bytes.data(), bytes.size());
    mprotect(data_, mapped_, PROT_READ);
    struct sigaction handler {};
    handler.sa_sigaction = onFault;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    active_ = this;
    sigaction(SIGSEGV, &handler, &previous_);
  }
  ~ReadTrips() {
    disarm();
    sigaction(SIGSEGV, &previous_, nullptr);
    active_ = nullptr;
    munmap(data_, mapped_);
  }
  ReadTrips(const ReadTrips&) = delete;
  ReadTrips& operator=(const ReadTrips&) = delete;

  const uint8_t* data() const { return data_; }
  uint32_t size() const { return static_cast<uint32_t>(size_); }

  // Runs `act` when a read first reaches the page of `trip`. When it returns false, a read of the
  // page of `rearm` (an earlier one, or none at 0) sets the trip again. Once it has returned true,
  // a read of the page of `watch` (a later one, or none at 0) counts as reading past it.
  void arm(size_t trip, Action act, void* context, size_t rearm = 0, size_t watch = 0) {
    disarm();
    act_ = act;
    context_ = context;
    trip_ = pageOf(trip);
    rearm_ = rearm ? pageOf(rearm) : nullptr;
    watch_ = watch ? pageOf(watch) : nullptr;
    done_ = readPast_ = false;
    close(trip_);
  }

  // Opens every page and forgets the trip.
  void disarm() {
    mprotect(data_, mapped_, PROT_READ);
    trip_ = rearm_ = watch_ = nullptr;
  }

  bool tripped() const { return done_; }
  bool readPast() const { return readPast_; }

 private:
  uint8_t* pageOf(size_t offset) const {
    return data_ + (offset < size_ ? offset : size_ - 1) / pageSize_ * pageSize_;
  }
  void close(uint8_t* page) const { mprotect(page, pageSize_, PROT_NONE); }
  void open(uint8_t* page) const { mprotect(page, pageSize_, PROT_READ); }

  static void onFault(int /*signal*/, siginfo_t* info, void* /*context*/) {
    ReadTrips* trips = active_;
    auto* address = static_cast<uint8_t*>(info->si_addr);
    if (address < trips->data_ || address >= trips->data_ + trips->mapped_) {
      // Not one of ours: the fault comes again, and goes where it would have gone.
      sigaction(SIGSEGV, &trips->previous_, nullptr);
      return;
    }
    uint8_t* page = trips->pageOf(static_cast<size_t>(address - trips->data_));
    trips->open(page);
    if (page == trips->rearm_) {
      trips->close(trips->trip_);
    } else if (page == trips->trip_) {
      if (trips->act_(trips->context_)) {
        trips->done_ = true;
        if (trips->watch_) trips->close(trips->watch_);
      } else if (trips->rearm_) {
        trips->close(trips->rearm_);
      }
    } else if (page == trips->watch_ && trips->done_) {
      trips->readPast_ = true;
    }
  }

  static inline ReadTrips* active_ = nullptr;

  size_t pageSize_;
  size_t size_;
  size_t mapped_;
  uint8_t* data_ = nullptr;
  struct sigaction previous_ {};
  Action act_ = nullptr;
  void* context_ = nullptr;
  uint8_t* trip_ = nullptr;
  uint8_t* rearm_ = nullptr;
  uint8_t* watch_ = nullptr;
  std::atomic<bool> done_ = false;
  std::atomic<bool> readPast_ = false;
};

}  // namespace nalvo::test
