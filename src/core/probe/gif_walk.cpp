// Walks the blocks of a GIF to count its images and sum their delays.
#include <algorithm>

#include "core/gif_blocks.h"
#include "core/probe/probe.h"

namespace nalvo {
namespace {

using namespace gif_blocks;

// Sizes up a GIF without decoding pixels: it reads the screen header, then steps from block to
// block, counting images and adding up delays. The helpers share one StreamReader, and a helper
// that succeeds leaves it just behind what it passed, so the calls must follow the order of the
// bytes. False from a skipping helper means that a read or a skip failed, and countImages decides
// whether the count still stands.
constexpr int32_t kScreenWidthAt = 6, kScreenHeightAt = 8, kScreenFlagsAt = 10;

bool skipColorTable(StreamReader& reader, uint8_t flags) {
  return colorCountOf(flags) == 0 || reader.skip(colorCountOf(flags) * 3);
}

// Consumes the closing zero byte too: for 02 AA BB 00 all four bytes go and the result is true.
// Data that ends before a zero size gives false.
bool skipSubBlocks(StreamReader& reader) {
  while (reader.fill(1)) {
    const uint8_t size = reader.takeByte();
    if (size == 0) return true;
    if (!reader.skip(size)) break;
  }
  return false;
}

bool skipImage(StreamReader& reader) {
  if (!reader.fill(kImageDescriptorSize)) return false;
  const uint8_t flags = reader.take(kImageDescriptorSize)[kImageDescriptorSize - 1];
  return skipColorTable(reader, flags) && reader.skip(1) /* the code size */ &&
         skipSubBlocks(reader);
}

bool readExtension(StreamReader& reader, int32_t minimumDelay, uint32_t& totalDelay) {
  if (!reader.fill(2)) return false;
  // Taking the label leaves the size byte unread, so that skipSubBlocks below can pass a control
  // block like any other chain.
  if (reader.takeByte() == kGraphicControlLabel && *reader.data() == kGraphicControlSize) {
    if (!reader.fill(1 + kGraphicControlSize)) return false;
    const int32_t hundredths = loadLe16(reader.data() + 2);  // behind the size and the flags
    // Hundredths become milliseconds: 5 gives 50, which a minimum of 100 raises to 100.
    totalDelay += std::max(hundredths * 10, minimumDelay);
  }
  return skipSubBlocks(reader);
}

// False when what was counted cannot be trusted. A file cut short inside an image still counts
// that image, because its first rows can be shown.
bool countImages(StreamReader& reader, int32_t minimumDelay, uint32_t& images,
                 uint32_t& totalDelay) {
  while (reader.fill(1)) {
    const uint8_t block = reader.takeByte();
    if (block == kTrailer) return true;
    if (block == kExtensionIntroducer && !readExtension(reader, minimumDelay, totalDelay)) {
      return false;
    }
    if (block == kImageSeparator) {
      ++images;
      if (!skipImage(reader)) return true;
    }
  }
  // Reached when the data ends without a trailer. The count then stands if sourceSize is 0 or
  // equals the reader's total.
  return reader.sourceSize == 0 || reader.total == reader.sourceSize;
}

}  // namespace

ImageType __DRUV_ParserGIF(DecInfo* job, StreamReader* reader, ImageInfo* info,
                           int32_t minimumDelay) {
  if (!job || !reader || !reader->fill(kScreenHeaderSize)) return ImageType::Unknown;
  const uint8_t* screen = reader->take(kScreenHeaderSize);
  job->imageWidth = loadLe16(screen + kScreenWidthAt);
  job->imageHeight = loadLe16(screen + kScreenHeightAt);
  // The walk adds to this field, so it has to start from 0.
  job->format.gifDelay = 0;
  if (!isAcceptedSide(job->imageWidth) || !isAcceptedSide(job->imageHeight)) {
    return ImageType::Unknown;
  }

  uint32_t images = 0;
  const bool sound = skipColorTable(*reader, screen[kScreenFlagsAt]) &&
                     countImages(*reader, minimumDelay, images, job->format.gifDelay);
  if (info) info->valid = images;
  if (!sound || images == 0) return ImageType::Unknown;
  return images == 1 ? ImageType::Gif : ImageType::AnimatedGif;
}

}  // namespace nalvo
