// Bytes, temporary files, other programs and the corpus of foreign images.
#include "support/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace nalvo::test {

namespace fs = std::filesystem;

Bytes readFile(const std::string& path) {
  // The buffer takes the file's size first, so read() asks for exactly that many bytes and fails
  // when it gets fewer. An empty file asks for none and gives an empty vector; for a missing one
  // file_size() throws before the check below.
  Bytes bytes(fs::file_size(path));
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
  if (!file) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void writeFile(const std::string& path, ByteSpan bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  // A write may sit in the stream's buffer, so an error such as a full disk can show only here;
  // the destructor would flush as well but could not report it. A failed open also ends in this
  // throw.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

TempFile::TempFile(ByteSpan contents) : path_(fs::temp_directory_path() / "nalvo-XXXXXX") {
  // mkstemp() replaces the six X in path_ itself and creates the file, so the name is taken before
  // writeFile() opens it again by that name. Only the name is kept, hence the close().
  close(mkstemp(path_.data()));
  writeFile(path_, contents);
}

TempFile::~TempFile() { unlink(path_.c_str()); }

TempFolder::TempFolder() : TempFolder(fs::temp_directory_path()) {}

TempFolder::TempFolder(const std::string& parent) : path_(fs::path(parent) / "nalvo-XXXXXX") {
  // mkdtemp() also fills in the X within path_. A throw here means that no destructor runs, so
  // there is nothing to remove.
  if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("cannot make " + path_);
}

std::string folderOn(const FileSystemKind& kind) {
  // The first match wins, so the folder of temporary files goes before the others. Making an entry
  // in a folder takes both write and search permission, which is why access() asks for the two
  // together.
  for (const fs::path& place :
       {fs::temp_directory_path(), fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
    struct statfs system {};
    if (statfs(place.c_str(), &system) == 0 && system.f_type == kind.type &&
        access(place.c_str(), W_OK | X_OK) == 0) {
      return place;
    }
  }
  return "";
}

AppendOnlyFolder::AppendOnlyFolder(const std::string& folder)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  int flags = 0;
  // On an early return set_ stays false, while the descriptor, if there is one, is left for the
  // destructor to close.
  if (folder_ < 0 || ioctl(folder_, FS_IOC_GETFLAGS, &flags) != 0) return;
  // The flag is added to those just read, since SETFLAGS replaces the whole set and would
  // otherwise drop the folder's other attributes.
  flags |= FS_APPEND_FL;
  set_ = ioctl(folder_, FS_IOC_SETFLAGS, &flags) == 0;
}

// This must run before the folder's contents are removed, so declare the object after the
// TempFolder that it works on: locals end in reverse order.
AppendOnlyFolder::~AppendOnlyFolder() {
  int flags = 0;
  if (folder_ >= 0 && ioctl(folder_, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_APPEND_FL;
    ioctl(folder_, FS_IOC_SETFLAGS, &flags);
  }
  if (folder_ >= 0) close(folder_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Removing entries takes write and search permission on their folder, which a test may have
  // taken away. Errors go to `ignored` because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::names() const { return namesIn(path_); }

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  // A directory iterator gives entries in no fixed order, so only the sort makes lists comparable.
  std::ranges::sort(names);
  return names;
}

Bytes runTool(const std::string& command, ByteSpan input) {
  const TempFile in(input), out, errors;
  // The parentheses make the redirections hold for a whole command list: without them, in "a || b"
  // they would apply to b alone. Input and both outputs are files, so no pipe can fill up and
  // block the tool.
  const std::string line =
      "(" + command + ") <'" + in.path() + "' >'" + out.path() + "' 2>'" + errors.path() + "'";
  if (std::system(line.c_str()) == 0) return out.read();
  const Bytes message = errors.read();
  throw std::runtime_error(command + " failed: " + std::string(message.begin(), message.end()));
}

std::string runToolForText(const std::string& command, ByteSpan input) {
  const Bytes output = runTool(command, input);
  return {output.begin(), output.end()};
}

bool haveCorpus() { return fs::is_directory(NALVO_CORPUS); }

std::string corpusPath(const std::string& relative) { return fs::path(NALVO_CORPUS) / relative; }

std::vector<std::string> corpusFiles(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> paths;
  if (!haveCorpus()) return paths;
  // Only the folder itself is listed, not those below it. An empty suffix matches every entry, and
  // a folder that is absent from an existing corpus throws.
  for (const auto& entry : fs::directory_iterator(corpusPath(folder))) {
    if (entry.path().string().ends_with(suffix)) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<int> openDescriptors() {
  std::vector<int> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // The names are descriptor numbers. As integers they sort 9 before 10, which as text they
    // would not.
    open.push_back(std::stoi(entry.path().filename()));
  }
  // The listing's own descriptor, closed by now.
  std::erase_if(open, [](int descriptor) { return fcntl(descriptor, F_GETFD) == -1; });
  std::ranges::sort(open);
  return open;
}

// For a descriptor that is closed the link cannot be read, and the text simply ends after the
// arrow instead of throwing.
std::string describeDescriptor(int descriptor) {
  std::error_code gone;
  return std::to_string(descriptor) + " -> " +
         fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), gone).string();
}

std::string fileName(const std::string& path) { return fs::path(path).filename(); }

}  // namespace nalvo::test
