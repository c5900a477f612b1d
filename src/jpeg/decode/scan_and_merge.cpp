// The scanners, and the turns that threads take at merging their chunks into the one decoder.
#include "jpeg/decode/scan_and_merge.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/log.h"
#include "core/thread_pool.h"
#include "jpeg/decode/band_geometry.h"
#include "jpeg/decode/decoder.h"
#include "jpeg/decode/row_runner.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

constexpr uint32_t kIntervalUnit = kWindowSize;
constexpr uint32_t kMostScanners = 10;
constexpr uint32_t kMostRecords = 70'000;

// How the compressed data is cut. The decoder reads the head, up to the first chunk, itself.
struct ChunkLayout {
  uint32_t firstStart = 0;
  uint32_t size = 0;
  uint32_t sourceEnd = 0;

  uint32_t count() const {
    return firstStart < sourceEnd ? ceilDiv(sourceEnd - firstStart, size) : 0;
  }
  uint32_t start(uint32_t chunk) const { return firstStart + chunk * size; }
  uint32_t end(uint32_t chunk) const {
    return start(chunk) + std::min(size, sourceEnd - start(chunk));
  }
};

ChunkLayout layOutChunks(const JpegInfo& jpeg, uint32_t interval) {
  const auto sourceEnd = static_cast<uint32_t>(jpeg.job->io->size);
  const uint64_t firstStart = uint64_t{captureStream(jpeg).offset} + (interval + 1) * kIntervalUnit;
  // A lone scrap of a chunk is not worth a scanner.
  if (firstStart + interval * kIntervalUnit / 2 >= sourceEnd) return {};
  return {static_cast<uint32_t>(firstStart), (interval + 2) * kIntervalUnit, sourceEnd};
}

bool repaysScanners(const JpegInfo& jpeg, uint32_t interval) {
  const DecInfo& job = *jpeg.job;
  return job.io->size >= int64_t{interval} * 4 * kIntervalUnit && jpeg.restartInterval == 0 &&
         (jpeg.frame.isWholeMcus() || job.parallel.largeSource) && hasShareableSource(job) &&
         !jpeg.second;
}

// A process that is about to run out of memory should not start threads.
bool hasMemoryToSpare() {
  constexpr size_t kProbeBytes = size_t{2} << 20;
  return MallocPtr<void>(NALVODRUV_OsMalloc(kProbeBytes)) != nullptr;
}

void runScanTask(void* task) { scan_n_merge_jpeg(static_cast<ScanTaskArg*>(task)); }

}  // namespace

// Chunk n is scanned in slot n % kMostScanners, and chunks are merged in order. Whichever thread
// holds the merge role drives the main decoder; no other touches it meanwhile.
class ChunkMerger {
 public:
  ChunkMerger(JpegInfo& main, const ChunkLayout& layout) : main_(main), layout_(layout) {}

  [[nodiscard]] bool openScanners() {
    DecInfo& job = *main_.job;
    const uint32_t capacity =
        std::min(main_.scan.mcusPerRow * main_.scan.mcuRows / 2, kMostRecords);
    const Size eighth = {ceilDiv(main_.frame.width, 8), ceilDiv(main_.frame.height, 8)};
    for (Slot& slot : std::span(slots_.data(), slotCount())) {
      const Decoder& scanner = slot.decoder.emplace(openDecoder(makeChild(job, {}, 0), eighth));
      if (!scanner || !slot.records.allocateZeroed(capacity)) return false;
    }
    return true;
  }

  // Returns once every chunk is merged or given up, and no task of ours is left.
  RowResult run(nx_threadpool& pool) {
    pool_ = &pool;
    for (uint32_t chunk = 0; chunk < slotCount(); ++chunk) queue(chunk);
    stepWhile([&] { return captureStream(main_).offset < layout_.firstStart; });
    mergeFinishedChunks();

    for (bool finished = false; !finished;) {
      runPendingTasks(pool);
      MutexLock lock(mutex_);
      const uint32_t known = tasksQueued_;
      lock.waitUntil(changed_,
                     [&] { return tasksEnded_ == tasksQueued_ || tasksQueued_ != known; });
      finished = tasksEnded_ == tasksQueued_;
    }
    return result_;
  }

  void chunkScanned(uint32_t chunk) {
    bool hasRole = false;
    {
      const MutexLock lock(mutex_);
      slotOf(chunk).scanned = true;
      hasRole = !std::exchange(mergeRoleTaken_, true);
    }
    if (hasRole) mergeFinishedChunks();
    const MutexLock lock(mutex_);
    ++tasksEnded_;
    pthread_cond_signal(&changed_);
  }

 private:
  struct Slot {
    std::optional<Decoder> decoder;
    Buffer<ChunkRecord> records;
    ScanTaskArg task;
    bool scanned = false;  // under the mutex
  };

  uint32_t slotCount() const { return std::min(layout_.count(), kMostScanners); }
  Slot& slotOf(uint32_t chunk) { return slots_[chunk % kMostScanners]; }

  // By the holder of the merge role. A chunk that cannot be queued is left to the main decoder.
  void queue(uint32_t chunk) {
    Slot& slot = slotOf(chunk);
    JpegInfo& scanner = **slot.decoder;  // NOLINT(bugprone-unchecked-optional-access)
    slot.task = {&scanner, this, chunk, layout_.end(chunk)};
    startAtImcuRow(scanner, 0);
    scanner.chunks.startRecording(slot.records.span());
    StreamState guess;
    guess.offset = layout_.start(chunk);
    const bool placed = restoreStream(scanner, guess);

    const MutexLock lock(mutex_);
    const bool queued =
        placed && nx_threadpool_add_task(pool_, runScanTask, &slot.task, 0) == NX_THREADPOOL_QUEUED;
    slot.scanned = !queued;
    tasksQueued_ += queued;
    pthread_cond_signal(&changed_);
  }

  // Called with the merge role, which it gives up at the first chunk that is not scanned yet.
  void mergeFinishedChunks() {
    for (; keepRoleForNextChunk(); ++nextToMerge_) {
      const ChunkList& scanned = slotOf(nextToMerge_).task.scanner->chunks;
      if (scanned.index > size_t{2} * main_.scan.mcusPerRow) {
        main_.chunks.startSearch(scanned.records.first(scanned.index));
        stepWhile([&] { return main_.chunks.isFollowed(); });
      }
      const uint32_t successor = nextToMerge_ + kMostScanners;
      if (successor < layout_.count() && !mainHasEnded()) queue(successor);
    }
  }

  bool keepRoleForNextChunk() {
    const MutexLock lock(mutex_);
    mergeRoleTaken_ =
        nextToMerge_ < layout_.count() && !mainHasEnded() && slotOf(nextToMerge_).scanned;
    return mergeRoleTaken_;
  }

  bool mainHasEnded() const { return endsTheDecode(result_) || main_.output.complete(); }

  template <typename Condition>
  void stepWhile(Condition goOn) {
    result_ = stepRowsWhile(main_, DRUVJ_ProcessData_resize, goOn);
  }

  JpegInfo& main_;
  const ChunkLayout layout_;
  nx_threadpool* pool_ = nullptr;
  std::array<Slot, kMostScanners> slots_;

  // These two go with the merge role.
  uint32_t nextToMerge_ = 0;
  RowResult result_ = RowResult::Pending;

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
  bool mergeRoleTaken_ = true;  // at first by the caller, for the head
  uint32_t tasksQueued_ = 0;
  uint32_t tasksEnded_ = 0;
};

namespace {

RowResult decodeWithScanners(JpegInfo& jpeg, const ChunkLayout& layout) {
  constexpr int32_t kWorkers = 3;
  DecInfo& job = *jpeg.job;
  ChunkMerger merger(jpeg, layout);
  const bool ready = merger.openScanners() && hasMemoryToSpare();
  const ThreadPoolPtr ownPool(ready && !job.parallel.pool
                                  ? nx_threadpool_init(kWorkers - (job.parallel.largeSource != 0))
                                  : nullptr);
  nx_threadpool* pool = ownPool ? ownPool.get() : job.parallel.pool;
  if (!ready || !pool) {
    setError(ErrorCode::OutOfMemory);
    return kJpegLog.fail(RowResult::Error, "DRUVJ_Decode_Dualcore_8to1_NoWait", 3210);
  }

  RowResult result = merger.run(*pool);
  if (!endsTheDecode(result)) {
    result = stepRowsWhile(jpeg, DRUVJ_ProcessData_resize, [] { return true; });
  }
  job.parallel.mergedMcus = jpeg.chunks.replayed;

  // The records go with the merger, and the decoder may still be asked where it stands.
  const StreamState stream = captureStream(jpeg);
  jpeg.chunks = {};
  return restoreStream(jpeg, stream) && !cancelRequested(job) ? result : RowResult::Error;
}

}  // namespace

RowResult DRUVJ_Decode_Dualcore_8to1_NoWait(DecInfo* job, OutputTarget* /*target*/, JpegInfo* jpeg,
                                            uint32_t rowLimit, uint32_t /*scaleIndex*/) {
  if (!job || !jpeg) return RowResult::Error;
  const uint32_t interval = chunkInterval(uint64_t{jpeg->frame.width} * jpeg->frame.height,
                                          static_cast<uint64_t>(job->io->size));
  njpeg_set_multiscan_interval(job, static_cast<int32_t>(interval));
  job->parallel.mergedMcus = 0;
  if (jpeg->frame.isProgressive()) return RowResult::Pending;

  const ChunkLayout layout =
      repaysScanners(*jpeg, interval) ? layOutChunks(*jpeg, interval) : ChunkLayout{};
  return layout.count() > 0 ? decodeWithScanners(*jpeg, layout)
                            : runRows(*jpeg, DRUVJ_ProcessData_resize, rowLimit);
}

int scan_jpeg(ScanTaskArg* task) {
  if (!task || !task->scanner || task->scanner->chunks.records.empty()) return 0;
  JpegInfo& scanner = *task->scanner;
  // A guessed start may well run into an error. The records up to there are as good as any.
  while (!cancelRequested(*scanner.job) && captureStream(scanner).offset < task->end) {
    if (endsTheDecode(scanImcuRow(scanner, ScanMode::ChunkRecords))) break;
  }
  return 0;
}

int scan_n_merge_jpeg(ScanTaskArg* task) {
  scan_jpeg(task);
  if (task && task->merger) task->merger->chunkScanned(task->chunk);
  return 0;
}

int scan_jpeg_mid_point(ScanTaskArg* task) {
  if (task && task->scanner) scanToEnd(*task->scanner);
  return 0;
}

void njpeg_set_multiscan_interval(DecInfo* job, int32_t interval) {
  if (job) job->parallel.scanInterval = interval;
}

int32_t njpeg_get_multiscan_interval(const DecInfo* job) {
  return job ? job->parallel.scanInterval : 0;
}

}  // namespace nalvo::jpeg
