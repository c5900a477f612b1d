// Reading a GIF's header and walking from image to image.
#include "formats/gif/container.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "core/gif_blocks.h"

using namespace nalvo;
using namespace nalvo::formats::gif;
using namespace nalvo::gif_blocks;

namespace {

constexpr uint8_t kInterlaced = 0x40;
constexpr uint8_t kHasTransparency = 0x01;

bool isSignature(const uint8_t* bytes) {
  const auto isDigit = [](uint8_t byte) { return byte >= '0' && byte <= '9'; };
  return std::memcmp(bytes, "GIF", 3) == 0 && isDigit(bytes[3]) && isDigit(bytes[4]) &&
         bytes[5] >= 'A' && bytes[5] <= 'z';
}

// Reads the colour table that `flags` may announce.
bool readColorMap(GIFDecoderInfo& window, uint8_t flags, ColorType type, ColorMap& map) {
  const uint32_t count = colorCountOf(flags);
  if (count == 0) return true;
  const uint8_t* triplets = window.take(count * 3);
  if (triplets) map.load(triplets, count, type);
  return triplets != nullptr;
}

bool skipSubBlocks(GIFDecoderInfo& window) {
  while (const uint8_t* length = window.take(1)) {
    if (*length == 0) return true;
    if (!window.take(*length)) break;
  }
  return false;
}

bool readExtension(GIFDecoderInfo& window, Control& control) {
  const uint8_t* label = window.take(1);
  if (!label) return false;
  if (*label != kGraphicControlLabel) return skipSubBlocks(window);

  // The fields stand between their length and the terminator.
  const uint8_t* block = window.take(1 + kGraphicControlSize + 1);
  if (!block || block[0] != kGraphicControlSize) return false;
  const uint8_t flags = block[1];
  control = {.disposal = static_cast<Disposal>(flags >> 2 & 7),
             .transparentIndex = flags & kHasTransparency ? block[4] : kNoTransparency,
             .delay = loadLe16(block + 2) * 10u};
  return true;
}

bool readDescriptor(GIFDecoderInfo& window, GIFInfo& gif) {
  const uint8_t* fields = window.take(kImageDescriptorSize);
  if (!fields) return false;
  const uint8_t flags = fields[8];
  gif.frame = {.left = loadLe16(fields),
               .top = loadLe16(fields + 2),
               .size = {loadLe16(fields + 4), loadLe16(fields + 6)},
               .interlaced = (flags & kInterlaced) != 0,
               .hasLocalMap = colorCountOf(flags) > 0};
  return readColorMap(window, flags, gif.colorType, gif.localMap);
}

bool isOversized(const Frame& frame) {
  return std::max({frame.left, frame.top, frame.size.width, frame.size.height}) > kMaxImageSide;
}

// The data of an image that is passed over must not be taken for blocks. A stray descriptor has
// none, which shows in that no code size follows it.
bool skipOversizedImage(GIFDecoderInfo& window) {
  const uint8_t* next = window.peek(1);
  return next && (*next >= kMaxCodeSize || (window.take(1) && skipSubBlocks(window)));
}

bool enterImage(GIFDecoderInfo& window, GIFInfo& gif) {
  const uint8_t* codeSize = window.take(1);
  if (!codeSize) return false;
  gif.frame.minimumCodeSize = *codeSize;
  if (gif.control.transparentIndex > static_cast<int32_t>(gif.activeMap().count)) {
    gif.control.transparentIndex = kNoTransparency;
  }
  return true;
}

bool walkToImage(GIFDecoderInfo& window, GIFInfo& gif) {
  while (const uint8_t* introducer = window.take(1)) {
    switch (*introducer) {
      case kTrailer:
        return false;
      case kExtensionIntroducer:
        if (!readExtension(window, gif.control)) return false;
        break;
      case kImageSeparator:
        if (!readDescriptor(window, gif)) return false;
        if (!isOversized(gif.frame)) return enterImage(window, gif);
        if (!skipOversizedImage(window)) return false;
        break;
      default:  // Some writers leave padding between blocks.
        break;
    }
  }
  return false;
}

}  // namespace

int DRUVI_ParseGIFHeader(GIFDecoderInfo* window, GIFInfo* gif) {
  NALVODRUV_Seek_IO(window->io, 0, SEEK_SET);
  window->available = 0;
  gif->cursor = Cursor::BetweenBlocks;
  const uint8_t* header = window->take(kScreenHeaderSize);
  if (!header || !isSignature(header)) return 0;
  gif->screen = {loadLe16(header + 6), loadLe16(header + 8)};
  gif->backgroundIndex = header[11];
  return !gif->screen.empty() && readColorMap(*window, header[10], gif->colorType, gif->globalMap);
}

int DRUVI_SeekImageData(GIFDecoderInfo* window, GIFInfo* gif) {
  if (gif->cursor == Cursor::AtEnd) return 0;
  gif->control = {};
  const bool found = (gif->cursor == Cursor::BetweenBlocks || skipSubBlocks(*window)) &&
                     walkToImage(*window, *gif);
  gif->cursor = found ? Cursor::BeforeImageData : Cursor::AtEnd;
  return found;
}
