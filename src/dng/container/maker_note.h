// The directories inside camera makers' notes. No model keeps their entries; they are walked so
// that a note that points outside the file is found out.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dng/base/stream.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

struct MakerNoteDirectory {
  ParentCode parent = ParentCode::Canon;
  uint64_t offset = 0;
  // The bytes that the directory may take.
  uint64_t size = 0;
  // What its offsets are counted from, and where its values must lie.
  uint64_t base = 0;
  uint64_t minOffset = 0;
  uint64_t maxOffset = 0;
};

// Notes nest and chain by offsets of their own, so a walk visits no directory twice and only goes
// so deep and so far. It ends quietly there.
class MakerNoteWalk {
 public:
  // The offset of the next directory (0 for none), or nothing when this one is not well formed.
  std::optional<uint32_t> parseMakerNoteIFD(NalvoDngStream stream,
                                            const MakerNoteDirectory& directory);

  const std::vector<uint64_t>& visitedOffsets() const { return visited_; }

 private:
  std::vector<uint64_t> visited_;
  uint32_t depth_ = 0;
};

// Recognises the note by its first bytes or by the camera's make, and ignores it when neither is
// known. Returns the offsets of the directories that it visited.
std::vector<uint64_t> parseMakerNote(NalvoDngStream stream, const FieldLocation& note,
                                     uint64_t base, std::string_view make);

}  // namespace nalvo::dng
