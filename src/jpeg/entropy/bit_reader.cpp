// The bit reader's rare work: stuffed bytes, markers, the end of the window and of the source.
#include "jpeg/entropy/bit_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/marker_walker.h"

namespace nalvo::jpeg {
namespace {

// A longer run of 0xFF than this is taken for the fill before a marker without looking further.
constexpr ptrdiff_t kLongestFill = 16;
// What a window keeps behind the cursor: enough to give back a buffer of the longest bytes.
constexpr ptrdiff_t kKeptBytes = 8 * (kLongestFill + 2);
constexpr ptrdiff_t kLoadSize = sizeof(uint64_t);
// How far one search for the next 0xFF goes.
constexpr ptrdiff_t kSearchReach = 1024;
// How much of the source must follow a marker for AtMarker::ReadZeros.
constexpr int64_t kZerosBytesPerBlock = 128;
// What DRUVJ_ReadBits fills to.
constexpr int32_t kCallerFillBits = 25;

// Reads on in a source that is not memory.
void slideWindow(JpegInfo& jpeg) {
  BitCursor& cursor = jpeg.entropy.cursor;
  EntropyWindow& window = jpeg.entropy.window;
  uint8_t* const block = jpeg.reader->window;
  const ptrdiff_t behind = std::min(cursor.next - window.floor, kKeptBytes);
  const size_t kept = behind + (window.end - cursor.next);
  std::memmove(block, cursor.next - behind, kept);

  const size_t delivered = readFully(*jpeg.reader->io, block + kept, kWindowSize - kept);
  window.floor = block;
  window.end = block + kept + delivered;
  window.endOffset += static_cast<int64_t>(delivered);
  window.exhausted = kept + delivered < kWindowSize;
  cursor.plainEnd = cursor.next = block + behind;
}

// The bytes ahead of the cursor: more than kLongestFill, unless the source ends sooner.
ptrdiff_t bytesAhead(JpegInfo& jpeg) {
  const EntropyRecord& entropy = jpeg.entropy;
  if (entropy.window.end - entropy.cursor.next <= kLongestFill && !entropy.window.exhausted) {
    slideWindow(jpeg);
  }
  return entropy.window.end - entropy.cursor.next;
}

// Nothing at a marker, which stays unread, and at the end of the source.
std::optional<uint8_t> takeDataByte(JpegInfo& jpeg) {
  if (jpeg.entropy.coding.pendingMarker != 0) return std::nullopt;
  const ptrdiff_t ahead = bytesAhead(jpeg);
  const uint8_t*& next = jpeg.entropy.cursor.next;
  if (ahead == 0) return std::nullopt;
  if (*next != kMarkerPrefix) return *next++;

  ptrdiff_t prefixes = 1;
  while (prefixes < std::min(ahead, kLongestFill) && next[prefixes] == kMarkerPrefix) ++prefixes;
  if (prefixes == ahead || next[prefixes] != 0) return std::nullopt;
  next += prefixes + 1;
  return kMarkerPrefix;
}

// How many of the next `reach` bytes come before any 0xFF.
ptrdiff_t countPlainBytes(const uint8_t* next, ptrdiff_t reach) {
  const void* prefix = std::memchr(next, kMarkerPrefix, reach);
  return prefix ? static_cast<const uint8_t*>(prefix) - next : reach;
}

// Given that no data byte comes next: whether that is for a marker, not for the source's end.
bool standsAtMarker(const EntropyRecord& entropy) {
  return entropy.coding.pendingMarker != 0 || entropy.window.end - entropy.cursor.next >= 2;
}

bool runOutOfData(JpegInfo& jpeg) {
  jpeg.entropy.coding.outOfData = true;
  return jpeg.entropy.coding.pendingMarker != 0 || readToMarker(jpeg);
}

bool readsZerosAtMarker(const JpegInfo& jpeg) {
  const EntropyWindow& window = jpeg.entropy.window;
  const int64_t unread = (window.end - jpeg.entropy.cursor.next) +
                         std::max<int64_t>(jpeg.reader->io->size - window.endOffset, 0);
  return jpeg.restartInterval == 0 && jpeg.entropy.coding.pendingMarker == 0 &&
         unread >= kZerosBytesPerBlock * jpeg.scan.blocksInMcu;
}

}  // namespace

void refillCarefully(JpegInfo& jpeg) {
  BitCursor& cursor = jpeg.entropy.cursor;
  EntropyWindow& window = jpeg.entropy.window;
  cursor.bits &= ~(~uint64_t{0} >> cursor.count);
  while (cursor.count < BitReader::kRefillBits) {
    const std::optional<uint8_t> byte = takeDataByte(jpeg);
    if (!byte) {
      window.padding += BitReader::kRefillBits - cursor.count;
      cursor.count = BitReader::kRefillBits;
      break;
    }
    cursor.count += 8;
    cursor.bits |= uint64_t{*byte} << (64 - cursor.count);
  }

  const bool stopped = jpeg.entropy.coding.pendingMarker != 0;
  const ptrdiff_t loadable = std::min(window.end - cursor.next - kLoadSize, kSearchReach);
  cursor.plainEnd = cursor.next;
  if (!stopped && loadable > 0) cursor.plainEnd += countPlainBytes(cursor.next, loadable) + 1;
}

bool settlePadding(JpegInfo& jpeg, AtMarker rule) {
  EntropyRecord& entropy = jpeg.entropy;
  const int64_t dataBits = static_cast<int64_t>(entropy.cursor.count) - entropy.window.padding;
  // Zero bits that no code took cost nothing, whether a marker or the end of the source stopped
  // the data: many files simply end after their last MCU, without an end marker.
  if (dataBits >= 0) return true;

  const bool atMarker = standsAtMarker(entropy);
  dropBits(entropy);
  if (!atMarker) return false;
  return (rule == AtMarker::ReadZeros && readsZerosAtMarker(jpeg)) || runOutOfData(jpeg);
}

void dropBits(EntropyRecord& entropy) {
  entropy.cursor = {0, 0, entropy.cursor.next, entropy.cursor.next};
  entropy.window.padding = 0;
  entropy.window.floor = entropy.cursor.next;
}

bool readToMarker(JpegInfo& jpeg) {
  EntropyRecord& entropy = jpeg.entropy;
  const uint8_t*& next = entropy.cursor.next;
  uint8_t marker = 0;
  // Damaged data may hide the next marker behind the rest of a source that never ends, so a search
  // that reads on asks after each window whether the decode is still wanted.
  int64_t lookedAt = entropy.window.endOffset;
  while (marker == 0 && bytesAhead(jpeg) >= 2) {
    if (entropy.window.endOffset - lookedAt >= kWindowSize) {
      lookedAt = entropy.window.endOffset;
      if (jpeg.job && cancelRequested(*jpeg.job)) break;
    }
    const ptrdiff_t plain = countPlainBytes(next, entropy.window.end - next);
    if (plain == 0 && next[1] != kMarkerPrefix) {
      marker = next[1];
      next += 2;
    } else {
      next += std::max<ptrdiff_t>(plain, 1);
    }
  }
  dropBits(entropy);
  entropy.coding.pendingMarker = marker;
  return marker != 0;
}

int DRUVJ_ReadBits(BitReaderState* state, uint32_t bitBuffer, int32_t bitCount, int32_t needed) {
  JpegInfo& jpeg = *state->jpeg;
  for (; bitCount < kCallerFillBits; bitCount += 8) {
    const std::optional<uint8_t> byte = takeDataByte(jpeg);
    if (!byte) break;
    bitBuffer = bitBuffer << 8 | *byte;
  }
  if (bitCount < kCallerFillBits) {
    // The end of the source stops the fill as a marker does, but gives no zero bits.
    const bool atMarker = jpeg.entropy.coding.pendingMarker != 0 || readToMarker(jpeg);
    if (bitCount < needed) {
      if (!atMarker) return 0;
      jpeg.entropy.coding.outOfData = true;
      bitBuffer = bitCount > 0 ? bitBuffer << (kCallerFillBits - bitCount) : 0;
      bitCount = kCallerFillBits;
    }
  }
  state->bitBuffer = bitBuffer;
  state->bitCount = bitCount;
  return 1;
}

int32_t DRUVJ_DecodeHuffMan(BitReaderState* state, uint32_t bitBuffer, int32_t bitCount,
                            const DerivedTbl* table, int32_t minLength) {
  if (!DRUVJ_ReadBits(state, bitBuffer, bitCount, 0)) return -1;
  const int32_t count = std::min(state->bitCount, 32);
  const uint64_t bits = count > 0 ? uint64_t{state->bitBuffer} << (64 - count) : 0;
  const Symbol symbol = searchSymbol(*table, bits, std::clamp<int32_t>(minLength, 1, kLongestCode));
  const auto length = static_cast<int32_t>(symbol.codeLength);
  if (!DRUVJ_ReadBits(state, state->bitBuffer, count, length)) return -1;
  state->bitCount -= length;
  return static_cast<int32_t>(symbol.value);
}

}  // namespace nalvo::jpeg
