// The header that all opcodes share, the ways to drive them, and the two that touch no sample.
#include "dng/pipeline/opcodes/opcode.h"

#include <utility>

#include "dng/pipeline/quadrants.h"

namespace nalvo::dng {
namespace {

// Reads the fields that precede an opcode's parameters, decides whether the opcode is to run, and
// drives the in-place and the filtering kinds over an image. A list first asks aboutToApply and
// then calls doApply, which prepares the opcode before any pixel is processed. The unknown opcode
// and the trim derive straight from the base class and bypass the area machinery.
constexpr uint32_t kLatestSupportedVersion = 0x01040000;

// The task holds references, so it must not outlive the doApply call that made it.
auto inplaceOpcodeTask(const NalvoDngInplaceOpcode& opcode, const StageContext& context,
                       NalvoDngImage& image) {
  return [&](const NalvoDngRect& quadrant) { opcode.processArea(context, image, quadrant); };
}

}  // namespace

NalvoDngRect readRect(NalvoDngStream& stream) {
  NalvoDngRect rect;
  // Edges are read as unsigned and cast, so 0xFFFFFFFF becomes -1.
  for (int32_t* edge : {&rect.top, &rect.left, &rect.bottom, &rect.right}) {
    *edge = static_cast<int32_t>(stream.get_NMUINT32());
  }
  return rect;
}

// Members are initialised in the order of their declaration, which has to match the order in the
// file: version, flags, length. Moving a declaration would mix the fields up.
NalvoDngOpcode::NalvoDngOpcode(OpcodeId id, NalvoDngStream& stream)
    : id_(id),
      minimumVersion_(stream.get_NMUINT32()),
      flags_(stream.get_NMUINT32()),
      declaredBytes_(stream.get_NMUINT32()) {}

void NalvoDngOpcode::requireParameterBytes(const NalvoDngStream& stream, uint64_t expected,
                                           uint32_t bytesRead, const char* detail) const {
  // `expected` counts the bytes already read, so it must not be below `bytesRead`, or the unsigned
  // difference would wrap.
  if (declaredBytes_ != expected || !stream.contains(stream.mPosition, expected - bytesRead)) {
    throwBadFormat(detail);
  }
}

bool NalvoDngOpcode::aboutToApply(const StageContext& context) const {
  // An optional opcode that is too new is passed over before its validity is looked at.
  if (minimumVersion_ > kLatestSupportedVersion) {
    if ((flags_ & kOptional) != 0) return false;
    throwBadFormat("NalvoDngOpcode::aboutToApply 1");
  }
  // Validity comes before isNOP, so an invalid opcode raises even if it would change nothing.
  if (!isValidForNegative(context)) throwBadFormat("NalvoDngOpcode::aboutToApply 2");
  return !isNOP();
}

void NalvoDngInplaceOpcode::doApply(const StageContext& context, NalvoDngImage& image) {
  doPrepare(context, image);
  runOnQuadrants(image.bounds(), inplaceOpcodeTask(*this, context, image));
}

void NalvoDngFilterOpcode::doApply(const StageContext& context, NalvoDngImage& image) {
  doPrepare(context, image);
  // Matches the source in bounds, planes, type and pool, so the swap leaves the caller's image
  // with the same shape. The old pixels go away with this local.
  NalvoDngImage filtered(image.bounds(), image.planes(), image.pixelType(), image.pool());
  processArea(context, image, filtered);
  image.swapDngImage(filtered);
}

NalvoDngPoint NalvoDngFilterOpcode::getSrcTileSize(NalvoDngPoint destinationTileSize,
                                                   const NalvoDngRect& bounds) const {
  // Only the size of the answer matters, so the tile is placed at the origin.
  const NalvoDngRect area =
      getSrcArea({0, 0, destinationTileSize.v, destinationTileSize.h}, bounds);
  return {static_cast<int32_t>(area.height()), static_cast<int32_t>(area.width())};
}

// Takes exactly the declared bytes, which leaves the stream at the next opcode's id.
NalvoDngOpcodeUnknown::NalvoDngOpcodeUnknown(OpcodeId id, NalvoDngStream& stream)
    : NalvoDngOpcode(id, stream), parameters_(stream.getBlock(declaredBytes())) {}

NalvoDngOpcodeUnknown::NalvoDngOpcodeUnknown(OpcodeId id, std::vector<uint8_t> parameters)
    : NalvoDngOpcode(id), parameters_(std::move(parameters)) {}

NalvoDngOpcodeTrimBounds::NalvoDngOpcodeTrimBounds(NalvoDngStream& stream)
    : NalvoDngOpcode(OpcodeId::TrimBounds, stream) {
  requireParameterBytes(stream, 4 * sizeof(int32_t), 0,
                        "NalvoDngOpcodeTrimBounds::NalvoDngOpcodeTrimBounds 1");
  kept_ = readRect(stream);
  if (kept_.isEmpty()) throwBadFormat("NalvoDngOpcodeTrimBounds::NalvoDngOpcodeTrimBounds 2");
}

void NalvoDngOpcodeTrimBounds::doApply(const StageContext& context, NalvoDngImage& image) {
  const NalvoDngRect whole = placementOf(context, image).whole;
  // Keeping the whole picture succeeds even when the image is just a region of it, because this
  // test comes before the one that refuses regions.
  if (kept_ == whole) return;
  // A region was cut out before the trim moved the picture, so it would show the wrong part.
  if (kept_.isEmpty() || !whole.contains(kept_) || whole != image.bounds()) {
    throwBadFormat("NalvoDngOpcodeTrimBounds::doApply");
  }
  image.doTrim(kept_);
}

}  // namespace nalvo::dng
