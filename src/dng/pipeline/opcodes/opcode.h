// Opcodes are corrections that a file asks for between the stages. These are their three kinds.
#pragma once

#include <cstdint>
#include <vector>

#include "dng/base/image.h"
#include "dng/base/stream.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// Holds whatever a file says, named here or not.
enum class OpcodeId : uint32_t {
  WarpRectilinear = 1,
  WarpFisheye = 2,
  FixVignetteRadial = 3,
  FixBadPixelsConstant = 4,
  FixBadPixelList = 5,
  TrimBounds = 6,
  MapTable = 7,
  MapPolynomial = 8,
  GainMap = 9,
  DeltaPerRow = 10,
  DeltaPerColumn = 11,
  ScalePerRow = 12,
  ScalePerColumn = 13,
};

// Every opcode has a constructor that reads it from a big-endian stream, which stands just after
// the opcode's id.
class NalvoDngOpcode {
 public:
  // A reader that does not support the opcode's version may pass over it.
  static constexpr uint32_t kOptional = 1;

  NalvoDngOpcode(const NalvoDngOpcode&) = delete;
  NalvoDngOpcode& operator=(const NalvoDngOpcode&) = delete;
  virtual ~NalvoDngOpcode() = default;

  OpcodeId id() const { return id_; }
  Stage stage() const { return stage_; }
  void setStage(Stage stage) { stage_ = stage; }

  virtual bool isNOP() const { return false; }
  virtual bool isValidForNegative(const StageContext& /*context*/) const { return true; }
  // Whether to apply the opcode. Raises for one that can neither be applied nor passed over.
  bool aboutToApply(const StageContext& context) const;
  virtual void doApply(const StageContext& context, NalvoDngImage& image) = 0;

 protected:
  explicit NalvoDngOpcode(OpcodeId id, uint32_t flags = 0) : id_(id), flags_(flags) {}
  // Leaves the stream at the parameters.
  NalvoDngOpcode(OpcodeId id, NalvoDngStream& stream);

  // Raises with `detail` unless the parameters were declared to be that long and the stream, now
  // `bytesRead` into them, has the rest.
  void requireParameterBytes(const NalvoDngStream& stream, uint64_t expected, uint32_t bytesRead,
                             const char* detail) const;
  uint32_t declaredBytes() const { return declaredBytes_; }

  Placement placementOf(const StageContext& context, const NalvoDngImage& image) const {
    return context.placementOf(stage_, image.bounds());
  }

 private:
  static constexpr uint32_t kFirstVersionWithOpcodes = 0x01030000;

  OpcodeId id_;
  uint32_t minimumVersion_ = kFirstVersionWithOpcodes;
  uint32_t flags_;
  uint32_t declaredBytes_ = 0;
  Stage stage_ = Stage::None;
};

// What the two kinds below tell a caller that wants to work in tiles. Their own doApply works on
// whole images, in the images' pixel types.
class TileableOpcode : public NalvoDngOpcode {
 public:
  // The type that the opcode computes in. Raises for an image type that it cannot take.
  virtual PixelType getBufferPixelType(PixelType imageType) const { return imageType; }
  virtual NalvoDngRect getModifiedBounds(const NalvoDngRect& bounds) const { return bounds; }
  // Runs once before any area is processed.
  virtual void doPrepare(const StageContext& /*context*/, const NalvoDngImage& /*image*/) {}

 protected:
  using NalvoDngOpcode::NalvoDngOpcode;
};

// Each sample's result depends on that sample alone, so the quadrants can run at once.
class NalvoDngInplaceOpcode : public TileableOpcode {
 public:
  void doApply(const StageContext& context, NalvoDngImage& image) override;
  virtual void processArea(const StageContext& context, NalvoDngImage& image,
                           const NalvoDngRect& area) const = 0;

 protected:
  using TileableOpcode::TileableOpcode;
};

// Reads neighbours, so it writes a second image, which then takes the place of the first.
class NalvoDngFilterOpcode : public TileableOpcode {
 public:
  void doApply(const StageContext& context, NalvoDngImage& image) override;
  // Fills the destination. The source is dropped afterwards, so it may serve as scratch.
  virtual void processArea(const StageContext& context, NalvoDngImage& source,
                           NalvoDngImage& destination) const = 0;

  virtual NalvoDngPoint getSrcRepeat() const { return {1, 1}; }
  virtual NalvoDngRect getSrcArea(const NalvoDngRect& destinationArea,
                                  const NalvoDngRect& /*bounds*/) const {
    return destinationArea;
  }
  virtual NalvoDngPoint getSrcTileSize(NalvoDngPoint destinationTileSize,
                                       const NalvoDngRect& bounds) const;

 protected:
  using TileableOpcode::TileableOpcode;
};

// An opcode of a later version of the format. It is kept, and changes nothing.
class NalvoDngOpcodeUnknown final : public NalvoDngOpcode {
 public:
  NalvoDngOpcodeUnknown(OpcodeId id, NalvoDngStream& stream);
  NalvoDngOpcodeUnknown(OpcodeId id, std::vector<uint8_t> parameters);

  void doApply(const StageContext& /*context*/, NalvoDngImage& /*image*/) override {}
  const std::vector<uint8_t>& parameters() const { return parameters_; }

 private:
  std::vector<uint8_t> parameters_;
};

class NalvoDngOpcodeTrimBounds final : public NalvoDngOpcode {
 public:
  explicit NalvoDngOpcodeTrimBounds(NalvoDngStream& stream);
  explicit NalvoDngOpcodeTrimBounds(const NalvoDngRect& kept)
      : NalvoDngOpcode(OpcodeId::TrimBounds), kept_(kept) {}

  void doApply(const StageContext& context, NalvoDngImage& image) override;

 private:
  NalvoDngRect kept_;
};

// Top, left, bottom and right, as opcodes store them.
NalvoDngRect readRect(NalvoDngStream& stream);

}  // namespace nalvo::dng
