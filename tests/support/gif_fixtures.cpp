// GIF files, written by giflib.
#include "support/gif_fixtures.h"

#include <gif_lib.h>

#include <memory>
#include <stdexcept>

#include "core/memory.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using MapPtr = std::unique_ptr<ColorMapObject, DeleteWith<GifFreeMapObject>>;

// Three bytes make one color, so 768 bytes give a table of 256. giflib makes tables only for
// powers of two. An empty palette gives a null map, which giflib takes as no table.
MapPtr mapOf(const Bytes& palette) {
  const auto* colors = reinterpret_cast<const GifColorType*>(palette.data());
  return MapPtr(palette.empty() ? nullptr : GifMakeMapObject(palette.size() / 3, colors));
}

// giflib calls this for each piece of output. UserData is the vector that makeGif() handed to
// EGifOpen(), and a result other than `count` would count as a write error.
int append(GifFileType* gif, const GifByteType* bytes, int count) {
  auto& file = *static_cast<Bytes*>(gif->UserData);
  file.insert(file.end(), bytes, bytes + count);
  return count;
}

void require(int result) {
  if (result != GIF_OK) throw std::runtime_error("giflib cannot write this file");
}

void writeFrame(GifFileType* gif, const GifFrame& frame) {
  if (frame.transparentIndex >= 0 || frame.disposal != 0 || frame.delay != 0) {
    // An index of -1 is giflib's own value for no transparent color, so a frame with just a delay
    // or a disposal gets a block without transparency.
    const GraphicsControlBlock control{frame.disposal, false, frame.delay, frame.transparentIndex};
    GifByteType bytes[4];
    require(
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, EGifGCBToExtension(&control, bytes), bytes));
  }
  // giflib would leak its copy of the previous frame's table.
  GifFreeMapObject(std::exchange(gif->Image.ColorMap, nullptr));
  require(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                           mapOf(frame.palette).get()));

  using Passes = std::vector<std::pair<int, int>>;
  Bytes indices = indicesOf(frame);
  // Indices are stored from the top, but an interlaced file holds the rows in four passes. For a
  // height of 10 they are 0 8, then 4, then 2 6, then 1 3 5 7 9.
  for (auto [y, step] :
       frame.interlaced ? Passes{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : Passes{{0, 1}}) {
    for (; y < frame.height; y += step) {
      require(EGifPutLine(gif, &indices[y * frame.width], frame.width));
    }
  }
}

}  // namespace

Bytes gifPalette() { return randomBytes(256 * 3, 11); }

Bytes indicesOf(const GifFrame& frame) {
  // Given indices must hold width * height bytes, since writeFrame() reads that many from them.
  return frame.indices.empty() ? randomBytes(frame.width * frame.height) : frame.indices;
}

Bytes makeGif(int width, int height, const std::vector<GifFrame>& frames, int backgroundIndex,
              const Bytes& palette) {
  Bytes file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, append, &error);
  // True selects GIF89a, the version that has control blocks. It must be set before the screen
  // descriptor, because the signature is written with that.
  EGifSetGifVersion(gif, true);
  require(EGifPutScreenDesc(gif, width, height, 8, backgroundIndex, mapOf(palette).get()));
  for (const GifFrame& frame : frames) writeFrame(gif, frame);
  // Closing writes the trailer and frees `gif`, so `file` is complete only after this call.
  require(EGifCloseFile(gif, &error));
  return file;
}

}  // namespace nalvo::test
