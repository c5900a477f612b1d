// The records of one kind that Java holds at present.
#pragma once

#include <mutex>
#include <utility>
#include <variant>

#include "bindings/jni/natives.h"
#include "core/memory.h"

namespace nalvo::jni {

// A handle is its record's address, and Java may pass one long after the record has gone: a cancel
// cannot know that the decode has just ended. So no handle is followed before it is found here, and
// a record leaves the set before it is freed. `Notes` is what the natives remember beside a record.
template <typename Record, typename Notes = std::monostate>
class HandleSet {
 public:
  // False when out of memory.
  [[nodiscard]] bool add(Record* record, Notes notes = {}) {
    auto entry = tryMake<Entry>(record, std::move(notes));
    if (!entry) return false;
    const std::lock_guard lock(mutex_);
    entry->next = newest_;
    newest_ = entry.release();
    return true;
  }

  // Null for a handle that is not in the set.
  Record* find(jlong handle) {
    const std::lock_guard lock(mutex_);
    const Entry* entry = *linkTo(handle);
    return entry ? entry->record : nullptr;
  }

  // For a record that is in the set.
  Notes& notesOf(const Record* record) {
    const std::lock_guard lock(mutex_);
    return (*linkTo(toJava(record)))->notes;
  }

  // As find(), and the record leaves the set.
  Record* take(jlong handle) {
    const std::lock_guard lock(mutex_);
    Entry** link = linkTo(handle);
    if (!*link) return nullptr;
    const std::unique_ptr<Entry> entry(std::exchange(*link, (*link)->next));
    return entry->record;
  }

  // Runs `action(Record*)` while no thread can take the record. False when it is not in the set.
  template <typename Action>
  bool visit(jlong handle, Action action) {
    const std::lock_guard lock(mutex_);
    const Entry* entry = *linkTo(handle);
    if (entry) action(entry->record);
    return entry != nullptr;
  }

 private:
  struct Entry {
    Entry(Record* held, Notes&& remembered) : record(held), notes(std::move(remembered)) {}

    Record* record;
    Notes notes;
    Entry* next = nullptr;
  };

  Entry** linkTo(jlong handle) {
    Entry** link = &newest_;
    while (*link && toJava((*link)->record) != handle) link = &(*link)->next;
    return link;
  }

  std::mutex mutex_;
  Entry* newest_ = nullptr;
};

}  // namespace nalvo::jni
