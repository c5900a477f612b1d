// Mid-points on their way out to Java and back, and the small natives around them.
#include "bindings/jni/factory/mid_point_array.h"

#include <algorithm>

#include "bindings/jni/job_handles.h"
#include "core/bytes.h"

namespace nalvo::jni {
namespace {

constexpr size_t kCountSize = sizeof(int32_t);
constexpr jint kMostRecords = 5;

// With `index` equal to a count, this is also the size of the whole block: the count, then that
// many records. holdsRecords relies on that.
constexpr size_t recordOffset(size_t index) { return kCountSize + index * sizeof(MidPoint); }

// The count is bounded before it becomes a size_t, where -1 would turn into a huge index.
bool holdsRecords(const PinnedBytes& array, jint offset, jint count) {
  return count >= 0 && count <= kMostRecords &&
         array.holds(CheckedSize(offset) + recordOffset(count));
}

// Zero records leave just the four bytes of the count, which must be known to exist before the
// count is read.
bool holdsCount(const PinnedBytes& array, jint offset) { return holdsRecords(array, offset, 0); }

void resetSlots(DecInfo& job, jint count) {
  // Each slot is set to null as its record is freed, so a later reset or load cannot free it
  // twice.
  for (MidPoint*& slot : job.midPoints.slots) NALVODRUV_OsFree(std::exchange(slot, nullptr));
  job.midPoints.count = std::min<jint>(count, NALVO_MAX_MID_POINTS);
  job.midPoints.index = 0;
}

}  // namespace

bool requestMidPoints(DecInfo& job, const PinnedBytes& array, jint count) {
  // The check comes before the reset, so a refused array costs the job none of its mid-points.
  if (!holdsRecords(array, 0, count)) return false;
  resetSlots(job, count);
  return true;
}

void storeMidPoints(const DecInfo& job, const PinnedBytes& array, jint count) {
  // An empty first slot means that nothing was saved, and Java then sees a count of 0 although
  // zeroed records still follow. `count` is not checked here; it must be the one that
  // requestMidPoints accepted.
  storeUnaligned<int32_t>(array.data(), job.midPoints.slots[0] ? count : 0);
  for (jint index = 0; index < count; ++index) {
    const MidPoint* saved = index < NALVO_MAX_MID_POINTS ? job.midPoints.slots[index] : nullptr;
    storeUnaligned(array.data() + recordOffset(index), saved ? *saved : MidPoint{});
  }
}

bool loadMidPoints(DecInfo& job, const PinnedBytes& array, jint offset) {
  if (!holdsCount(array, offset)) return false;
  const auto count = loadUnaligned<int32_t>(array.data() + offset);
  // The count comes from Java's bytes, so it is checked against the array again before any record
  // is read.
  if (!holdsRecords(array, offset, count)) return false;
  resetSlots(job, count);
  // The job's count is already cut to its slots, so a record beyond them is ignored.
  for (jint index = 0; index < job.midPoints.count; ++index) {
    const jbyte* record = array.data() + offset + recordOffset(index);
    // An empty record leaves its slot null, the reverse of storeMidPoints, which writes zeros for
    // a null slot.
    if (std::all_of(record, record + sizeof(MidPoint), [](jbyte byte) { return byte == 0; })) {
      continue;
    }
    // The slot takes ownership, and resetSlots frees it later. If memory runs out, the records
    // loaded so far stay in their slots.
    MidPoint* slot = job.midPoints.slots[index] = allocateRecord<MidPoint>().release();
    if (!slot) return false;
    *slot = loadUnaligned<MidPoint>(record);
  }
  return true;
}

NALVO_EXPORT jint FACTORY_NATIVE(GetMidPointCount)(JNIEnv* env, jobject, jbyteArray midPoints,
                                                   jint offset) {
  const PinnedBytes array(env, midPoints);
  // This is the stored number as it stands, not checked against the records that follow; an array
  // too short for a count gives 0.
  return holdsCount(array, offset) ? loadUnaligned<int32_t>(array.data() + offset) : 0;
}

NALVO_EXPORT jlong FACTORY_NATIVE(GetJPEGMidPoint)(JNIEnv*, jobject, jlong handle, jint divisor,
                                                   jint index) {
  const JobUse job = useJpegJob(handle);
  return job ? NALVODRUV_GetJPEGMidPoint(job.get(), divisor, index) : 0;
}

// Has no effect; callers still name it.
NALVO_EXPORT jint FACTORY_NATIVE(GetMidpoint)(JNIEnv*, jobject, jbyteArray) { return 1; }

NALVO_EXPORT jint FACTORY_NATIVE(DestroyMidpointInfo)(JNIEnv*, jobject, jlong block) {
  // The memory is gone after this, so Java must pass a block once and forget it.
  NALVODRUV_OsFree(fromJava<void>(block));
  return 1;
}

}  // namespace nalvo::jni
