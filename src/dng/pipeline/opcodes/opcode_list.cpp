// Reads and applies opcode lists.
#include "dng/pipeline/opcodes/opcode_list.h"

#include <utility>

#include "dng/pipeline/opcodes/bad_pixels.h"
#include "dng/pipeline/opcodes/gain_map.h"
#include "dng/pipeline/opcodes/line_opcodes.h"
#include "dng/pipeline/opcodes/map_opcodes.h"
#include "dng/pipeline/opcodes/vignette.h"
#include "dng/pipeline/opcodes/warp.h"

namespace nalvo::dng {
namespace {

// Turns a stored list, a count followed by opcodes, into objects and runs them on an image in
// their stored order. Reading works on a copy of the stream, so the caller's position and byte
// order stay as they were. Opcodes follow one another without an index, so each constructor has to
// stop exactly at the end of its parameters for the next id to be found. Appending gives an opcode
// the list's stage, which it needs before it is applied.
NalvoDngStream bigEndianCursor(const NalvoDngStream& stream, uint64_t offset) {
  NalvoDngStream cursor = stream;
  // The list is big-endian whatever the order of the stream it was copied from, so this must
  // precede the first read.
  cursor.setBigEndian();
  cursor.mPosition = offset;
  return cursor;
}

OpcodeId readId(NalvoDngStream& stream) { return static_cast<OpcodeId>(stream.get_NMUINT32()); }

}  // namespace

std::unique_ptr<NalvoDngOpcode> makeDngOpcode(OpcodeId id, NalvoDngStream& stream) {
  // There is no default label, so compilers can warn when an enumerator has no case.
  switch (id) {
    case OpcodeId::WarpRectilinear:
      return std::make_unique<NalvoDngOpcodeWarpRectilinear>(stream);
    case OpcodeId::WarpFisheye:
      return std::make_unique<NalvoDngOpcodeWarpFisheye>(stream);
    case OpcodeId::FixVignetteRadial:
      return std::make_unique<NalvoDngOpcodeFixVignetteRadial>(stream);
    case OpcodeId::FixBadPixelsConstant:
      return std::make_unique<NalvoDngOpcodeFixBadPixelsConstant>(stream);
    case OpcodeId::FixBadPixelList:
      return std::make_unique<NalvoDngOpcodeFixBadPixelList>(stream);
    case OpcodeId::TrimBounds:
      return std::make_unique<NalvoDngOpcodeTrimBounds>(stream);
    case OpcodeId::MapTable:
      return std::make_unique<NalvoDngOpcodeMapTable>(stream);
    case OpcodeId::MapPolynomial:
      return std::make_unique<NalvoDngOpcodeMapPolynomial>(stream);
    case OpcodeId::GainMap:
      return std::make_unique<NalvoDngOpcodeGainMap>(stream);
    case OpcodeId::DeltaPerRow:
      return std::make_unique<NalvoDngOpcodeDeltaPerRow>(stream);
    case OpcodeId::DeltaPerColumn:
      return std::make_unique<NalvoDngOpcodeDeltaPerColumn>(stream);
    case OpcodeId::ScalePerRow:
      return std::make_unique<NalvoDngOpcodeScalePerRow>(stream);
    case OpcodeId::ScalePerColumn:
      return std::make_unique<NalvoDngOpcodeScalePerColumn>(stream);
  }
  // Reached for ids without an enumerator; storing their bytes also moves the stream past them.
  return std::make_unique<NalvoDngOpcodeUnknown>(id, stream);
}

uint64_t NalvoDngOpcodeList::parse(const NalvoDngStream& stream, uint32_t byteCount,
                                   uint64_t offset) {
  // Parsing again replaces the earlier opcodes instead of adding to them.
  clear();
  NalvoDngStream cursor = bigEndianCursor(stream, offset);
  for (uint32_t left = cursor.get_NMUINT32(); left > 0; --left) {
    const OpcodeId id = readId(cursor);
    doAppend(makeDngOpcode(id, cursor));
  }
  // The count of opcodes and the byte count must agree. An empty list is just its count, so it
  // passes with a `byteCount` of 4.
  if (cursor.mPosition != offset + byteCount) throwBadFormat("Error parsing opcode list");
  return cursor.mPosition;
}

void NalvoDngOpcodeList::doAppend(std::unique_ptr<NalvoDngOpcode> opcode) {
  // Constructors leave the stage at None, yet placementOf and the polynomial's scaling depend on
  // it.
  opcode->setStage(stage_);
  opcodes_.push_back(std::move(opcode));
}

void NalvoDngOpcodeList::doApply(const StageContext& context, NalvoDngImage& image) {
  for (const auto& opcode : opcodes_) {
    // Cancelling takes effect between opcodes, so the image keeps the changes of those already
    // applied.
    if (context.isCancelled()) return;
    // Each opcode is checked just before its turn, so one that raises does so after the earlier
    // ones have changed the image.
    if (opcode->aboutToApply(context)) opcode->doApply(context, image);
  }
}

bool NalvoDngOpcodeList::haveWarpOpcode(const NalvoDngStream& stream, uint32_t /*byteCount*/,
                                        uint64_t offset) {
  NalvoDngStream cursor = bigEndianCursor(stream, offset);
  for (uint32_t left = cursor.get_NMUINT32(); left > 0; --left) {
    const OpcodeId id = readId(cursor);
    if (id == OpcodeId::WarpRectilinear || id == OpcodeId::WarpFisheye) return true;
    // Built and dropped at once, just to move the cursor to the next id. A malformed opcode ahead
    // of the first warp therefore raises here too, while whatever follows that warp is not read.
    makeDngOpcode(id, cursor);
  }
  return false;
}

}  // namespace nalvo::dng
