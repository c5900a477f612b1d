// Fuzzes the GIF decoder: a still picture, an animation, and the adaptor's calls in any order.
#include "fuzz/support/job_target.h"
#include "nalvo/gif.h"
#include "support/gif_fixtures.h"

namespace nalvo::fuzz {
namespace {

void play(const JobTarget& target, uint32_t width, uint32_t height, int frames) {
  // One buffer serves all frames of a call, so each frame finds the pixels of the one before it.
  const Buffer<uint8_t> out = target.output(width, height);
  // The count is tested before the decode, so at most `frames` calls are made. The loop also ends
  // at the first result other than NALVO_GIF_MORE_FRAMES.
  while (frames-- > 0 && NALVODRUVI_DecodeAGIF(target.source.job(), out.data(), width, height) ==
                             NALVO_GIF_MORE_FRAMES) {
  }
}

void callAdaptor(const JobTarget& target, Input& input) {
  DecInfo* job = target.source.job();
  // The size is read from the job afresh on every call, since an earlier call may have changed it,
  // and is capped to bound the buffer.
  const uint32_t width = std::min<uint32_t>(job->outputWidth, JobTarget::kLargestSide);
  const uint32_t height = std::min<uint32_t>(job->outputHeight, JobTarget::kLargestSide);
  switch (input.number(0, 4)) {
    case 0:
      NALVODRUVI_ParseGIFHeader_SKIA(job->io, job, input.number(0, 8), input.flag());
      break;
    case 1:
      NALVODRUVI_SetGIF_SKIA(job, input.number(0, 60), input.number(0, 60));
      break;
    case 2:
      play(target, width, height, 1);
      break;
    case 3:
      NALVODRUVI_DecodeGIF(job, target.output(width, height).data(), width, height);
      break;
    default:
      NALVODRUVI_GetColorMap(job);
  }
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  seeds.add(
      test::makeGif(16, 12,
                    {{.width = 16, .height = 12, .interlaced = true},
                     {.left = 9, .width = 9, .height = 3, .transparentIndex = 2, .disposal = 2},
                     {.top = 4, .width = 1, .height = 20, .disposal = 3, .delay = 5}}));
  seeds.add(test::makeGif(200, 150, {{.width = 200, .height = 150, .indices = Bytes(30'000, 1)}}));
  seeds.addCorpus("gif", ".gif");
}

void runOne(Input& input) {
  if (input.file().empty()) return;
  const JobTarget target(input);
  target.decodeWith(NALVODRUVI_DecodeGIF);
  // The limit of 20 ends the run even if the animation keeps reporting more frames.
  play(target, target.width, target.height, 20);
  for (int call = 0; call < 6; ++call) callAdaptor(target, input);
  // The GIF state goes last, as the calls above share it through the job.
  NALVODRUVI_DeleteGIFInfo(target.source.job());
}

}  // namespace nalvo::fuzz
