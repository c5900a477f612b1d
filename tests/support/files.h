// Bytes, temporary files, other programs and the corpus of foreign images.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nalvo::test {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// These throw when the file cannot be read or written.
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, ByteSpan bytes);

// A file that is removed when the object ends.
class TempFile {
 public:
  explicit TempFile(ByteSpan contents = {});
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  Bytes read() const { return readFile(path_); }

 private:
  std::string path_;
};

// A folder that is removed, with all that it holds, when the object ends.
class TempFolder {
 public:
  TempFolder();
  // One made in `parent`, such as a folder of another file system.
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

  // The sorted names of what it holds.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// A kind of file system, as statfs calls it, and those that saves are tried on.
struct FileSystemKind {
  const char* name;
  long type;
};
inline constexpr FileSystemKind kSavingFileSystems[] = {{"ext4", 0xEF53}, {"tmpfs", 0x01021994}};

// A folder of a file system of `kind` that a TempFolder can be made in: that of temporary files
// or another of the usual places, or "" where there is none.
std::string folderOn(const FileSystemKind& kind);

// Gives `folder` the append-only attribute while it lives, under which names can be made in it but
// none renamed over another or removed, and takes it away again at the end, whatever happened, so
// that the folder can be removed. isSet() is false where the file system or this process does not
// allow it.
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const std::string& folder);
  ~AppendOnlyFolder();
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;

  bool isSet() const { return set_; }

 private:
  int folder_;
  bool set_ = false;
};

// The sorted names of what `folder` holds.
std::vector<std::string> namesIn(const std::string& folder);

// The descriptors that this process holds open, in order.
std::vector<int> openDescriptors();

// A descriptor and what it holds, for a message.
std::string describeDescriptor(int descriptor);

// Runs a shell command on `input` and returns what it prints. Throws unless it exits with 0.
Bytes runTool(const std::string& command, ByteSpan input = {});
std::string runToolForText(const std::string& command, ByteSpan input = {});

bool haveCorpus();
std::string corpusPath(const std::string& relative);

// The sorted paths in one folder of the corpus that end in `suffix`; none without a corpus.
std::vector<std::string> corpusFiles(const std::string& folder, const std::string& suffix = "");

// The last element of a path.
std::string fileName(const std::string& path);

}  // namespace nalvo::test

#define SKIP_WITHOUT_CORPUS() \
  if (!::nalvo::test::haveCorpus()) GTEST_SKIP() << "the image corpus is not beside the project"
