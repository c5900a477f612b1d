// The same bytes behind every kind of source.
#pragma once

#include <memory>

#include "core/dec_info.h"
#include "support/files.h"

namespace nalvo::test {

enum class SourceKind {
  Memory,
  Path,
  File,
  OwnedMemory,
  Stream,
  Trickle,      // a stream that delivers one byte a call
  UnsizedFile,  // a FILE whose size the caller leaves at 0
};

inline constexpr SourceKind kAllSourceKinds[] = {SourceKind::Memory, SourceKind::Path,
                                                 SourceKind::File,   SourceKind::OwnedMemory,
                                                 SourceKind::Stream, SourceKind::Trickle};

// A decode job over its own exact-size copy of some bytes.
class Source {
 public:
  explicit Source(ByteSpan bytes, SourceKind kind = SourceKind::Memory,
                  uint32_t colorType = NALVO_COLOR_RGBA8888, uint32_t options = 0);
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  DecInfo* job() const { return job_.get(); }
  IOHandle* io() const { return job_->io; }

 private:
  DecInfo* open(SourceKind kind, uint32_t colorType, uint32_t options);
  static int32_t read(void* context, void* buffer, size_t count);
  static int32_t skip(void* context, void* unused, size_t count);
  static int32_t rewind(void* context, void* unused, size_t zero);

  Bytes bytes_;
  size_t position_ = 0;
  size_t largestRead_;
  std::unique_ptr<TempFile> tempFile_;
  FilePtr file_;
  DecInfoPtr job_;
};

}  // namespace nalvo::test
