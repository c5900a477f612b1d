// The records that callers hold as bare values between calls, and the calls that are using them.
#pragma once

#include <pthread.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "core/atomic.h"
#include "core/memory.h"

namespace nalvo {

// A caller may pass a value that was never a handle, or one whose record has gone, and may end a
// handle while another thread decodes through it. So no value is followed before it is found here,
// and every call that follows one holds its record while it runs. Ending a record turns new calls
// away, stops the calls that are running through the cancel state that they poll, waits for the
// last of them to return, and only then gives the record up to be freed. The lock covers the
// table, never a decode, so calls on one record still run side by side.
//
// `Notes` is what the owner keeps beside a record; it is set when the record is added, and what a
// call reads of it must not change while the record is live.
template <typename Record, typename Notes = std::monostate>
class LiveHandles {
  struct Entry;

 public:
  // What stops one running call early when its record is ended: `stop(target)`, on the ending
  // thread, while the call still holds the record.
  struct Stop {
    void (*stop)(void* target) = nullptr;
    void* target = nullptr;
  };

  // One call's hold on a live record. Empty when the value named no record, or one that is ending.
  // It stays where it was made, since the record's entry lists it.
  class Use {
   public:
    Use(LiveHandles& set, uint64_t value, Stop stop = {})
        : Use(
              set, [value](const Record* record, const Notes&) { return keyOf(record) == value; },
              stop) {}
    // The first live record for which `match(const Record*, const Notes&)` holds.
    template <std::predicate<const Record*, const Notes&> Match>
    Use(LiveHandles& set, Match match, Stop stop) : set_(set), stop_(stop) {
      const MutexLock lock(set_.mutex_);
      for (Entry* entry = set_.newest_; entry; entry = entry->next) {
        if (!entry->ending && match(entry->record, entry->notes)) {
          entry_ = entry;
          next_ = std::exchange(entry->uses, this);
          return;
        }
      }
    }
    ~Use() {
      if (!entry_) return;
      const MutexLock lock(set_.mutex_);
      releaseLocked();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    explicit operator bool() const { return entry_ != nullptr; }
    Record* get() const { return entry_ ? entry_->record : nullptr; }
    Record* operator->() const { return entry_->record; }
    const Notes& notes() const { return entry_->notes; }

   private:
    friend LiveHandles;

    void releaseLocked() {
      Use** link = &entry_->uses;
      while (*link != this) link = &(*link)->next_;
      *link = next_;
      if (entry_->ending && !entry_->uses) pthread_cond_broadcast(&set_.released_);
      entry_ = nullptr;
    }

    LiveHandles& set_;
    Stop stop_;
    Entry* entry_ = nullptr;
    Use* next_ = nullptr;
  };

  // A record that has left the set, for its owner to free.
  struct Ended {
    Record* record;
    Notes notes;
  };

  static uint64_t keyOf(const void* record) { return reinterpret_cast<uintptr_t>(record); }

  // False when out of memory; the record is then still the caller's.
  [[nodiscard]] bool add(Record* record, Notes notes = {}) {
    auto entry = tryMake<Entry>(record, std::move(notes));
    if (!entry) return false;
    const MutexLock lock(mutex_);
    entry->next = newest_;
    newest_ = entry.release();
    return true;
  }

  Use use(uint64_t value, Stop stop = {}) { return Use(*this, value, stop); }
  Use use(const void* record, Stop stop = {}) { return Use(*this, keyOf(record), stop); }

  // Empty too unless `accept(const Record*)`.
  template <typename Accept>
  Use useIf(uint64_t value, Accept accept) {
    return Use(
        *this,
        [&](const Record* record, const Notes&) {
          return keyOf(record) == value && accept(record);
        },
        Stop{});
  }

  // The first live record whose notes `match`.
  template <typename Match>
  Use useWhere(Match match) {
    return Use(
        *this, [&](const Record*, const Notes& notes) { return match(notes); }, Stop{});
  }

  // Runs `action(Record*)` on a live record that is not ending, under the lock, so that the record
  // cannot go meanwhile. False when there is none.
  template <typename Action>
  bool visit(uint64_t value, Action action) {
    const MutexLock lock(mutex_);
    Entry* entry = liveEntry(value);
    if (entry) action(entry->record);
    return entry != nullptr;
  }

  // For notes that change while the record is live: `access(Notes&)` runs under the lock. The
  // caller holds a use of `record`.
  template <typename Access>
  decltype(auto) withNotes(const Record* record, Access access) {
    const MutexLock lock(mutex_);
    Entry* entry = newest_;
    while (entry->record != record) entry = entry->next;
    return access(entry->notes);
  }

  // Stops the calls that run on a live record now, as ending it would, and leaves it live.
  void stopRunning(uint64_t value) {
    const MutexLock lock(mutex_);
    if (Entry* entry = liveEntry(value)) stopUses(*entry);
  }

  // Ends the record that `use` holds, and releases that hold. First `stopRecord(Record*)` runs on
  // the whole record, then each other running call is stopped, and once the last has returned the
  // record leaves the set. Nothing when `use` is empty or another thread is ending the record: that
  // thread frees it.
  template <typename StopRecord>
  std::optional<Ended> end(Use& use, StopRecord stopRecord) {
    if (!use) return std::nullopt;
    MutexLock lock(mutex_);
    Entry* entry = use.entry_;
    use.releaseLocked();
    if (entry->ending) return std::nullopt;
    entry->ending = true;
    stopRecord(entry->record);
    stopUses(*entry);
    lock.waitUntil(released_, [entry] { return entry->uses == nullptr; });
    Entry** link = &newest_;
    while (*link != entry) link = &(*link)->next;
    *link = entry->next;
    const std::unique_ptr<Entry> owner(entry);
    return Ended{entry->record, std::move(entry->notes)};
  }

  template <typename StopRecord>
  std::optional<Ended> end(uint64_t value, StopRecord stopRecord) {
    Use use(*this, value);
    return end(use, stopRecord);
  }

  std::optional<Ended> end(uint64_t value) {
    return end(value, [](Record*) {});
  }

 private:
  struct Entry {
    Entry(Record* held, Notes&& kept) : record(held), notes(std::move(kept)) {}

    Record* record;
    Notes notes;
    bool ending = false;
    Use* uses = nullptr;
    Entry* next = nullptr;
  };

  Entry* liveEntry(uint64_t value) const {
    Entry* entry = newest_;
    while (entry && keyOf(entry->record) != value) entry = entry->next;
    return entry && !entry->ending ? entry : nullptr;
  }

  static void stopUses(const Entry& entry) {
    for (const Use* use = entry.uses; use; use = use->next_) {
      if (use->stop_.stop) use->stop_.stop(use->stop_.target);
    }
  }

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t released_ = PTHREAD_COND_INITIALIZER;
  Entry* newest_ = nullptr;
};

}  // namespace nalvo
