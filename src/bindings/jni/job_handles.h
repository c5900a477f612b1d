// Decode handles: the jobs that Java holds between the natives of the factory and region classes.
#pragma once

#include "bindings/api/image_source.h"
#include "bindings/jni/natives.h"

namespace nalvo::jni {

// Turns an opened image into a live handle that owns `arrayCopy`. Null when out of memory.
DecInfo* publishJob(JNIEnv* env, api::OpenedImage& image, Buffer<uint8_t> arrayCopy);

// Null for a handle that is not live.
DecInfo* findJob(jlong handle);

// The same, and null too unless the image is a JPEG.
DecInfo* findJpegJob(jlong handle);

// A band decoder keeps writing the color type that it was made for, though a region decode may
// change the job's. These remember it for a live job.
void fixBandColorType(const DecInfo& job);
ColorType bandColorType(const DecInfo& job);

// Frees a job with its decoders and its copy of the source. False for a handle that is not live.
bool endJob(JNIEnv* env, jlong handle);

// A handle that ends with the scope, as most natives promise, unless it is kept alive.
class EndingJob {
 public:
  EndingJob(JNIEnv* env, jlong handle) : env_(env), job_(findJob(handle)) {}
  ~EndingJob() {
    if (job_ && !alive_) endJob(env_, toJava(job_));
  }
  EndingJob(const EndingJob&) = delete;
  EndingJob& operator=(const EndingJob&) = delete;

  bool isJpeg() const { return job_ && imageTypeOf(*job_) == ImageType::Jpeg; }
  DecInfo& operator*() const { return *job_; }
  DecInfo* operator->() const { return job_; }
  DecInfo* get() const { return job_; }

  // Passes `result` on.
  jint keepAlive(jint result) {
    alive_ = true;
    return result;
  }

 private:
  JNIEnv* env_;
  DecInfo* job_;
  bool alive_ = false;
};

}  // namespace nalvo::jni
