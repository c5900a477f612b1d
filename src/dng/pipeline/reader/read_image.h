// Reads the strips or tiles of a directory into an image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/export.h"
#include "dng/base/image.h"
#include "dng/base/stream.h"
#include "dng/container/ifd.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// The image has the directory's size and pixel type. After an exception or a cancel its samples are
// undefined.
void readImage(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image,
               const StageContext& context = {});

// The samples that one strip, tile or batch of rows holds. The area may pass the image's edges.
struct TileExtent {
  NalvoDngRect area;
  uint32_t firstPlane = 0;
  uint32_t planes = 1;
};

// Keeps its buffers from one tile to the next.
class NalvoDngReadImage {
 public:
  explicit NalvoDngReadImage(const StageContext& context = {}) : context_(context) {}

  void read(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image);
  // Decodes the next `byteCount` bytes of the stream.
  void readTile(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image,
                const TileExtent& tile, uint32_t byteCount);

  // False for a depth that cannot be read.
  bool readUncompressed(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image,
                        const TileExtent& tile);
  // False unless `jpeg` decodes and covers the part of `area` that lies inside the image.
  bool decodeLossyJPEG(NalvoDngImage& image, const NalvoDngRect& area,
                       std::span<const uint8_t> jpeg);
  // Undoes the directory's integer predictor in a buffer of interleaved planes.
  static void decodePredictor(const NalvoDngIFD& ifd, const NalvoDngPixelBuffer& buffer);

  NALVO_API static bool needsCompressedBuffer(const NalvoDngIFD& ifd);
  NALVO_API static void doByteSwapBuffer(const NalvoDngPixelBuffer& buffer);
  // Fills `count` bytes; false when a run would pass them.
  NALVO_API static bool DecodePackBits(NalvoDngStream& stream, uint8_t* destination,
                                       uint32_t count);

 private:
  void readInStoredOrder(const NalvoDngIFD& ifd, NalvoDngStream& stream, NalvoDngImage& image);
  void readDeflated(const NalvoDngIFD& ifd, std::span<const uint8_t> deflated, bool bigEndian,
                    NalvoDngImage& image, const TileExtent& tile);
  NalvoDngPixelBuffer sampleBuffer(const TileExtent& tile, PixelType type,
                                   PlanarConfiguration configuration);

  // False once the tiles have held far more pixels than the image has a use for.
  bool spendPixels(const NalvoDngRect& decoded);

  StageContext context_;
  uint64_t pixelsLeft_ = UINT64_MAX;
  std::vector<uint8_t> stored_;
  std::vector<uint8_t> inflated_;
  std::vector<uint8_t> samples_;
};

// Receives the rows of an image that is stored as `factor` fields, one after the other. Field f
// holds the rows f, f + factor, f + 2 * factor and so on.
class NalvoDngRowInterleavedImage : public NalvoDngImage {
 public:
  NalvoDngRowInterleavedImage(NalvoDngImage& target, uint32_t factor);

  // Copies each row to its true place in the target.
  void deliverRows() const;

 private:
  NalvoDngImage& target_;
  uint32_t factor_;
};

}  // namespace nalvo::dng
