// The export of the metadata record, and the XMP dump.
#include "dng/front/metadata.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/memory.h"
#include "dng/front/value_export.h"

namespace nalvo::dng {
namespace {

// Null for an empty block.
Buffer<uint8_t> copyToHeap(const std::vector<uint8_t>& block) {
  Buffer<uint8_t> copy;
  // An empty block skips the allocation, which keeps the pointer null. Inside DngSource::run the
  // exception becomes NALVO_DNG_ERROR_UNKNOWN.
  if (!block.empty() && !copy.allocate(block.size())) throw std::bad_alloc();
  std::copy(block.begin(), block.end(), copy.begin());
  return copy;
}

}  // namespace

void convertMetadataClass2Struct(CPNalvoDngMetadata& record, const NalvoDngMetadata& metadata) {
  // Both copies come first, so that a failure hands nothing out.
  Buffer<uint8_t> makerNote = copyToHeap(metadata.makerNote);
  Buffer<uint8_t> iptcBlock = copyToHeap(metadata.iptcBlock);
  // Each size is taken before release() gives its block away.
  record.mMakerNoteSize = static_cast<uint32_t>(makerNote.size());
  record.mMakerNote = makerNote.release();
  record.iptcSize = static_cast<uint32_t>(iptcBlock.size());
  record.iptcBlock = iptcBlock.release();
  record.iptcOffset = metadata.iptcOffset;

  record.mHasBaseOrientation = metadata.baseOrientation.has_value();
  // Without an orientation this is the default one's code, so only the flag above tells the two
  // cases apart.
  record.mBaseOrientation = metadata.baseOrientation.value_or(NalvoDngOrientation()).code();
  record.mIsMakerNoteSafe = metadata.isMakerNoteSafe;
  convertFingerPrintClass2Char(record.mEmbeddedXMPDigest, &metadata.xmpDigest);
  record.mXMPinSidecar = metadata.xmpInSidecar;
  record.mXMPisNewer = metadata.xmpIsNewer;
  exportText(record.mSourceMIME, metadata.sourceMime);
}

void printXMP(NalvoDngStream& stream, uint32_t count) {
  constexpr int kLineLength = 128;
  int column = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t byte = stream.get_NMUINT8();
    if (byte == 0) break;
    // The prefix waits for a byte to print, and its 5 characters count towards the line. "a\r\nb"
    // gives three lines, the middle one with the prefix alone, since CR and LF each end a line.
    if (column == 0) column = std::printf("XMP: ");
    const bool endsLine = byte == '\r' || byte == '\n';
    // Other bytes become a backslash and three octal digits: a tab prints as \011 and adds 4
    // columns, so a line can reach 131.
    if (!endsLine) column += std::printf(byte >= ' ' && byte <= '~' ? "%c" : "\\%03o", byte);
    if (endsLine || column >= kLineLength) {
      std::putchar('\n');
      column = 0;
    }
  }
  // Ends a line that the zero byte or the count cut short.
  if (column != 0) std::putchar('\n');
}

}  // namespace nalvo::dng
