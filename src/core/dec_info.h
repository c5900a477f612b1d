// The library's own view of a decode job: typed fields, cancelling, and the links to children.
#pragma once

#include <memory>

#include "core/atomic.h"
#include "core/image_types.h"
#include "core/io.h"
#include "core/memory.h"
#include "core/size.h"
#include "nalvo/dec_info.h"

namespace nalvo {

using DecInfoPtr = std::unique_ptr<DecInfo, DeleteWith<NALVODRUV_DestroyDecInfo>>;

// A job of kind NALVO_IO_PATH over a file that is open already, which it takes whether or not it is
// made: the job reads that file and never opens `path` again. Size 0 measures the file.
DecInfoPtr createJobOverFile(FILE* file, const char* path, int64_t size, uint32_t colorType,
                             uint32_t options);

enum class DecMode : int32_t {
  Normal = 0,
  CompareQuality = 1,
  Coarser = 2,
  ThreeEighths = 3,
  OneEighth = 4,
  Thumbnail = 6,  // never set by a caller: an embedded thumbnail is being decoded
};

enum class Fit : uint32_t {
  Centered = 0,
  Packed = NALVO_OPTION_FIT_PACKED,
  TopLeft = NALVO_OPTION_FIT_TOP_LEFT,
  Crop = NALVO_OPTION_FIT_CROP,
  Stretch = NALVO_OPTION_FIT_STRETCH,
};

inline bool hasOption(const DecInfo& job, uint32_t bit) { return (job.options & bit) != 0; }
inline ColorType colorTypeOf(const DecInfo& job) { return static_cast<ColorType>(job.colorType); }
inline ImageType imageTypeOf(const DecInfo& job) { return static_cast<ImageType>(job.imageType); }
inline DecMode modeOf(const DecInfo& job) { return static_cast<DecMode>(job.mode); }

inline Size imageSizeOf(const DecInfo& job) { return {job.imageWidth, job.imageHeight}; }

inline Rotation rotationOf(const DecInfo& job) {
  return static_cast<Rotation>(job.options & NALVO_OPTION_ROTATE_MASK);
}

inline Fit fitOf(const DecInfo& job) {
  const auto fit = static_cast<Fit>(job.options & NALVO_OPTION_FIT_MASK);
  return fit <= Fit::Crop || fit == Fit::Stretch ? fit : Fit::Centered;
}

inline bool isCancelled(const DecInfo& job) {
  return loadRelaxed(job.cancelState) != 0 || loadRelaxed(job.ending) != 0;
}

// Whether a decode of the job should stop: rows, and the searches before them, ask this. A caller
// may cancel just the parent, and a child without a slot is not reached, so this asks the
// ancestors too.
bool cancelRequested(const DecInfo& job);

// One call that decodes a job, on the calling thread, from its start to its return. The outermost
// call on a job drops a cancel left from before it began; a job that keeps state between decodes,
// and a child, which is made for one decode, keep theirs. A call inside it, and every set-up of a
// decoder that it opens, leaves the cancel state alone, so that a cancel which comes once the
// outermost call has begun stops it, however many decoders it opens on its way.
class JobCall {
 public:
  explicit JobCall(DecInfo& job);
  ~JobCall();
  JobCall(const JobCall&) = delete;
  JobCall& operator=(const JobCall&) = delete;

  // The innermost call of this thread on `job`, or null when none is under way.
  static const JobCall* of(const DecInfo& job);

  // The job's cancel state as the outermost call found it, before it dropped anything.
  uint32_t cancelStateAtStart() const { return cancelStateAtStart_; }

 private:
  const DecInfo& job_;
  const JobCall* outer_;  // the call that this thread had under way when this one began
  uint32_t cancelStateAtStart_ = 0;
};

// A job may keep a JPEG decoder, whose type is known only above this folder. Whoever stores one
// stores the function that releases it too.
inline void releaseKeptDecoder(DecInfo& job) {
  if (job.jpeg.keptDecoder && job.jpeg.releaseKeptDecoder) job.jpeg.releaseKeptDecoder(&job);
}

// Cancels a job and its children. Safe from any thread while the job lives.
void cancelJob(DecInfo& job);

// For whoever ends a job that others may be decoding: cancels it as cancelJob() does, and marks it
// so that its decodes stop however early they are, the ones that have yet to start included.
void stopJobForGood(DecInfo& job);

// Links `child` to `parent` and enters it among the children, if a slot is free. The child of a
// cancelled parent starts cancelled. Destroying the child undoes the link.
void adoptChild(DecInfo& parent, DecInfo& child);

}  // namespace nalvo
