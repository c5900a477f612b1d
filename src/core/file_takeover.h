// What a new file takes over from the file that it is to replace, and when it cannot.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace nalvo {

// A new file that is to replace an old one takes over, while it is still this process's own and
// has no name but a hidden one, in this order:
//
// 1. the old file's access ACL, exactly, and its `user.*` attributes, such as the tags and ratings
//    that photo managers keep there. Where the old file has no access ACL, the new one has none
//    either, whatever the folder's default ACL gave it. The ACL is given before the mode, since an
//    ACL sets the group bits from its mask; the mode that follows sets that mask back to what it
//    was, which the old file's mode always mirrors.
// 2. its mode, but for the set-ID bits.
// 3. its owner and group: at once, or, where this process may give files away but may not then
//    change their mode, only once the new file has been linked to its hidden name.
// 4. its set-ID bits, tried at once and given for good only after the data, since writing takes
//    them away.
//
// `security.*` and `trusted.*` attributes, and the file's other system attributes, are the
// system's to give, and a new file has what the system gives it.
//
// The save writes the old file in place instead, as fopen(path, "wb") would, where any of these
// cannot be given together (takeOver() says Refused), and where the new file could not take the old
// one's name at all (mayRenameOver() says false): that is decided before anything is made.

// What writing to a file takes away, unless root writes.
inline constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

// Whether `file` has `mode` now, given by fchmod or had already: some file systems have no modes
// and refuse to change them, and the kernel drops a set-group-ID bit that the caller may not give.
bool hasMode(int file, mode_t mode);

// How a new file comes to have what the one that it replaces has: at once, with its owner and
// group only once it has been linked to its hidden name, or not at all, and then the save writes
// in place.
enum class Owner : uint8_t { Taken, TakenOnceLinked, Refused };

// Gives the new `file`, this process's own, what it takes over from `old`, the entry `name` in
// `folder`, but for the set-ID bits, which come after the data; steps 1 to 3 above. Whether the
// entry carries any attribute to take over is asked of its name first, where the kernel can tell
// without an open; only then are the attributes of that very entry read, through a descriptor that
// reads it, or where this process may not read it, through this thread's link in /proc to one
// that only holds it. Where
// another entry has taken its name by then, the new file takes no attributes, and the check of
// the name that follows finds that entry. An unnamed file (`linked`) may be taken back, to be given
// its owner and group once it is linked. Once the file is another's, only a process with the
// right to change the mode of any file (which root may lack, keeping that to give files away) may
// change its mode, or link it through /proc where the kernel guards hard links and the mode does
// not let this process read and write it; without that right, set-ID bits could not come back,
// so such a save writes in place. With it, they are tried at once, so that a save that could not
// give them back after the data writes in place too.
Owner takeOver(int file, int folder, const char* name, const struct stat& old, bool linked);

// Whether `file`, a new file that has taken over from `taken`, would have taken over alike from
// `found`, the entry `name` in `folder` that a walk has just found: of one owner, group and mode,
// where neither carries an access ACL or `user.*` attributes. False where that cannot be told. It
// asks as little as it can between that walk and the check of the name that follows it.
bool takesOverAlike(int file, const struct stat& taken, int folder, const char* name,
                    const struct stat& found);

// Whether a file that this process makes in `folder` may be renamed over `old` there. In a sticky
// folder only the owner of the folder or of the file that is replaced, or a process that may act
// for other owners, may rename over a file or remove one, so a new file given to another's name
// there could neither take the name nor be cleared away.
bool mayRenameOver(int folder, const struct stat& old);

}  // namespace nalvo
