// Opening an image by path or in memory, and handing it to the decoder of its type.
#pragma once

#include <cstdint>

#include "core/dec_info.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/shared_file.h"
#include "nalvo/probe.h"

namespace nalvo::api {

inline constexpr Logger kGalleryLog{"NxBitmapFactory", LogPriority::Info, "[%s:%d]\n"};
inline constexpr Logger kNalvoLog{"NALVO_STAT", LogPriority::Info, "[%s:%d]\n"};

// The two rules by which callers size their buffers. A sample size below 1 counts as 1.
Size sampledRoundingDown(Size size, int32_t sampleSize);
Size sampledToNearest(Size size, int32_t sampleSize);

// Where an image is: `length` bytes in memory, or with a length of 0 the file of that name. A call
// that reads a file in several places opens it once, and `opened` is then that file: every job
// made here reads it, and none opens the name again.
struct Location {
  const void* data = nullptr;
  uint32_t length = 0;
  const OpenedFile* opened = nullptr;

  bool isPath() const { return length == 0; }
  const char* path() const { return static_cast<const char*>(data); }

  // Over a file that `opened` could not open the job fails as one by path does.
  DecInfoPtr createJob(uint32_t colorType, uint32_t options = 0) const {
    if (isPath() && opened) {
      return createJobOverFile(opened->share().release(), path(), 0, colorType, options);
    }
    return DecInfoPtr(NALVODRUV_CreateDecInfo(isPath() ? NALVO_IO_PATH : NALVO_IO_MEMORY, data,
                                              length, colorType, options));
  }
};

// What the probes of nalvo/nalvo.h report, where the pointer is not null.
struct ProbeOutputs {
  uint32_t* width;
  uint32_t* height;
  uint32_t* hasIcc = nullptr;
  uint32_t* progressive = nullptr;
};

// Probes the image, and returns its type; on a failure to open it, 0 and a line in the log as
// `function` at `site`.
int probe(const char* function, int site, Location location, const ProbeOutputs& outputs);

// The probes of nalvo/nalvo.h, chosen by the kind of location.
ImageType probeImage(Location location, Size& size);

// Sends a probed job of type BMP, GIF or WBMP to its decoder. False for any other type.
bool decodeSimpleFormat(DecInfo& job, ImageType type, void* pixels, Size output);

// A source made ready for one whole decode.
class OpenedImage {
 public:
  enum class Result { Opened, NoFile, NoMemory, Unreadable, NoJob };

  // Opens and probes. A file below 20 MiB is read whole, which is what lets threads share it. A
  // path is opened once, here unless the location brings the file that its caller opened.
  Result open(Location location, uint32_t colorType, uint32_t options = 0);

  // The same without that reading, for a caller that only wants the size.
  Result openInPlace(Location location, uint32_t colorType, uint32_t options = 0);

  DecInfo& job() const { return *job_; }
  ImageType type() const { return type_; }
  Size size() const { return {info_.width, info_.height}; }
  Location location() const { return location_; }

  // 0 when there is none.
  uint32_t readExifOrientation() const;

  // Writes `output` pixels of the job's color type. `parallel` matters to a JPEG alone.
  bool decode(void* pixels, Size output, int32_t sampleSize, bool parallel) const;

  // Hands the job on, with a file that was read attached to it as its file copy.
  [[nodiscard]] DecInfo* releaseJob() {
    job_->attached.fileCopy = fileCopy_.release();
    return job_.release();
  }

 private:
  Result openFile(const OpenedFile& file, Location location, uint32_t colorType, uint32_t options);

  Location location_;
  Buffer<uint8_t> fileCopy_;
  DecInfoPtr job_;
  ImageType type_ = ImageType::Unknown;
  ImageInfo info_{};
};

// Turns decoded pixels upright in place, and returns the size that they then have. A color type
// that cannot be turned stays as it is.
Size applyOrientation(void* pixels, Size size, uint32_t colorType, uint32_t orientation);

}  // namespace nalvo::api
