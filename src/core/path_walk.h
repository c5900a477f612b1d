// Finding the entry that writing to a path reaches, a folder at a time, as the kernel would.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstdint>

namespace nalvo {

// One name in a folder.
using EntryName = char[NAME_MAX + 1];

// What writing to a path would meet at its end. Missing: nothing, where a file can be made.
// Replaceable: a plain file of one name. Shared: a plain file that other hard links share.
// InPlaceOnly: what no rename can replace, an entry that is no plain file or a file that something
// is mounted on. Reached: what a link in /proc leads to, which has no folder of its own to save
// beside it. Unreachable: where fopen fails, or would with the guards of shared folders on.
enum class Target : uint8_t { Missing, Replaceable, Shared, InPlaceOnly, Reached, Unreachable };

// Walks `path`, which has fewer than PATH_MAX bytes, from the working folder or the root to the
// entry that writing to it reaches. `folder` ends holding that entry's folder (O_PATH, close-on-
// exec), and `name` its name there, or the folder where the walk stopped, or -1; the caller closes
// it. `found` receives the status of what was found there, unless the target is Missing or
// Unreachable. Where a link of /proc ends the way, `found` is what it leads to, and `name` in
// `folder` stays that link.
//
// The walk holds one folder at a time and a fixed stack, whatever its links, and every link on the
// way, the last or one that stands for a folder, is followed by its text, but for the links in
// /proc: they name what a process holds (/proc/self/fd/N, to which /dev/fd/N and /dev/stdout lead,
// or /proc/self/cwd), which may have another name or none, so the kernel follows them. Links count
// towards the kernel's limit of 40 in a path wherever they stand. ".", ".." and mount points are
// the kernel's, as in any path. In a sticky folder that anyone may write, a link is followed, and
// an entry that is there already (a file, a pipe, a device) is reached, only where this process's
// effective user or the folder's owner owns it, as the kernel's guards of such folders would have
// it; otherwise the target is Unreachable, with errno EACCES, as the kernel's guards refuse. A walk
// past that limit of links is Unreachable with ELOOP. Where another program changes an entry
// between the walk's look at it and the following of it, a link that is gone by the reading of its
// text or a folder that the walk met as something else, the walk looks at that name again, as
// many times as a path may have links, and is Unreachable with EAGAIN past that.
Target findTarget(const char* path, int& folder, EntryName& name, struct stat& found);

}  // namespace nalvo
