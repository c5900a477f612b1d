// Opening a photo on all cores, and cutting tiles out of it, against libjpeg-turbo on one core.
#include <turbojpeg.h>

#include <cstdio>
#include <memory>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "support/compare.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::bench {
namespace {

using test::Bytes;
using Job = std::shared_ptr<DecInfo>;

// Times our parallel decode of whole pictures, with and without restart markers, and our tile
// decode from a job that has been scanned beforehand. The whole pictures race TurboJPEG. The tile
// races libjpeg-turbo's crop and skip calls, which start from the file anew each time, and then
// our own tile at the top of the picture.
constexpr uint32_t kTileSide = 512;
// 1792 = 112 * 16 is a multiple of the 16-pixel MCU. jpeg_crop_scanline() moves the left edge down
// to such a boundary and widens the crop to match, so another value could change the reference's
// tile.
constexpr uint32_t kTileLeft = 1792;
// The tile ends at 2496 + 512 = 3008, 16 rows above the bottom edge.
constexpr uint32_t kBottomTileTop = 2496;

Job openJob(const Bytes& jpeg, uint32_t options = 0) {
  return {NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, jpeg.data(), jpeg.size(), NALVO_COLOR_RGBA8888,
                                  options),
          NALVODRUV_DestroyDecInfo};
}

const Bytes& photoWithRestarts() {
  // The switch puts a restart marker after each row of MCUs, and entropy decoding can begin afresh
  // at each of them.
  static const Bytes jpeg = test::transcodeJpeg(photoJpeg(), "-restart 1");
  return jpeg;
}

Contest wholeImage(const Bytes& jpeg, int sampleSize) {
  const int width = kPhotoWidth / sampleSize, height = kPhotoHeight / sampleSize;
  const auto pixels = std::make_shared<Bytes>(size_t{4} * width * height);
  const std::shared_ptr<void> turbo(tjInitDecompress(), tjDestroy);
  return {[=, &jpeg] {
            // The job is a temporary that lives until the end of the full expression, so it
            // outlasts the decode, and its creation and destruction are part of the time.
            return NALVODRUV_PDecodeJPEG(openJob(jpeg).get(), pixels->data(), width, height,
                                         sampleSize) == 1;
          },
          [=, &jpeg] {
            return tjDecompress2(turbo.get(), jpeg.data(), jpeg.size(), pixels->data(), width, 0,
                                 height, TJPF_RGBA, TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE) == 0;
          }};
}

std::function<bool()> ourTile(uint32_t top) {
  const Job job = openJob(photoJpeg(), NALVO_OPTION_KEEP_STATE);
  // The scan runs once, while the contest is prepared, and the timed runs reuse the job. If it
  // fails, each run reports failure.
  const bool mapped = NALVODRUV_ScanHuffmanInfo(job.get());
  const auto pixels = std::make_shared<Bytes>(4 * kTileSide * kTileSide);
  return [=] {
    return mapped && NALVODRUV_DecodeRegion(job.get(), pixels->data(), kPhotoWidth, kPhotoHeight,
                                            NALVO_PACK_PAIR(kTileLeft, top),
                                            NALVO_PACK_PAIR(kTileSide, kTileSide), 1);
  };
}

bool referenceTile(uint32_t top, Bytes& pixels) {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, photoJpeg().data(), photoJpeg().size());
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = JCS_EXT_RGBA;
  // Matches the fast upsampling used elsewhere here. Like the color space, it has to be set after
  // the header is read and before decompression starts.
  decoder.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&decoder);
  JDIMENSION left = kTileLeft, width = kTileSide;
  jpeg_crop_scanline(&decoder, &left, &width);
  // Moves output_scanline to `top`, which the loop relies on. The entropy-coded data above the
  // tile still has to be read, so a low tile costs the reference more.
  jpeg_skip_scanlines(&decoder, top);
  // The crop call may have changed `width`. Rows wider than 512 pixels wouldn't fit the buffer, so
  // nothing is read then and the function returns false.
  while (width == kTileSide && decoder.output_scanline < top + kTileSide) {
    JSAMPROW row = &pixels[size_t{4} * kTileSide * (decoder.output_scanline - top)];
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  // Destroys the decoder without jpeg_finish_decompress(), which raises an error while rows are
  // still unread, as they are below the tile.
  jpeg_destroy_decompress(&decoder);
  return width == kTileSide;
}

}  // namespace

void registerComparisons() {
  compare("jpeg_parallel/restarts", "TurboJPEG", 3.0,
          [] { return wholeImage(photoWithRestarts(), 1); });
  compare("jpeg_parallel/no_restarts", "TurboJPEG", 1.6, [] { return wholeImage(photoJpeg(), 1); });
  compare("jpeg_parallel/no_restarts_half", "TurboJPEG", 1.6,
          [] { return wholeImage(photoJpeg(), 2); });
  compare("jpeg_parallel/no_restarts_quarter", "TurboJPEG", 1.6,
          [] { return wholeImage(photoJpeg(), 4); });
  compare("jpeg_parallel/no_restarts_eighth", "TurboJPEG", 2.0,
          [] { return wholeImage(photoJpeg(), 8); });
  compare("jpeg_region/bottom_tile", "libjpeg-turbo's crop", 10.0, [] {
    const auto pixels = std::make_shared<Bytes>(4 * kTileSide * kTileSide);
    return Contest{ourTile(kBottomTileTop), [=] { return referenceTile(kBottomTileTop, *pixels); }};
  });
  // Both sides are ours here. A floor of 0.7 lets the bottom tile take up to 1 / 0.7 = 1.43 times
  // as long as the top one, so the cost mustn't grow much with depth.
  compare("jpeg_region/bottom_against_top", "our top tile", 0.7, [] {
    return Contest{ourTile(kBottomTileTop), ourTile(0)};
  });
}

}  // namespace nalvo::bench
