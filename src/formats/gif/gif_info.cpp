// Opening a GIF and sizing its output.
#include "formats/gif/gif_info.h"

#include <algorithm>

#include "formats/gif/container.h"

using namespace nalvo;
using namespace nalvo::formats;

namespace nalvo::formats::gif {

// Builds, sizes and frees the record of an open GIF. A GifPtr owns the record on the way, so a
// step that fails also destroys it. open() allocates the record and reads the header,
// DRUVI_InitializeGIF fits the screen to the target and places it in the caller's buffer, and
// openAtFirstImage() goes on to the first image. Sizing comes before placement and before
// makeCanvas(), because both read the output size and sizing drops the canvas.
void destroy(GIFInfo* gif) {
  DRUVI_DelGIFDecoderInfo(gif);
  delete gif;
}

GifPtr open(IOHandle& io, ColorType type) {
  GifPtr gif(tryMake<GIFInfo>().release());
  if (!DRUVI_CreateGIFDecoderInfo(gif.get())) return nullptr;
  gif->window.io = &io;
  gif->colorType = type;
  return DRUVI_ParseGIFHeader(&gif->window, gif.get()) ? std::move(gif) : nullptr;
}

GifPtr openAtFirstImage(DecInfo& job, Size target, bool animated, void* out) {
  GifPtr gif(DRUVI_InitializeGIF(&job, target.width, target.height, animated, out));
  return gif && DRUVI_SeekImageData(&gif->window, gif.get()) ? std::move(gif) : nullptr;
}

bool setOutputSize(GIFInfo& gif, DecInfo& job, Size size) {
  // The job changes only once the record has taken the size, so a failure leaves both as they
  // were.
  if (!DRUVI_InitializeGIF_SKIA(&gif, size.width, size.height)) return false;
  job.outputWidth = size.width;
  job.outputHeight = size.height;
  return true;
}

bool makeCanvas(GIFInfo& gif, uint32_t pixel) {
  Buffer<uint32_t>& canvas = gif.animation.canvas;
  if (!canvas.allocate(gif.output.size.area())) return false;
  std::fill(canvas.begin(), canvas.end(), pixel);
  return true;
}

}  // namespace nalvo::formats::gif

GIFInfo* DRUVI_InitializeGIF(DecInfo* job, uint32_t outWidth, uint32_t outHeight, uint32_t animated,
                             void* out) {
  if (!job || !job->io || !out) return nullptr;
  gif::GifPtr gif = gif::open(*job->io, colorTypeOf(*job));
  const Size target{outWidth, outHeight};
  if (!gif || !gif::setOutputSize(*gif, *job, fitSize(gif->screen, target, fitOf(*job)))) {
    return nullptr;
  }

  const Placement placement = placeCentered(out, gif::bufferSize(*gif, *job, target),
                                            gif->output.size, packedPixelSize(gif->colorType));
  gif->output.firstPixel = placement.firstPixel;
  // Replaces the packed stride that setOutputSize() left.
  gif->output.stride = placement.rowStep;
  gif->animation.active = animated != 0;
  if (animated && !gif::makeCanvas(*gif, gif::kUnset)) return nullptr;
  return gif.release();
}

int DRUVI_InitializeGIF_SKIA(GIFInfo* gif, uint32_t width, uint32_t height) {
  const Size size{width, height};
  Buffer<uint32_t> columns;
  Buffer<uint32_t> frameRow;
  if (!gif || size.empty() || !columns.allocate(width) || !frameRow.allocateZeroed(width)) return 0;
  // outputSpan() inverts nearestSource(), so the two must change together.
  for (uint32_t x = 0; x < width; ++x) columns[x] = nearestSource(x, gif->screen.width, width);

  // This also clears firstPixel and rowsWritten, so a placement has to be set afterwards.
  gif->output = {.size = size,
                 .oneToOne = size == gif->screen,
                 .stride = size_t{width} * packedPixelSize(gif->colorType),
                 .screenColumns = std::move(columns)};
  gif->animation.frameRow = std::move(frameRow);
  gif->animation.canvas.reset();
  return 1;
}

int DRUVI_CreateGIFDecoderInfo(GIFInfo* gif) {
  if (!gif) return 0;
  gif->strings = tryMake<gif::StringTable>();
  return gif->strings != nullptr;
}

void DRUVI_DelGIFDecoderInfo(GIFInfo* gif) {
  if (!gif) return;
  gif->strings.reset();
  gif->line.reset();
  gif->output = {};
  gif->animation = {};
  // DRUVI_DecodeGIFImage refuses any cursor but BeforeImageData, so it returns before it would
  // touch the released string table.
  gif->cursor = gif::Cursor::AtEnd;
}
