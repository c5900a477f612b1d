// The life of decode handles, and the two natives that cancel one.
#include "bindings/jni/job_handles.h"

#include "nalvo/jpeg_decode.h"

namespace nalvo::jni {
namespace {

// Keeps the table of decode jobs that Java knows by number. A job enters through publishJob, is
// held by a JobUse while a native works on it, and is freed by the endJob call that takes it out
// of the table. The two cancel natives change a job's state and leave the freeing to endJob.
constinit LiveJobs liveJobs;

void destroy(JNIEnv* env, DecInfo* job) {
  // Copied out because the record is destroyed before the two source copies are freed.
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
  // Attached before the job goes into the table, so that destroy frees the copy on the failure
  // path as well as at the end of the handle.
  job->attached.arrayCopy = arrayCopy.release();
  if (liveJobs.add(job)) return job;
  destroy(env, job);
  return nullptr;
}

JobUse useJob(jlong handle) { return liveJobs.use(handle); }

JobUse useJpegJob(jlong handle) {
  return liveJobs.useIf(handle,
                        [](const DecInfo* job) { return imageTypeOf(*job) == ImageType::Jpeg; });
}

void fixBandColorType(const DecInfo& job) {
  liveJobs.withNotes(&job, [&](ColorType& type) { type = colorTypeOf(job); });
}

ColorType bandColorType(const DecInfo& job) {
  if (!job.jpeg.bandDecoder) return colorTypeOf(job);
  return liveJobs.withNotes(&job, [](ColorType type) { return type; });
}

bool endJob(JNIEnv* env, JobUse& job) {
  const auto ended = liveJobs.end(job, [](DecInfo* running) { stopJobForGood(*running); });
  // Only the call that gets the record back destroys it, so two threads ending one handle free it
  // once.
  if (ended) destroy(env, ended->record);
  return ended.has_value();
}

bool endJob(JNIEnv* env, jlong handle) {
  JobUse job = useJob(handle);
  return endJob(env, job);
}

NALVO_EXPORT void FACTORY_NATIVE(DecodeCancel)(JNIEnv*, jobject, jlong handle) {
  liveJobs.visit(handle, [](DecInfo* job) { cancelJob(*job); });
}

// Unlike DecodeCancel it leaves the job's children running.
NALVO_EXPORT void FACTORY_NATIVE(RegionMapCancel)(JNIEnv*, jobject, jlong handle) {
  liveJobs.visit(handle, [](DecInfo* job) { storeRelaxed(job->cancelState, NALVO_CANCELLED); });
}

}  // namespace nalvo::jni
