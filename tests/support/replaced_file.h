// A file that another picture replaces while the library reads it, as another program's save would.
#pragma once

#include <string>

#include "support/files.h"

namespace nalvo::test {

// While it lives, a new file holding `replacement` is renamed over `path` just after each open of
// that name for reading, so that whatever an open after the first meets is never the file that the
// first found. Opens of other names pass untouched.
class ReplacedAfterFirstOpen {
 public:
  ReplacedAfterFirstOpen(const std::string& path, ByteSpan replacement);
  ~ReplacedAfterFirstOpen();
  ReplacedAfterFirstOpen(const ReplacedAfterFirstOpen&) = delete;
  ReplacedAfterFirstOpen& operator=(const ReplacedAfterFirstOpen&) = delete;

  // How many times the library opened `path` for reading meanwhile.
  int opens() const;
};

// Renames a file holding `bytes` over `path`, whole, as an atomic save does.
void replaceByRename(const std::string& path, ByteSpan bytes);

}  // namespace nalvo::test
