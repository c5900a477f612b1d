// What both families of exported functions stand on: one decoder, one operation, one result code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/live_handles.h"
#include "core/shared_file.h"
#include "dng/base/errors.h"
#include "dng/front/decoder.h"
#include "nalvo/dng/functions.h"
#include "nalvo/dng/request.h"

namespace nalvo::dng {

// A file or a buffer, both borrowed. A null one opens as an unusable stream.
//
// A source by path opens its file at each run. A call that runs several decoders over one file
// makes them read the file that it opened: a source over the stream of the first decoder, or over
// a file that the call opened already. Those never open a name.
class DngSource {
 public:
  explicit DngSource(const char* path) : isFile_(true), path_(path) {}
  DngSource(const void* buffer, uint32_t length) : buffer_(buffer), length_(length) {}
  // What `stream` reads, the very file that it has open or its buffer, read afresh at each run.
  explicit DngSource(const NalvoDngStream& stream) : isFile_(stream.readsFile()), stream_(stream) {}
  // The file that `file` opened. Each run reads it through a duplicate of its descriptor.
  explicit DngSource(const OpenedFile& file)
      : isFile_(true), descriptor_(file.file() != nullptr ? fileno(file.file()) : -1) {}

  // Answers `result` for a source that cannot be opened. Otherwise such a source is taken for an
  // empty one, whose first read fails.
  DngSource ifUnusable(int32_t result) const {
    DngSource checked = *this;
    checked.unusableResult_ = result;
    return checked;
  }

  bool isFile() const { return isFile_; }

  // Makes a decoder and returns what `operation` makes of it, or the code of any exception. The
  // operation may take the decoder out of its owner to keep it.
  template <typename Operation>
  int32_t run(Operation operation) const noexcept {
    try {
      auto decoder = makeDecoder();
      if (unusableResult_ && !decoder->hasUsableStream()) return *unusableResult_;
      return operation(decoder);
    } catch (const NalvoDngException& exception) {
      return static_cast<int32_t>(exception.code());
    } catch (...) {
      return NALVO_DNG_ERROR_UNKNOWN;
    }
  }

 private:
  std::unique_ptr<NalvoDngDecoder> makeDecoder() const {
    if (stream_) return std::make_unique<NalvoDngDecoder>(*stream_);
    if (descriptor_) {
      return std::make_unique<NalvoDngDecoder>(NalvoDngStream::ofOpenFile(*descriptor_));
    }
    return isFile_ ? std::make_unique<NalvoDngDecoder>(path_)
                   : std::make_unique<NalvoDngDecoder>(buffer_, length_);
  }

  bool isFile_ = false;
  const char* path_ = nullptr;
  const void* buffer_ = nullptr;
  uint32_t length_ = 0;
  std::optional<NalvoDngStream> stream_;
  std::optional<int> descriptor_;
  std::optional<int32_t> unusableResult_;
};

using DecoderPtr = std::unique_ptr<NalvoDngDecoder>;

// What the queries answer for a source that is not theirs.
inline constexpr int32_t kNotFound = 0;

constexpr int32_t resultOf(bool succeeded, int32_t failure = NALVO_DNG_FAILED) {
  return succeeded ? NALVO_DNG_OK : failure;
}

// A handle, as callers hold it, is a decoder that has read its raw image; an instance's handle
// keeps its source record beside it, which goes with it. Only live handles are followed: these
// accept any value, and do nothing with one that is not live.
using LiveDngHandles = LiveHandles<NalvoDngDecoder, DngRdSource*>;
using HandleUse = LiveDngHandles::Use;

// Null, and the decoder deleted, when out of memory.
void* publishHandle(DecoderPtr decoder);
// Gives a live handle its source record. False when the handle is not live.
bool attachSource(void* handle, DngRdSource* source);
HandleUse useHandle(const void* handle);
// The live handle whose source record is `source`.
HandleUse useSourceOf(const DngRdSource* source);

void cancelHandle(void* handle);
// For whoever ends the handle: its region decodes fail from now on, and those that run now stop.
void retireHandle(void* handle);
// Stops the decodes that run on it, waits for them to return, and frees the handle.
void destroyHandle(void* handle);

// Decodes the request's region with the raw image of the request's handle.
int32_t decodeRegionOfHandle(NalvoDngDecoder& decoder, uint8_t* pixels, decInfo& request);

// parseDNGImage and parseDNGImageBuffer, once their arguments are checked.
int32_t querySize(const DngSource& source, decInfo* info);

int32_t queryPreviewSize(const DngSource& source, uint32_t* width, uint32_t* height);
int32_t decodePreviewInto(const DngSource& source, uint8_t* pixels, uint32_t width,
                          uint32_t height);

}  // namespace nalvo::dng
