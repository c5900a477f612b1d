// Naming what a descriptor holds, for calls that take nothing but a name.
#pragma once

namespace nalvo {

// The name in /proc of what one of this thread's descriptors holds: an open of it reaches that
// very file, whatever names the file has by now, or none. It is the calling thread's own table
// that is named, which a thread may hold apart from the process's (unshare(CLONE_FILES)), and which
// is still there after the process's first thread has ended.
class DescriptorLink {
 public:
  explicit DescriptorLink(int descriptor);

  const char* text() const { return text_; }

  // Whether the link names the file that `descriptor_` holds, by device and inode: false where
  // /proc is missing, or its entry leads to another file or to none.
  bool leadsToHeld() const;

 private:
  int descriptor_;
  char text_[sizeof "/proc/thread-self/fd/" + 10];
};

}  // namespace nalvo
