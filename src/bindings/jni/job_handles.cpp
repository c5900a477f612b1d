// The life of decode handles, and the two natives that cancel one.
#include "bindings/jni/job_handles.h"

#include "bindings/jni/handle_set.h"
#include "nalvo/jpeg_decode.h"

namespace nalvo::jni {
namespace {

constinit HandleSet<DecInfo, ColorType> liveJobs;

void destroy(JNIEnv* env, DecInfo* job) {
  const DecAttachments attached = job->attached;
  if (attached.colorSpace) env->DeleteGlobalRef(static_cast<jobject>(attached.colorSpace));
  if (imageTypeOf(*job) == ImageType::Jpeg) NALVODRUV_AbortJPEGIter(job);
  NALVODRUV_DestroyDecInfo(job);
  NALVODRUV_OsFree(attached.arrayCopy);
  NALVODRUV_OsFree(attached.fileCopy);
}

}  // namespace

DecInfo* publishJob(JNIEnv* env, api::OpenedImage& image, Buffer<uint8_t> arrayCopy) {
  DecInfo* job = image.releaseJob();
  job->attached.arrayCopy = arrayCopy.release();
  if (liveJobs.add(job)) return job;
  destroy(env, job);
  return nullptr;
}

DecInfo* findJob(jlong handle) { return liveJobs.find(handle); }

DecInfo* findJpegJob(jlong handle) {
  DecInfo* job = findJob(handle);
  return job && imageTypeOf(*job) == ImageType::Jpeg ? job : nullptr;
}

void fixBandColorType(const DecInfo& job) { liveJobs.notesOf(&job) = colorTypeOf(job); }

ColorType bandColorType(const DecInfo& job) {
  return job.jpeg.bandDecoder ? liveJobs.notesOf(&job) : colorTypeOf(job);
}

bool endJob(JNIEnv* env, jlong handle) {
  DecInfo* job = liveJobs.take(handle);
  if (job) destroy(env, job);
  return job != nullptr;
}

NALVO_EXPORT void FACTORY_NATIVE(DecodeCancel)(JNIEnv*, jobject, jlong handle) {
  liveJobs.visit(handle, [](DecInfo* job) { cancelJob(*job); });
}

// Unlike DecodeCancel it leaves the job's children running.
NALVO_EXPORT void FACTORY_NATIVE(RegionMapCancel)(JNIEnv*, jobject, jlong handle) {
  liveJobs.visit(handle, [](DecInfo* job) { storeRelaxed(job->cancelState, NALVO_CANCELLED); });
}

}  // namespace nalvo::jni
