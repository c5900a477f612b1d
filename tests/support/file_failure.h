// Makes the library's next new file, or its next stream over a file, fail to open, makes its next
// look at an entry, sync or close of a stream fail, changes what its next open of a file meets, or
// shows what its files and names are at a moment of a save or a read.
#pragma once

#include <atomic>
#include <cerrno>

namespace nalvo::test {

// The errno with which the next open that creates a file exclusively (O_CREAT | O_EXCL) or makes
// an unnamed one (O_TMPFILE) fails, on any thread; 0 when it is to succeed. The failure clears it.
// EOPNOTSUPP there stands for a file system that has no unnamed files.
inline std::atomic<int> nextExclusiveCreationFails{0};

// The same for the next fdopen.
inline std::atomic<int> nextStreamFails{0};

// The same for the next fstatat, as a disk's read error fails a look at an entry.
inline std::atomic<int> nextLookFails{0};

// The same for the next fsync or fdatasync, which then syncs nothing.
inline std::atomic<int> nextSyncFails{0};

// The same for the next fclose, which closes the stream all the same, as a close that fails on
// a network file system does.
inline std::atomic<int> nextStreamCloseFails{0};

// Called with a folder and a name in it, on the thread that makes the call that it watches.
using EntryHook = void (*)(int folder, const char* name);

// Called once, just before the library's next openat of an existing entry for writing, with the
// folder and name that it opens: what the hook puts there is what the open meets.
using WritingOpenHook = EntryHook;
inline std::atomic<WritingOpenHook> beforeNextWritingOpen{nullptr};

// The same, just after that open, whatever it gave: what the hook puts there is what the library
// meets from then on at that name.
inline std::atomic<WritingOpenHook> afterNextWritingOpen{nullptr};

// The same, just before the library's next openat of a folder, as the walk of a path to save
// begins with one: what the hook changes then is what the save looks at.
inline std::atomic<EntryHook> beforeNextFolderOpen{nullptr};

// The same, just before the library's next openat that may make a file by its name (O_CREAT), with
// the folder and the name that it makes: what the hook puts there is what the open meets.
inline std::atomic<EntryHook> beforeNextCreatingOpen{nullptr};

// The same, just before or just after the library's next fstatat, with the folder and name that it
// looks at: what the hook puts there is what the look meets, or what follows it.
inline std::atomic<EntryHook> beforeNextLook{nullptr};
inline std::atomic<EntryHook> afterNextLook{nullptr};

// Called once, just after the next open that made a file exclusively, or the next link that gave
// a file a new name, with its folder and name: the file as anyone else could see it then.
inline std::atomic<EntryHook> afterNextExclusiveCreation{nullptr};

// Called once, just after the next renameat that succeeded, with the folder and name that the
// file took: what the hook puts there is what the caller meets from then on at that name.
inline std::atomic<EntryHook> afterNextRename{nullptr};

// Called just after each open of a file by its name for reading, by fopen or open, whatever the
// open gave, with that name, until it is cleared: what the hook puts at the name is what any later
// open meets there.
using ReadingOpenHook = void (*)(const char* path);
inline std::atomic<ReadingOpenHook> afterEachReadingOpen{nullptr};

// Called once, just after the next open that made an unnamed file, with the folder that it was
// made in and the descriptor that holds it: what the hook changes then, such as what /proc shows,
// is what the library meets as it goes on with that file.
using UnnamedFileHook = void (*)(int folder, int file);
inline std::atomic<UnnamedFileHook> afterNextUnnamedFile{nullptr};

// While set, each unnamed file keeps the whole mode that its open asked for, as older kernels
// leave one on a file system without ACLs, whatever the umask.
inline std::atomic<bool> unnamedFilesTakeNoUmask{false};

// Called after every fsync or fdatasync that succeeded, with the descriptor that it synced, until
// it is cleared.
using SyncHook = void (*)(int file);
inline std::atomic<SyncHook> afterEachSync{nullptr};

// Takes the failure that `armed` holds, if any.
inline int takeFailure(std::atomic<int>& armed) {
  return armed.load(std::memory_order_relaxed) != 0 ? armed.exchange(0) : 0;
}

// Ways to fail in making a new file, beside the folder's refusal, and how to bring each about.
struct NewFileFailure {
  const char* label;
  std::atomic<int>& armed;
  int error;
};

inline const NewFileFailure kNewFileFailures[] = {
    {"a name too long", nextExclusiveCreationFails, ENAMETOOLONG},
    {"no inode left", nextExclusiveCreationFails, ENOSPC},
    {"no quota left", nextExclusiveCreationFails, EDQUOT},
    {"no file descriptor", nextExclusiveCreationFails, EMFILE},
    {"no file descriptor in the system", nextExclusiveCreationFails, ENFILE},
    {"no memory for its stream", nextStreamFails, ENOMEM},
};

}  // namespace nalvo::test
