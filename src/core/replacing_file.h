// Saving a file so that a save which fails leaves whatever the path held.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "core/path_walk.h"

namespace nalvo {

// The new contents of a file, written into a file of the target's folder that has no name, and
// given the target's name only once they are whole and on the disk: after a failure an old file
// keeps its bytes and a missing one stays missing, and a save that is killed leaves nothing beside
// the target. The new file takes the target's name by a hidden name, linked to it and then renamed
// onto the target, whether an old file is there, one that another program made meanwhile, or none,
// so that a watcher of the folder learns of every save from a rename; only a save killed between
// those two steps leaves that name. The link names the unnamed file through this thread's own table
// of descriptors (/proc/thread-self/fd/N), and only once that proves to lead to the very file held.
// Where the file system has no unnamed files, or no such link leads to one, as without /proc, the
// new contents go into a hidden file beside the target from the start. A new file gets the mode
// and the ACL that creating it directly would give; a replaced one keeps what core/file_takeover.h
// lists, all together: its access ACL and `user.*` attributes, mode (set-ID bits included), owner
// and group. An old file is replaced only where fopen could open it to write, and only while its
// name holds it: where anything else has taken its place by then, another file, as another save of
// the same name puts there, a link or another kind of entry, or where the name holds nothing, the
// path is walked again and what that walk finds is saved as a first walk's would be, a few times in
// all before the save fails with EAGAIN. A symbolic link keeps pointing where it did, and what it
// points to is replaced, or made there when it is missing. The folder stays open from open() to
// keep(), so the new file is made, named and removed where the save began, wherever that folder
// moves.
//
// Where that cannot be done the target itself is written, emptied first as fopen(path, "wb") would
// empty it, and a failure then leaves what was written: a target that is no plain file (a device, a
// pipe), one that other hard links share, one that is mounted over its name, one whose owner,
// group, mode, ACL and attributes could not be kept together (another's file with set-ID bits, for
// a root that may give files away but may not change the mode of a file that it does not own), one
// in a folder that refuses new files, one in an append-only folder, which lets no file be renamed
// over another nor removed, one of another's in a sticky folder that is not this process's either,
// for a process that may not act for other owners, and what a link in /proc leads to. A new name in
// an append-only folder is linked straight to its unnamed file, and where something takes the name
// first the save fails; where the file system has no unnamed files it is made there directly and
// written. A memory file whose seals forbid writing it anew is not emptied: the save fails at once.
// What is written is the very entry that was looked at, opened through the folder that holds it and
// held from then on: where something else took its name before that open, a link or another file,
// the save fails and leaves both as they are. Only a target that was a pipe may keep the save
// waiting for a reader. Any other failure to make the new file fails the save.
//
// The path is walked as findTarget() walks it, and a target that the walk finds Unreachable is
// not written.
class ReplacingFile {
 public:
  enum class InPlace : uint8_t { Allowed, Refused };

  ReplacingFile() = default;
  ~ReplacingFile() { keep(false); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False where fopen(path, "wb") would fail too, where the new file cannot be made, or where
  // only writing in place is left and `inPlace` or a SourceGuard of this thread refuses it. A
  // refusal is decided from what the path led to when it was looked at, so a refused save opens
  // nothing to write it.
  [[nodiscard]] bool open(const char* path, InPlace inPlace = InPlace::Allowed);

  // Where the new contents go, until keep().
  FILE* stream() const { return stream_; }

  // Ends the stream. When `whole`, the new contents take the target's place; otherwise they are
  // dropped. True when the target now holds them.
  bool keep(bool whole);

  using Name = EntryName;

 private:
  // OnlyInPlace: nothing was made, and only writing in place is left, since the folder takes no new
  // file or lets none take another's place, or what the new file takes over from the old one could
  // not be given together.
  enum class Start : uint8_t { Started, OnlyInPlace, Failed };

  // How the new file takes the target's name once it is whole. A hidden file is renamed over it.
  // An unnamed file is linked to a hidden name that is renamed over it, whether the name was
  // missing or not, so that a watcher of the folder sees every save end in a rename onto the name;
  // in an append-only folder, which allows no rename, it is linked straight to the name.
  enum class Naming : uint8_t { InPlace, Rename, LinkOnly, LinkAndRename };

  Start startBeside(const struct stat* old, bool appendOnly);
  int openNewFile(mode_t mode, bool isNew, bool appendOnly);
  void startNew(bool appendOnly, InPlace inPlace);
  void startFor(const char* path, Target target, const struct stat& old, InPlace inPlace);
  void startReplacing(const char* path, struct stat old, InPlace inPlace);
  Target lookAgain(const char* path, struct stat& old, bool& started);
  bool giveName(Naming naming, int unnamed);
  bool giveLaterOwner(int unnamed) const;
  void closeFolder();

  FILE* stream_ = nullptr;
  int folder_ = -1;  // the target's folder, while the new contents are written for it
  Name name_ = {};   // the target's name in it
  Naming naming_ = Naming::InPlace;
  Name temporary_ = {};   // the hidden name that the new file has, if any
  mode_t setIdMode_ = 0;  // a mode with set-ID bits, given once the data is in, or 0
  // The owner and group that the new file takes only once it has a hidden name, where it could not
  // be linked had it taken them sooner.
  struct LaterOwner {
    bool due = false;
    uid_t user = 0;
    gid_t group = 0;
  } laterOwner_;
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
