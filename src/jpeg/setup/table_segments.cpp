// The segments that define tables: DHT, DQT and DRI.
#include <algorithm>
#include <numeric>

#include "jpeg/setup/markers.h"
#include "jpeg/setup/segments.h"
#include "jpeg/state/standard_tables.h"

namespace nalvo::jpeg {
namespace {

// Loads Huffman tables, quantisers and the restart interval from their marker segments into the
// decoder's state, and estimates a quality from the quantisers. One DHT or DQT segment may define
// several tables, so its parser loops and hands a count of unread bytes to the single-table
// parser, which subtracts what it took. The segment is accepted only if that count ends at exactly
// zero.
constexpr int32_t kCodeLengths = 16;
constexpr int32_t kMostSymbols = 255;

bool parseHuffmanTable(JpegInfo& jpeg, int32_t& remaining) {
  constexpr uint32_t kAcClass = 0x10;
  StreamReader& reader = *jpeg.reader;
  if (!reader.fill(1 + kCodeLengths)) return parseFailure(20234);
  const uint32_t classAndSlot = reader.takeByte();
  const bool isAc = (classAndSlot & kAcClass) != 0;
  // Only the class bit is cleared, so other high bits stay in the number and meet the range check:
  // 0x21 gives 33.
  const uint32_t slot = classAndSlot & ~kAcClass;
  if (slot >= kTableSlots) {
    return parseFailure(isAc ? 20162 : 20195, "tableIndex", static_cast<int>(slot));
  }

  // Filled locally and stored in its slot at the end, so a failure on the way leaves the slot's
  // earlier table intact.
  HuffTable table;
  std::copy_n(reader.take(kCodeLengths), kCodeLengths, table.counts.begin() + 1);
  const int32_t symbols = std::accumulate(table.counts.begin(), table.counts.end(), 0);
  remaining -= 1 + kCodeLengths;
  // Sixteen counts can add up to 4080, so the sum is held against both limits before it sizes a
  // copy.
  if (symbols > std::min(kMostSymbols, remaining)) return parseFailure(20244, "count", symbols);
  if (!reader.fill(symbols)) return parseFailure(20251);
  std::copy_n(reader.take(symbols), symbols, table.symbols.begin());
  remaining -= symbols;

  (isAc ? jpeg.tables.ac : jpeg.tables.dc)[slot] = table;
  return true;
}

bool parseQuantTable(JpegInfo& jpeg, int32_t& remaining) {
  StreamReader& reader = *jpeg.reader;
  if (!reader.fill(1)) return parseFailure(20299);
  const uint8_t precisionAndSlot = reader.takeByte();
  const bool wide = precisionAndSlot >> 4 != 0;
  const uint32_t slot = precisionAndSlot & 0xF;
  if (slot >= kTableSlots) return parseFailure(20311, "tq", static_cast<int>(slot));

  const int32_t size = static_cast<int32_t>(kBlockArea) * (wide ? 2 : 1);
  if (!reader.fill(size)) return parseFailure(wide ? 20336 : 20348);
  QuantTable& table = jpeg.tables.quant[slot].emplace();
  for (const uint8_t position : kNaturalOrder) {
    table[position] = wide ? reader.takeBe16() : reader.takeByte();
  }
  // A table that overruns the segment makes this negative, which ends the caller's loop and fails
  // its final check.
  remaining -= 1 + size;
  return true;
}

// Uses the lowest filled slot, which an earlier segment may have filled.
void estimateQuality(JpegInfo& jpeg) {
  for (const std::optional<QuantTable>& table : jpeg.tables.quant) {
    if (!table) continue;
    jpeg.job->header.quality = NxGetQuality(table->data());
    return;
  }
}

}  // namespace

bool parseHuffmanTables(JpegInfo& jpeg) {
  jpeg.markers.dhtSeen = true;
  if (!jpeg.reader->fill(kLengthFieldSize)) return parseFailure(20127);
  int32_t remaining = jpeg.reader->takeBe16() - kLengthFieldSize;
  if (remaining < 0) return parseFailure(20137);
  // A table takes at least 17 bytes, so 1 to 16 left over are an error. A length field of 31
  // leaves 29: 17 for the header and 12 symbols bring it to 0.
  while (remaining > kCodeLengths) {
    if (!parseHuffmanTable(jpeg, remaining)) return false;
  }
  return remaining == 0 || parseFailure(20270, "length", remaining);
}

bool parseQuantTables(JpegInfo& jpeg) {
  uint32_t size = 0;
  if (!readSegmentSize(*jpeg.reader, size, {kParserName, 20280, 20290})) return false;
  auto remaining = static_cast<int32_t>(size);
  while (remaining > 0) {
    if (!parseQuantTable(jpeg, remaining)) return false;
  }
  if (remaining != 0) return parseFailure(20364, "length", remaining);
  estimateQuality(jpeg);
  jpeg.markers.dqtSeen = true;
  return true;
}

bool parseRestartInterval(JpegInfo& jpeg) {
  constexpr int32_t kSegmentLength = 4;
  if (!jpeg.reader->fill(kSegmentLength)) return parseFailure(20384);
  const int length = jpeg.reader->takeBe16();
  if (length != kSegmentLength) return parseFailure(20394, "length", length);
  jpeg.restartInterval = jpeg.reader->takeBe16();
  return true;
}

double NxGetQuality(const uint16_t* table) {
  constexpr double kPercentOfAZeroEntry = 999.99;
  if (!table) return 0;
  if (std::all_of(table, table + kBlockArea, [](uint16_t value) { return value == 1; })) return 100;

  double sum = 0;
  for (uint32_t i = 0; i < kBlockArea; ++i) {
    const auto value = static_cast<int16_t>(table[i]);
    sum += value == 0 ? kPercentOfAZeroEntry : value * 100.0 / kStandardLumaQuantizers[i];
  }
  const double percent = sum / kBlockArea;
  // Inverts the usual scaling of the standard table: quantisers at 200 percent of it give 25, at
  // 50 percent 75. The two formulas meet at 100 percent, where both give 50.
  return percent <= 100 ? (200 - percent) / 2 : 5000 / percent;
}

}  // namespace nalvo::jpeg
