// The opcodes that a file gives for one stage.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dng/base/stream.h"
#include "dng/pipeline/opcodes/opcode.h"

namespace nalvo::dng {

// Reads an opcode of any id. The stream is big-endian and stands just after the id.
std::unique_ptr<NalvoDngOpcode> makeDngOpcode(OpcodeId id, NalvoDngStream& stream);

// Stored lists are read through a cursor of their own, because they are big-endian in every file.
class NalvoDngOpcodeList {
 public:
  explicit NalvoDngOpcodeList(Stage stage) : stage_(stage) {}

  // Replaces the opcodes, and returns the position after the stored list.
  uint64_t parse(const NalvoDngStream& stream, uint32_t byteCount, uint64_t offset);
  void doAppend(std::unique_ptr<NalvoDngOpcode> opcode);
  void clear() { opcodes_.clear(); }
  size_t size() const { return opcodes_.size(); }

  // Stops between two opcodes when the decode is cancelled.
  void doApply(const StageContext& context, NalvoDngImage& image);

  // Whether a stored list moves pixels, which a region has too few neighbours for.
  static bool haveWarpOpcode(const NalvoDngStream& stream, uint32_t byteCount, uint64_t offset);
  // Without a stored list there is nothing to scan.
  static bool haveWarpOpcode() { return false; }

 private:
  Stage stage_;
  std::vector<std::unique_ptr<NalvoDngOpcode>> opcodes_;
};

}  // namespace nalvo::dng
