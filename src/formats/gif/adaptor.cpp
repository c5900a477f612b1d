// The GIF that stays open in a job: opening it at a sample size, asking about it and releasing it.
#include <algorithm>
#include <cstdlib>

#include "formats/common/pixel_store.h"
#include "formats/gif/container.h"
#include "nalvo/gif.h"

using namespace nalvo;
using namespace nalvo::formats;
using namespace nalvo::formats::gif;

int NALVODRUVI_ParseGIFHeader_SKIA(IOHandle* io, DecInfo* job, int32_t sample, uint32_t animated) {
  if (!io || !job || sample < 1) return 0;
  NALVODRUVI_DeleteGIFInfo(job);
  GifPtr opened = open(*io, colorTypeOf(*job));
  if (!opened) return 0;

  const Size screen = opened->screen;
  job->imageWidth = screen.width;
  job->imageHeight = screen.height;
  if (animated && !screen.fitsIn({kMaxImageSide, kMaxImageSide})) return 0;
  const Size sampled{std::max(screen.width / sample, 1u), std::max(screen.height / sample, 1u)};
  if (!setOutputSize(*opened, *job, sampled)) return 0;

  GIFInfo* gif = opened.release();
  job->format.decoder = gif;
  return DRUVI_SeekImageData(&gif->window, gif);
}

int NALVODRUVI_SetGIF_SKIA(DecInfo* job, uint32_t width, uint32_t height) {
  GIFInfo* gif = storedIn(job);
  return gif && setOutputSize(*gif, *job, {width, height});
}

int NALVODRUVI_DeleteGIFInfo(DecInfo* job) {
  destroy(storedIn(job));
  if (job) job->format.decoder = nullptr;
  return 1;
}

int NALVODRUVI_GetColorInfo(DecInfo* job, uint32_t* count, uint32_t* transparentIndex,
                            uint32_t* delay) {
  GIFInfo* gif = storedIn(job);
  if (!gif) return 0;
  if (count) *count = gif->activeMap().count;
  if (transparentIndex) *transparentIndex = gif->control.transparentIndex;
  if (delay) *delay = gif->control.delay;
  return 1;
}

uint32_t* NALVODRUVI_GetColorMap(DecInfo* job) {
  GIFInfo* gif = storedIn(job);
  if (!gif) return nullptr;
  auto& entries = gif->activeMap().entries;
  if (gif->colorType == ColorType::Bgra8888) {
    std::ranges::transform(entries, entries.begin(), swapRedAndBlue);
  }
  return entries.data();
}

void** NALVODRUVI_SetDecodeAGIFBuffer(const void*, const void*, int32_t count) {
  constexpr int32_t kMostBuffers = 4;
  Buffer<void*> array;
  return count <= kMostBuffers && array.allocateZeroed(count) ? array.release() : nullptr;
}

void NALVODRUVI_DeleteGIFInfo_SKIA(void** array, int32_t count) {
  if (!array) return;
  for (int32_t i = 0; i < count; ++i) std::free(array[i]);
  std::free(array);
}
