// The Njpg functions that read: file size, image size and decoding.
#include <algorithm>
#include <utility>

#include "core/dec_info.h"
#include "core/log.h"
#include "core/shared_file.h"
#include "nalvo/exif.h"
#include "nalvo/jpeg_decode.h"
#include "nalvo/njpg.h"
#include "nalvo/os.h"
#include "nalvo/probe.h"
#include "nalvo/transform/rotate.h"

using namespace nalvo;

namespace {

// The two placeholders take the exported function's name and a site number, the pair that
// Entry::fail passes after its first argument.
constexpr Logger kLog{"NjpgDecode", LogPriority::Info, "[%s:%d]\n"};

// Smaller files are decoded from memory, where every thread can read at once.
constexpr int64_t kLargeFileBytes = int64_t{20} << 20;

// An exported function in the log. Its lines follow its first site in the order of the steps.
struct Entry {
  // These values are offsets that are added to firstSite. A failed file copy in NjpgDecodeFile,
  // whose first site is 160, is therefore logged as 160 + 12 = 172.
  enum Step { kArguments = 0, kFileCopy = 12, kJob = 31, kImage = 47 };

  const char* name;
  int firstSite;

  int fail(Step step) const { return kLog.fail(0, name, firstSite + step); }
};

// Bytes in memory, a path, or a file that the call opened by its path.
struct Source {
  uint32_t kind;
  const void* data;
  uint32_t length;
  // Borrowed, not owned: the OpenedFile has to outlive this Source. When it is set, open() works
  // on that file, and data serves only as the path.
  const OpenedFile* opened = nullptr;

  static Source path(const char* path) { return {NALVO_IO_PATH, path, 0}; }
  static Source file(const OpenedFile& file) { return {NALVO_IO_PATH, file.path(), 0, &file}; }
  static Source memory(const uint8_t* bytes, uint32_t length) {
    return {NALVO_IO_MEMORY, bytes, length};
  }

  // Each call makes a new job that the caller owns. With an opened file, release() gives the
  // shared handle up to createJobOverFile, so nothing here closes it afterwards; otherwise kind
  // tells the job whether data is a path or bytes.
  DecInfoPtr open(int32_t colorType) const {
    if (opened) {
      return createJobOverFile(opened->share().release(), opened->path(), 0, colorType, 0);
    }
    return DecInfoPtr(NALVODRUV_CreateDecInfo(kind, data, length, colorType, 0));
  }
};

// output and options are borrowed from the caller. decode() reads the flags from options and
// writes the decoded width and height back into the same object.
struct Request {
  uint8_t* output;
  int32_t colorType;
  int32_t sampleSize;
  NjpgDecodeOptions* options;
};

// Parses the header without decoding pixels. Either size pointer may be null, and both sizes are
// written before the type is judged, so a picture that is not a JPEG returns failure and still
// sets them, to 0 where the parser filled in nothing.
int readImageSize(const Entry& entry, const Source& source, int32_t* width, int32_t* height) {
  const DecInfoPtr job = source.open(NALVO_COLOR_RGBA8888);
  if (!job) return entry.fail(Entry::kJob);
  ImageInfo info{};
  const bool isJpeg = NALVODRUV_Parser(job.get(), &info) == NALVO_IMAGE_JPEG;
  if (width != nullptr) *width = static_cast<int32_t>(info.width);
  if (height != nullptr) *height = static_cast<int32_t>(info.height);
  return isJpeg ? 1 : entry.fail(Entry::kImage);
}

// Without Exif information the result is None, so a missing orientation is no error. The
// information is released on return, since only the rotation is needed.
Rotation exifRotation(DecInfo& job) {
  const std::unique_ptr<ExifInfo, DeleteWith<DRUVJ_DestroyExifInfo>> exif(
      DRUVJ_CreatExifInfo(&job));
  return exif ? rotationForOrientation(exif->orientation) : Rotation::None;
}

// The path shared by all four decoding functions. Their callers have already checked output and
// options, which are used here without a test.
int decode(const Entry& entry, const Source& source, const Request& request) {
  const DecInfoPtr job = source.open(request.colorType);
  if (!job) return entry.fail(Entry::kJob);
  ImageInfo info{};
  NALVODRUV_Parser(job.get(), &info);
  // Zero and negative sample sizes mean full size; this also keeps the divisions below from
  // dividing by zero.
  const int32_t sampleSize = std::max(request.sampleSize, 1);
  // These names are references into the caller's options, so assigning width and height here is
  // what reports the size. The division drops the remainder: 1001 pixels at sample size 2 give
  // 500.
  auto& [flags, width, height] = *request.options;
  width = info.width / sampleSize;
  height = info.height / sampleSize;
  const Rotation rotation = flags & NJPG_APPLY_ORIENTATION ? exifRotation(*job) : Rotation::None;

  // The decoder gets the size before any turn, because the rotation is applied afterwards to the
  // finished pixels.
  if (!NALVODRUV_PDecodeJPEG(job.get(), request.output, width, height, sampleSize)) {
    return entry.fail(Entry::kImage);
  }
  // A layout that cannot be turned stays as it was decoded, and the size says so.
  const bool turned =
      rotation != Rotation::None &&
      nalvo_rotate(request.output, width, height, request.colorType, degreesOf(rotation));
  // Only a quarter turn exchanges the sides: 4000 x 3000 at sample size 2 decodes to 2000 x 1500
  // and is reported as 1500 x 2000. A half turn keeps the size.
  if (turned && isQuarterTurn(rotation)) std::swap(width, height);
  return 1;
}

// The file is opened once, and every read of it, the jobs' and the copy's, reads that open file.
int decodeFile(const Entry& entry, const char* path, const Request& request) {
  if (!path || !request.output || !request.options) return entry.fail(Entry::kArguments);
  const OpenedFile file(path);
  const int64_t size = measureLogged(file, kLog);
  // At 20 MiB (20,971,520 bytes) and above the job reads from the file itself; anything smaller
  // goes on to the copy below.
  if (size >= kLargeFileBytes) return decode(entry, Source::file(file), request);

  Buffer<uint8_t> bytes;
  if (!bytes.allocate(size)) return entry.fail(Entry::kFileCopy);
  const FilePtr copied = file.share();
  // A read that comes up short counts as a failure, so a partly filled copy never reaches the
  // decoder. This exit adds no log line of its own.
  if (!copied || NALVODRUV_ReadFile(copied.get(), bytes.data(), bytes.size()) != bytes.size()) {
    return 0;
  }
  // The job sees the bytes through a bare pointer. That holds because decode() destroys its job
  // before it returns, while the buffer lives until the end of this function.
  return decode(entry, Source::memory(bytes.data(), bytes.size()), request);
}

int decodeBuffer(const Entry& entry, const uint8_t* buffer, uint32_t length,
                 const Request& request) {
  if (!buffer || length == 0 || !request.output || !request.options) {
    return entry.fail(Entry::kArguments);
  }
  return decode(entry, Source::memory(buffer, length), request);
}

}  // namespace

int64_t NjpgGetFileSize(const char* path) { return measureLogged(OpenedFile(path), kLog); }

int NjpgGetImageInfoFromBuffer(const uint8_t* buffer, int32_t offset, uint32_t length,
                               int32_t* width, int32_t* height) {
  // A null buffer stays null instead of becoming a small bogus address once the offset is added.
  // length counts from the shifted start, not from the buffer's own.
  const Source source = Source::memory(buffer != nullptr ? buffer + offset : nullptr, length);
  return readImageSize({"NjpgGetImageInfoFromBuffer", 40}, source, width, height);
}

int NjpgGetImageInfoFromFile(const char* path, int32_t /*offset*/, uint32_t /*length*/,
                             int32_t* width, int32_t* height) {
  return readImageSize({"NjpgGetImageInfoFromFile", 100}, Source::path(path), width, height);
}

int NjpgDecodeFile(const char* path, uint8_t* output, uint32_t /*outputCapacity*/,
                   int32_t colorType, int32_t sampleSize) {
  // Zeroed options carry no flags, so this form never applies the Exif orientation, and the size
  // written into them is dropped. NjpgDecodeBuffer does the same.
  NjpgDecodeOptions none{};
  return decodeFile({"NjpgDecodeFile", 160}, path, {output, colorType, sampleSize, &none});
}

int NjpgDecodeFileOpt(const char* path, uint8_t* output, uint32_t /*outputCapacity*/,
                      int32_t colorType, int32_t sampleSize, NjpgDecodeOptions* options) {
  return decodeFile({"NjpgDecodeFileOpt", 230}, path, {output, colorType, sampleSize, options});
}

int NjpgDecodeBuffer(const uint8_t* buffer, uint8_t* output, uint32_t length, int32_t colorType,
                     int32_t sampleSize) {
  NjpgDecodeOptions none{};
  return decodeBuffer({"NjpgDecodeBuffer", 330}, buffer, length,
                      {output, colorType, sampleSize, &none});
}

int NjpgDecodeBufferOpt(const uint8_t* buffer, uint8_t* output, uint32_t length, int32_t colorType,
                        int32_t sampleSize, NjpgDecodeOptions* options) {
  return decodeBuffer({"NjpgDecodeBufferOpt", 390}, buffer, length,
                      {output, colorType, sampleSize, options});
}
