// The two parallel encoders: many short bands on a pool for files, six tall ones for blocks.
#include "jpeg/encode/drivers/parallel.h"

#include <algorithm>

#include "core/replacing_file.h"
#include "core/thread_pool.h"
#include "jpeg/encode/drivers/bands.h"
#include "jpeg/encode/drivers/drivers.h"
#include "jpeg/encode/drivers/prescan.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/log.h"

namespace nalvo::encode {
namespace {

// Cuts a picture into bands, codes them at the same time into blocks of their own and joins these
// in picture order. BandSet first settles what the bands share, namely the options and Huffman
// tables, and gives each job its block. While bands run, each worker writes to its own job only,
// and joining starts once all are done. Files use many bands on a pool, and blocks use at most six
// bands with a thread for each.
constexpr int32_t kThreads = 6;
// A multiple of the 16 rows of the tallest MCU, so bands start on MCU rows. A height of 1025 gives
// 16 bands, the last with 65 rows.
constexpr int32_t kPoolBandRows = 64;

// Enough for the header and a worst-case MCU, so that a narrow band need not grow at once.
constexpr int64_t kSmallestBandBlock = 8192;

// The bands of one picture, with their blocks and the options that they share.
class BandSet {
 public:
  BandSet(RawInfo& picture, const char* entry) : picture_(picture), entry_(entry) {}
  ~BandSet() {
    // A band may have grown its block into another one, so the pointer freed is the one the job
    // holds now.
    for (const EncBandJob& job : jobs_) NALVODRUV_OsFree(job.output);
  }
  BandSet(const BandSet&) = delete;
  BandSet& operator=(const BandSet&) = delete;

  bool prepare(int32_t quality, BandPlan (*plan)(int32_t height)) {
    const InputLayout* layout = findLayout(picture_.colorType);
    if (layout == nullptr) return kEncodeLog.fail(false, entry_, 281);
    if (!isEncodableSize(picture_.width, picture_.height)) {
      return fail(NALVO_ENCODE_SIZE_OUT_OF_RANGE, 288);
    }
    option_ = EncOption::withQuality(quality);
    // All bands decode under the first band's header, so the tables must be fixed before any band
    // starts. If counting fails, the encode goes on without optimal tables.
    if (picture_.optimalHuffman) {
      option_.hasOptimalTables = ruv_multi_scanning_huffman(&picture_, quality, &option_);
    }
    jobs_ = makeBandJobs<EncBandJob>(picture_, *layout, plan(picture_.height));
    if (!jobs_) return fail(NALVO_ENCODE_OUT_OF_MEMORY, 317);
    for (EncBandJob& job : jobs_) {
      job.option = &option_;
      job.quality = quality;
      // Starts at one byte per pixel: 1920 by 64 gives 122,880 bytes, while 100 by 64 gives 6,400
      // and is raised to 8192.
      job.size = std::max(int64_t{job.raw.width} * job.raw.height, kSmallestBandBlock);
      job.output = static_cast<uint8_t*>(NALVODRUV_OsMalloc(job.size));
      if (job.output == nullptr) return fail(NALVO_ENCODE_OUT_OF_MEMORY, 342);
    }
    return true;
  }

  std::span<EncBandJob> jobs() const { return jobs_.span(); }

  // Why a band failed stays in its record, unless memory ran out: callers may try again after that.
  void reportLackOfMemory() const {
    for (const EncBandJob& job : jobs_) {
      if (job.raw.error == NALVO_ENCODE_OUT_OF_MEMORY) picture_.error = job.raw.error;
    }
  }

  bool fail(NalvoEncodeError error, int site) const {
    picture_.error = error;
    return kEncodeLog.fail(false, entry_, site);
  }

 private:
  RawInfo& picture_;
  const char* entry_;
  EncOption option_;
  Buffer<EncBandJob> jobs_;
};

void runOnPool(std::span<EncBandJob> jobs) {
  const auto task = [](void* job) { _ruv_tencode_jpeg_to_file(job); };
  const ThreadPoolPtr pool(nx_threadpool_init(kThreads));
  for (EncBandJob& job : jobs) {
    // A job that is not queued runs right here, so a full pool costs time but loses no band.
    if (nx_threadpool_add_task(pool.get(), task, &job, 0) != NX_THREADPOOL_QUEUED) task(&job);
  }
  if (pool) runPendingTasks(*pool);
}

}  // namespace

void* _ruv_tencode_jpeg_to_file(void* job) {
  EncBandJob& band = *static_cast<EncBandJob*>(job);
  // The size goes in as a capacity and comes out as a length, but after a failure it is still a
  // capacity. Check succeeded before using it.
  band.result = ruv_enc_jpeg_to_buffer_ex(&band.raw, &band.output, &band.size, band.option);
  band.succeeded = band.result != 0;
  return nullptr;
}

bool suitsBands(const RawInfo& raw) {
  // Each progressive scan spans the whole picture, so progressive bands could not simply be joined
  // end to end.
  return raw.height >= kLeastParallelHeight && !raw.progressive;
}

int encodeBandsToFile(RawInfo& raw, const char* path, int32_t quality) {
  BandSet bands(raw, "NALVODRUV_PEncodeJpegToFile");
  const auto plan = [](int32_t height) { return BandPlan::ofRows(height, kPoolBandRows); };
  if (!bands.prepare(quality, plan)) return 0;
  runOnPool(bands.jobs());
  bands.reportLackOfMemory();

  ReplacingFile file;
  EncDest dest = EncDest::toFile(file.open(path) ? file.stream() : nullptr);
  if (dest.file == nullptr) dest.fail(NALVO_ENCODE_FILE_FAILED);
  if (!std::ranges::all_of(bands.jobs(), &EncBandJob::succeeded)) {
    file.keep(false);  // the path stays as it was
    reportOutcome(raw, dest);
    // The file itself may be fine when a band failed, so the result is a fixed 0 and not that of
    // reportOutcome.
    return 0;
  }
  for (const EncBandJob& job : bands.jobs()) dest.handOn(job.output, job.size);
  return keepIfWhole(file, raw, dest);
}

int encodeBandsToBlock(RawInfo& raw, uint8_t*& block, int64_t& capacity, int32_t quality) {
  constexpr const char* kEntry = "NALVODRUV_PEncodeJpegToBuffer";
  BandSet bands(raw, kEntry);
  const auto plan = [](int32_t height) { return BandPlan::ofCount(height, kThreads); };
  if (!bands.prepare(quality, plan)) return 0;
  runOnThreads<kThreads>(bands.jobs(), _ruv_tencode_jpeg_to_file);
  bands.reportLackOfMemory();

  EncDest dest = EncDest::toMemory(block, capacity);
  // Covers each return below, because growing may have replaced the caller's block even when a
  // later band fails.
  const ScopeExit handBack([&] {
    block = dest.buffer;
    capacity = dest.used;
  });
  for (const EncBandJob& job : bands.jobs()) {
    if (!job.succeeded) return kEncodeLog.fail(0, kEntry, 612);
    const int64_t needed = dest.used + job.size;
    // Doubling leaves room for later bands: 90,000 bytes used plus 30,000 more in a block of
    // 100,000 asks for 240,000.
    if (needed > dest.capacity && !dest.growTo(2 * needed)) return bands.fail(dest.failure, 624);
    dest.write(job.output, job.size);
  }
  return 1;
}

}  // namespace nalvo::encode
