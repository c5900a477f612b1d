// A zlib inflate stream with an owner.
#pragma once

#include <zlib.h>

#include <cstdlib>

namespace nalvo::formats::png {

// It cannot be moved, because zlib's state points back at the stream.
class Inflater {
 public:
  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { end(); }

  // These two return false when out of memory.
  [[nodiscard]] bool start() {
    end();
    stream_.zalloc = [](void*, uInt count, uInt size) { return std::malloc(size_t{count} * size); };
    stream_.zfree = [](void*, void* block) { std::free(block); };
    return started_ = inflateInit(&stream_) == Z_OK;
  }

  // Takes over the state and the window of `other`, but not its pending input.
  [[nodiscard]] bool copyFrom(Inflater& other) {
    end();
    started_ = inflateCopy(&stream_, &other.stream_) == Z_OK;
    stream_.avail_in = 0;
    return started_;
  }

  z_stream& stream() { return stream_; }

 private:
  void end() {
    if (started_) inflateEnd(&stream_);
    started_ = false;
    stream_ = {};
  }

  z_stream stream_{};
  bool started_ = false;
};

}  // namespace nalvo::formats::png
