// The same bytes behind every kind of source.
#include "support/sources.h"

#include <algorithm>
#include <cstring>

namespace nalvo::test {

// Keeps its own copy of the bytes and opens a decode job on them as memory, a path, a FILE or a
// stream of callbacks. The stream callbacks get the Source itself as context and share
// `position_`, which read advances through skip and rewind sets back to 0.
Source::Source(ByteSpan bytes, SourceKind kind, uint32_t colorType, uint32_t options)
    : bytes_(bytes.begin(), bytes.end()), largestRead_(kind == SourceKind::Trickle ? 1 : SIZE_MAX) {
  job_.reset(open(kind, colorType, options));
}

DecInfo* Source::open(SourceKind kind, uint32_t colorType, uint32_t options) {
  const auto size = static_cast<uint32_t>(bytes_.size());
  // The file must exist before the job is created, since the cases below pass its name or open it.
  if (kind == SourceKind::Path || kind == SourceKind::File || kind == SourceKind::UnsizedFile)
    tempFile_ = std::make_unique<TempFile>(bytes_);
  switch (kind) {
    case SourceKind::Memory:
      return NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, bytes_.data(), size, colorType, options);
    case SourceKind::Path:
      return NALVODRUV_CreateDecInfo(NALVO_IO_PATH, tempFile_->c_str(), 0, colorType, options);
    case SourceKind::File:
    case SourceKind::UnsizedFile:
      file_.reset(std::fopen(tempFile_->c_str(), "rb"));
      return NALVODRUV_CreateDecInfo(NALVO_IO_FILE, file_.get(),
                                     kind == SourceKind::File ? size : 0, colorType, options);
    case SourceKind::OwnedMemory: {
      // The copy comes from the library's own allocator and is not freed here. Empty input passes
      // null.
      void* copy = size == 0 ? nullptr : std::memcpy(NALVODRUV_OsMalloc(size), bytes_.data(), size);
      return NALVODRUV_CreateDecInfo(NALVO_IO_OWNED_MEMORY, copy, size, colorType, options);
    }
    default:
      return NALVODRUV_CreateDecInfoWithStream(this, static_cast<int32_t>(size), read, skip, rewind,
                                               colorType, options);
  }
}

int32_t Source::read(void* context, void* buffer, size_t count) {
  auto& source = *static_cast<Source*>(context);
  const uint8_t* start = source.bytes_.data() + source.position_;
  // `start` is taken first because skip moves the position. skip also limits the count: at
  // position 8 of 10 bytes, a request for 4 delivers 2, and at the end 0. A Trickle source gives
  // at most one byte per read.
  const int32_t delivered = skip(context, nullptr, std::min(count, source.largestRead_));
  std::copy_n(start, delivered, static_cast<uint8_t*>(buffer));
  return delivered;
}

int32_t Source::skip(void* context, void* /*unused*/, size_t count) {
  auto& source = *static_cast<Source*>(context);
  count = std::min(count, source.bytes_.size() - source.position_);
  source.position_ += count;
  return static_cast<int32_t>(count);
}

int32_t Source::rewind(void* context, void* /*unused*/, size_t /*zero*/) {
  static_cast<Source*>(context)->position_ = 0;
  return 0;
}

}  // namespace nalvo::test
