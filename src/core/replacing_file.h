// Saving a file so that a save which fails leaves whatever the path held.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>

namespace nalvo {

// The new contents of a file, written beside it and renamed over it only once they are whole and
// on the disk: after a failure an old file keeps its bytes and a missing one stays missing. A new
// file gets the mode that creating it directly would give; a replaced one keeps its mode (set-ID
// bits included), owner and group. A symbolic link keeps pointing where it did, and what it points
// to is replaced, or made there when it is missing. The folder stays open from open() to keep(),
// so the new file is made, renamed and removed where the save began, wherever that folder moves.
//
// Where that cannot be done the target itself is written, emptied first as fopen(path, "wb") would
// empty it, and a failure then leaves what was written: a target that is no plain file (a device, a
// pipe), one that other hard links share, one that is mounted over its name, one whose owner could
// not be kept, one in a folder that refuses new files, and what a link in /proc leads to. A memory
// file whose seals forbid writing it anew is not emptied: the save fails at once. What is written
// is the very entry that was looked at, opened through the folder that holds it and held from then
// on: where something else took its name before that open, a link or another file, the save fails
// and leaves both as they are. Only a target that was a pipe may keep the save waiting for a
// reader. Any other failure to make the new file fails the save.
//
// The path is walked a folder at a time, holding one folder and a fixed stack whatever its links,
// and every link on the way, the last or one that stands for a folder, is followed by its text, but
// for the links in /proc: they name what a process holds (/proc/self/fd/N, to which /dev/fd/N and
// /dev/stdout lead, or /proc/self/cwd), which may have another name or none, so the kernel follows
// them. Links count towards the kernel's limit of 40 in a path wherever they stand. In a sticky
// folder that anyone may write, a link is followed, and an entry that is there already (a file, a
// pipe, a device) is replaced or written, only where this process's effective user or the folder's
// owner owns it, as the kernel's guards of such folders would have it; otherwise the save fails and
// leaves all as it was.
class ReplacingFile {
 public:
  enum class InPlace : uint8_t { Allowed, Refused };

  ReplacingFile() = default;
  ~ReplacingFile() { keep(false); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False where fopen(path, "wb") would fail too, where the new file cannot be made, or where
  // only writing in place is left and `inPlace` or a SourceGuard of this thread refuses it.
  [[nodiscard]] bool open(const char* path, InPlace inPlace = InPlace::Allowed);

  // Where the new contents go, until keep().
  FILE* stream() const { return stream_; }

  // Ends the stream. When `whole`, the new contents take the target's place; otherwise they are
  // dropped. True when the target now holds them.
  bool keep(bool whole);

  using Name = char[NAME_MAX + 1];

 private:
  // Skipped: nothing was made beside a target that only writing in place will do for.
  enum class Start : uint8_t { Started, FolderRefuses, OwnerLost, Skipped, Failed };

  Start startBeside(const struct stat* old);
  void closeFolder();

  FILE* stream_ = nullptr;
  int folder_ = -1;  // the target's folder, while the new contents are written beside it
  Name name_ = {};   // the target's name in it
  Name temporary_ = {};
  mode_t setIdMode_ = 0;  // a mode with set-ID bits, given once the data is in, or 0
};

// While it lives, no save on this thread writes in place the file that `descriptor` holds, by
// whatever name the save reaches it: where only writing in place is left, the save fails, and
// where the file can be replaced beside it, it is. A reader holds one over its source for as long
// as it reads it, since a descriptor's name (/proc/self/fd/N, /dev/stdout) may come to lead to
// that source once the reader holds it, even by the very number that the reader's own open took,
// and writing in place would empty what it reads. A descriptor whose file cannot be looked at
// stands for every file.
class SourceGuard {
 public:
  explicit SourceGuard(int descriptor);
  ~SourceGuard();
  SourceGuard(const SourceGuard&) = delete;
  SourceGuard& operator=(const SourceGuard&) = delete;

  // Whether a guard of this thread holds `file`, by its device and inode.
  static bool covers(const struct stat& file);

 private:
  const SourceGuard* outer_;  // the guard that this one hides, which still holds
  bool known_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace nalvo
