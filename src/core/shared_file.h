// Reading one open file from several places at once, without opening its name again.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/io.h"
#include "core/log.h"

namespace nalvo {

// Another stream over the very file that `file` has open, with a position of its own. It reads by
// offset through a duplicate of the descriptor, so it goes on reading that file after another has
// been renamed over its name, and neither stream moves the other. Closing it leaves `file` open.
// Null on failure.
FILE* shareFile(FILE* file);

// A file opened once by its name, for a call that reads it in several places: every one of them
// reads a stream from share(), and so the file that this open found, whatever the name meets later.
class OpenedFile {
 public:
  // Opens `path` for reading, as NALVODRUV_OsFopen does, closed on exec, and measures it.
  explicit OpenedFile(const char* path);

  FILE* file() const { return file_.get(); }
  // The length in bytes when opened; negative when it could not be measured.
  int64_t size() const { return size_; }
  const char* path() const { return path_; }

  FilePtr share() const { return FilePtr(file_ ? shareFile(file_.get()) : nullptr); }

 private:
  const char* path_;
  FilePtr file_;
  int64_t size_ = -1;
};

// The length of the file, as the exported functions that measure a file give it: 0, with a line in
// `log`, when it is not open or empty.
int64_t measureLogged(const OpenedFile& file, const Logger& log);

// A handle of kind NALVO_IO_PATH over a file that is open already, which it takes, closing it
// when it is closed. `path` names it in what the handle keeps of it. Size 0 measures the file.
IOHandle* openPathHandle(FILE* file, const char* path, int64_t size);

}  // namespace nalvo
