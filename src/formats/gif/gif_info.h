// The state of an open GIF, and its making, sizing and release.
#pragma once

#include <cstdint>
#include <memory>

#include "core/export.h"
#include "core/memory.h"
#include "formats/common/geometry.h"
#include "formats/gif/color_map.h"
#include "formats/gif/row_order.h"
#include "formats/gif/string_table.h"
#include "formats/gif/window.h"

namespace nalvo::formats::gif {

constexpr int32_t kNoTransparency = -1;

// A canvas pixel that no frame has painted. No colour is all ones; see the colour maps.
constexpr uint32_t kUnset = 0xFFFFFFFF;
// What a frame without transparency leaves behind when it is disposed of.
constexpr uint32_t kClearWhite = 0x00FFFFFF;

// Other values leave the frame in place.
enum class Disposal : uint32_t { None = 0, ToBackground = 2, ToPrevious = 3 };

// From the graphic control extension before an image.
struct Control {
  Disposal disposal = Disposal::None;
  int32_t transparentIndex = kNoTransparency;
  uint32_t delay = 0;  // milliseconds

  bool hasTransparency() const { return transparentIndex != kNoTransparency; }
};

// From an image descriptor. The frame may reach past the screen.
struct Frame {
  uint32_t left = 0;
  uint32_t top = 0;
  Size size;
  bool interlaced = false;
  bool hasLocalMap = false;
  uint32_t minimumCodeSize = 0;
};

// Where in the file the window stands.
enum class Cursor { BetweenBlocks, BeforeImageData, InsideImageData, AtEnd };

struct Output {
  Size size;
  bool oneToOne = false;
  size_t stride = 0;               // in bytes
  uint8_t* firstPixel = nullptr;   // of a still picture: where the screen's top left goes
  Buffer<uint32_t> screenColumns;  // the one that each output column shows
  uint32_t rowsWritten = 0;        // of the output, by the frame being decoded
};

// Everything here has the output's size.
struct Animation {
  bool active = false;
  Buffer<uint32_t> canvas;    // what the frames so far have left; empty until it is needed
  Buffer<uint32_t> frameRow;  // the row being composed
  uint32_t outputRow = 0;     // where that row goes
};

}  // namespace nalvo::formats::gif

struct GIFInfo {
  GIFDecoderInfo window;
  nalvo::formats::gif::Cursor cursor{};
  nalvo::ColorType colorType{};

  nalvo::Size screen;
  uint8_t backgroundIndex = 0;
  nalvo::formats::gif::ColorMap globalMap;

  nalvo::formats::gif::Control control;
  nalvo::formats::gif::Frame frame;
  nalvo::formats::gif::ColorMap localMap;

  std::unique_ptr<nalvo::formats::gif::StringTable> strings;
  nalvo::Buffer<uint8_t> line;  // a row of indices, and room for a string after it
  nalvo::formats::gif::RowOrder rows;

  nalvo::formats::gif::Output output;
  nalvo::formats::gif::Animation animation;

  nalvo::formats::gif::ColorMap& activeMap() { return frame.hasLocalMap ? localMap : globalMap; }
  uint32_t screenRow() const { return frame.top + rows.row(); }
};

// Reads the header and plans the output into `out`. Null on failure. To release the record, put it
// into the job's format slot and call NALVODRUVI_DeleteGIFInfo.
NALVO_EXPORT GIFInfo* DRUVI_InitializeGIF(DecInfo* job, uint32_t outWidth, uint32_t outHeight,
                                          uint32_t animated, void* out);

// Gives the record a packed output of this size, and no canvas yet. Returns 1, or 0 with the record
// unchanged for a zero side or when memory runs out.
NALVO_EXPORT int DRUVI_InitializeGIF_SKIA(GIFInfo* gif, uint32_t width, uint32_t height);

// Allocates what a record needs whatever its file. Returns 1 or 0.
NALVO_EXPORT int DRUVI_CreateGIFDecoderInfo(GIFInfo* gif);
// Releases all that the record owns, but not the record.
NALVO_EXPORT void DRUVI_DelGIFDecoderInfo(GIFInfo* gif);

namespace nalvo::formats::gif {

void destroy(GIFInfo* gif);
using GifPtr = std::unique_ptr<GIFInfo, DeleteWith<destroy>>;

// A record that has read the header of `io`, or null.
GifPtr open(IOHandle& io, ColorType type);

// As DRUVI_InitializeGIF, and then walks to the first image.
GifPtr openAtFirstImage(DecInfo& job, Size target, bool animated, void* out);

// The GIF that stays open in a job between calls, or null.
inline GIFInfo* storedIn(const DecInfo* job) {
  return job ? static_cast<GIFInfo*>(job->format.decoder) : nullptr;
}

// Sets the output size of the record and of its job. False as for DRUVI_InitializeGIF_SKIA.
bool setOutputSize(GIFInfo& gif, DecInfo& job, Size size);

// The pixels of a caller's buffer that a still picture and its background cover.
inline Size bufferSize(const GIFInfo& gif, const DecInfo& job, Size target) {
  return fitOf(job) == Fit::Packed ? gif.output.size : target;
}

// Fills a new canvas with `pixel`. False when out of memory.
bool makeCanvas(GIFInfo& gif, uint32_t pixel);

}  // namespace nalvo::formats::gif
