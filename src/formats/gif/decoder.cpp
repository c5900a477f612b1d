// The two GIF entry points: a still picture, and the next frame of an animation.
#include <utility>

#include "formats/common/pixel_store.h"
#include "formats/gif/animation.h"
#include "formats/gif/container.h"
#include "formats/gif/lzw.h"
#include "formats/gif/rows.h"
#include "nalvo/gif.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::gif;

namespace {

// Takes the stored record out of the job, to be decoded packed at the start of `out`.
GifPtr takeStored(DecInfo& job, Size target, void* out) {
  GifPtr gif(static_cast<GIFInfo*>(std::exchange(job.format.decoder, nullptr)));
  if (!gif->output.size.fitsIn(target)) return nullptr;
  gif->output.firstPixel = static_cast<uint8_t*>(out);
  gif->output.stride = size_t{gif->output.size.width} * packedPixelSize(gif->colorType);
  gif->animation.active = false;
  return gif;
}

bool hasFrame(const GIFInfo& gif) {
  return gif.cursor == Cursor::BeforeImageData && !gif.frame.size.empty();
}

bool decodeFrame(GIFInfo& gif, Size target, uint8_t* out) {
  if (!hasFrame(gif) || !isRgbaOrBgra(gif.colorType) || !gif.output.size.fitsIn(target)) {
    return false;
  }
  if (!gif.animation.canvas &&
      !makeCanvas(gif, gif.control.hasTransparency() ? kUnset : kClearWhite)) {
    return false;
  }
  gif.animation.active = true;
  showCanvas(gif, out);
  return DRUVI_DecodeGIFImage(gif.window.io, &gif, out);
}

}  // namespace

int NALVODRUVI_DecodeGIF(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight) {
  if (!job || !out) return 0;
  const Size target{outWidth, outHeight};
  const GifPtr gif =
      storedIn(job) ? takeStored(*job, target, out) : openAtFirstImage(*job, target, false, out);
  if (!gif) return 0;
  job->format.gifTransparent = gif->control.hasTransparency();
  const bool hasWriter = isCommonRgb(gif->colorType) || gif->colorType == ColorType::Indexed;
  if (!hasFrame(*gif) || !hasWriter) return 0;

  fillBackground(*gif, static_cast<uint8_t*>(out), bufferSize(*gif, *job, target).area());
  return DRUVI_DecodeGIFImage(gif->window.io, gif.get(), gif->output.firstPixel);
}

int NALVODRUVI_DecodeAGIF(DecInfo* job, void* out, uint32_t outWidth, uint32_t outHeight) {
  if (!job || !out) return NALVO_GIF_FAILED;
  const Size target{outWidth, outHeight};
  // A record that this call opens is stored only if another frame follows.
  GifPtr opened = storedIn(job) ? nullptr : openAtFirstImage(*job, target, true, out);
  GIFInfo* gif = opened ? opened.get() : storedIn(job);

  job->format.gifDelay = 0;
  if (!gif || !decodeFrame(*gif, target, static_cast<uint8_t*>(out))) return NALVO_GIF_FAILED;
  if (!DRUVI_SeekImageData(&gif->window, gif)) return NALVO_GIF_LAST_FRAME;
  if (opened) job->format.decoder = opened.release();
  job->format.gifDelay = gif->control.delay;
  return NALVO_GIF_MORE_FRAMES;
}

int NALVODRUVI_DecodeAGIFIter(DecInfo*, void*, uint32_t, uint32_t) { return 0; }
int NALVODRUVI_AborAGIF(DecInfo*) { return 0; }
int NALVODRUVI_AbortGIFIter(DecInfo*) { return 0; }
