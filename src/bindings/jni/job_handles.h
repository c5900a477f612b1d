// Decode handles: the jobs that Java holds between the natives of the factory and region classes.
#pragma once

#include "bindings/api/image_source.h"
#include "bindings/jni/natives.h"
#include "core/live_handles.h"

namespace nalvo::jni {

// A band decoder keeps writing the color type that it was made for, though a region decode may
// change the job's, so a job's notes remember it.
using LiveJobs = LiveHandles<DecInfo, ColorType>;
using JobUse = LiveJobs::Use;

// Turns an opened image into a live handle that owns `arrayCopy`. Null when out of memory.
DecInfo* publishJob(JNIEnv* env, api::OpenedImage& image, Buffer<uint8_t> arrayCopy);

// Holds a live job for one call; empty for a handle that is not live.
JobUse useJob(jlong handle);

// The same, and empty too unless the image is a JPEG.
JobUse useJpegJob(jlong handle);

// For a job that the caller holds.
void fixBandColorType(const DecInfo& job);
ColorType bandColorType(const DecInfo& job);

// Cancels what runs on a job, waits for it, and frees the job with its decoders and its copy of the
// source. False for a handle that is not live, or that another thread is ending.
bool endJob(JNIEnv* env, jlong handle);
bool endJob(JNIEnv* env, JobUse& job);

// A handle that ends with the scope, as most natives promise, unless it is kept alive.
class EndingJob {
 public:
  EndingJob(JNIEnv* env, jlong handle) : env_(env), job_(useJob(handle)) {}
  ~EndingJob() {
    if (job_ && !alive_) endJob(env_, job_);
  }
  EndingJob(const EndingJob&) = delete;
  EndingJob& operator=(const EndingJob&) = delete;

  bool isJpeg() const { return job_ && imageTypeOf(*job_.get()) == ImageType::Jpeg; }
  DecInfo& operator*() const { return *job_.get(); }
  DecInfo* operator->() const { return job_.get(); }
  DecInfo* get() const { return job_.get(); }

  // Passes `result` on.
  jint keepAlive(jint result) {
    alive_ = true;
    return result;
  }

 private:
  JNIEnv* env_;
  mutable JobUse job_;
  bool alive_ = false;
};

}  // namespace nalvo::jni
