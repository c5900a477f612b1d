// The band runner: cuts a transform into bands of rows and runs them on a pool that lives for one
// call.
//
// A family has up to four exported names: its entry, which chooses by size; the whole-image body
// (`_sg`); the band splitter (`_tps`); and the band task (`_tp`), which takes one band record. No
// two bands write the same byte, so they run in any order.
#pragma once

#include <memory>

#include "core/export.h"
#include "core/memory.h"
#include "core/thread_pool.h"
#include "transform/common/logs.h"
#include "transform/common/planes.h"

// Sleeps the calling thread.
NALVO_EXPORT void nx_sleep(uint32_t microseconds);

namespace nalvo::transform {

enum class Threads { Caller, Pool };

constexpr Threads poolIf(bool isLarge) { return isLarge ? Threads::Pool : Threads::Caller; }

// `count` bands of `bandRows` rows, except that the last takes whatever remains.
struct BandPlan {
  int totalRows = 0;
  int bandRows = 0;
  int count = 0;

  // The last band gets between a half and one and a half times the others' rows.
  static BandPlan nearest(int totalRows, int bandRows) {
    return {totalRows, bandRows, static_cast<int>((int64_t{totalRows} + bandRows / 2) / bandRows)};
  }
  // The last band gets at least as many rows as the others.
  static BandPlan roundedDown(int totalRows, int bandRows) {
    return {totalRows, bandRows, totalRows / bandRows};
  }

  Band operator[](int index) const {
    const int first = index * bandRows;
    return {first, index == count - 1 ? totalRows - first : bandRows};
  }
};

// Lower bands would cost more to queue than to do.
constexpr int kUsualBandRows = 32;

// The band height of the area and bilinear resizes: their whole ratio, doubled until it is usual.
int resizeBandRows(int sourceHeight, int resizedHeight);

// What the calling thread does once every band is queued.
enum class Completion {
  Join,              // waits
  CallerDrain,       // takes bands from the queue too
  CallerDrainIfFree  // the same, until it finds the queue locked
};

// What a family logs when its records cannot be allocated. A "%d" stands for the band.
struct AllocationTexts {
  const char* list;
  const char* firstRecord;
  const char* laterRecord;
};

inline constexpr AllocationTexts kResizeAllocationTexts{
    "arg malloc failed!", "arg[0] malloc failed!", "arg[%d] buffer malloc failed!"};

struct BandFamily {
  Logger log;
  AllocationTexts texts;
  Completion completion;
  const char* function = "";  // for the log line of CallerDrainIfFree
};

// Four workers, which have finished every band once the pool has gone.
class BandPool {
 public:
  BandPool();

  explicit operator bool() const { return pool_ != nullptr; }

  // A band that the pool refuses runs here and now.
  void submit(nx_threadpool_fn task, void* band);
  void help(const BandFamily& family);

 private:
  ThreadPoolPtr pool_;
};

template <class Record>
struct BandJob {
  Record record;
  void (*task)(Record*);

  static void run(void* self) {
    auto* job = static_cast<BandJob*>(self);
    job->task(&job->record);
  }
};

// Has `describe(record, band)` fill a zeroed record for each band in order, and runs `task` on
// each. `meanwhile()` runs on the calling thread beside them.
//
// Returns false, having run nothing, when there is less than two bands' work, no pool or no memory:
// the caller then does the whole image itself.
template <class Record, class Describe, class Meanwhile = void (*)()>
[[nodiscard]] bool runBands(
    const BandFamily& family, const BandPlan& plan, void (*task)(Record*), Describe describe,
    Meanwhile meanwhile = [] {}) {
  if (plan.count < 2) return false;
  using JobPtr = std::unique_ptr<BandJob<Record>>;
  const std::unique_ptr<JobPtr[]> jobs(new (std::nothrow) JobPtr[plan.count]);
  if (!jobs) return family.log.failPrinting(false, family.texts.list);
  for (int i = 0; i < plan.count; ++i) {
    jobs[i] = tryMake<BandJob<Record>>();
    if (!jobs[i]) {
      return family.log.failPrinting(
          false, i == 0 ? family.texts.firstRecord : family.texts.laterRecord, i);
    }
    jobs[i]->task = task;
    describe(jobs[i]->record, plan[i]);
  }

  BandPool pool;  // declared after the jobs, so it is joined before they are freed
  if (!pool) return false;
  for (int i = 0; i < plan.count; ++i) pool.submit(BandJob<Record>::run, jobs[i].get());
  meanwhile();
  pool.help(family);
  return true;
}

}  // namespace nalvo::transform
