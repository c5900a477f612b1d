// Queueing and running asynchronous encodes.
#include "jpeg/encode/api/async_encode.h"

#include <cstring>

#include "core/memory.h"
#include "core/thread_pool.h"
#include "nalvo/image_util.h"

namespace nalvo::encode {
namespace {

// Runs JPEG encodes as tasks of a thread pool. queue copies the parameters and the path into a
// heap record and gives it to the pool; encodeAsync later takes the record over, encodes and frees
// it. Pixels, block and capacity are passed as bare pointers, so they must stay valid until the
// job has run. The caller learns whether the job was queued, while the result of the encode itself
// is dropped.
void destroyJob(EncAsyncJob* job) {
  std::free(job->path);
  std::free(job);
}

using OwnedJob = std::unique_ptr<EncAsyncJob, DeleteWith<destroyJob>>;

int queue(nx_threadpool* pool, const EncAsyncJob& values, const char* path) {
  OwnedJob job(allocateRecord<EncAsyncJob>().release());
  if (!job) return NX_THREADPOOL_ERROR;
  *job = values;
  if (path != nullptr) {
    Buffer<char> copy;
    // The extra byte is the terminator. Since the job has its own copy, the caller may reuse its
    // path string at once.
    if (!copy.allocate(std::strlen(path) + 1)) return NX_THREADPOOL_ERROR;
    std::memcpy(copy.data(), path, copy.size());
    job->path = copy.release();
  }
  // Ownership is given up before the task is added, because a worker may run and free the job
  // before the call returns.
  EncAsyncJob* const queued = job.release();
  const int result = nx_threadpool_add_task(pool, encodeAsync, queued, 0);
  // A job that was not queued never reaches encodeAsync, so it is freed here.
  if (result != NX_THREADPOOL_QUEUED) destroyJob(queued);
  return result;
}

}  // namespace

void encodeAsync(void* job) {
  // Taking ownership first makes each return below free the record and its path.
  const OwnedJob owned(static_cast<EncAsyncJob*>(job));
  if (!owned) return;
  // The names bind by position and must follow the field order of EncAsyncJob.
  const auto& [pixels, block, path, capacity, colorType, width, height, quality] = *owned;
  if (pixels == nullptr || quality < 1 || width < 1 || height < 1) return;
  if (path != nullptr) {
    encodeJPEGToFile(pixels, width, height, colorType, path, quality);
  } else if (block != nullptr) {
    encodeJPEGToBuffer(pixels, width, height, colorType, block, capacity, quality);
  }
}

}  // namespace nalvo::encode

nx_threadpool* initTask(int32_t threadCount) { return nx_threadpool_init(threadCount); }

int encodeJPEGToBufferAsync(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                            uint8_t** block, int64_t* capacity, int32_t quality,
                            nx_threadpool* pool) {
  return nalvo::encode::queue(
      pool, {pixels, block, nullptr, capacity, colorType, width, height, quality}, nullptr);
}

int encodeJPEGToFileAsync(const uint8_t* pixels, int32_t width, int32_t height, int32_t colorType,
                          const char* path, int32_t quality, nx_threadpool* pool) {
  if (path == nullptr) return NX_THREADPOOL_ERROR;
  // The path goes in separately, and queue stores its copy in the record's null path field.
  return nalvo::encode::queue(
      pool, {pixels, nullptr, nullptr, nullptr, colorType, width, height, quality}, path);
}

int waitTask(nx_threadpool* pool) {
  if (pool == nullptr) return 0;
  // A pool without workers would otherwise take its jobs with it.
  if (pool->threadCount == 0) nalvo::runPendingTasks(*pool);
  return nx_threadpool_free(pool, 1);
}
