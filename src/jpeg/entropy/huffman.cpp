// Canonical codes (T.81 Annex C) and the three look-up tables made from them.
#include "jpeg/entropy/huffman.h"

#include <algorithm>
#include <span>

namespace nalvo::jpeg {
namespace {

// Larger than any 17-bit number (0x1FFFF at most), so the loop in searchSymbol ends at length 17
// at the latest.
constexpr int32_t kAboveEveryCode = 0xFFFFF;
constexpr uint32_t kLargestDcSize = 15;

// Calls visit(code, symbol) for the codes of up to `maxLength` bits, in order.
template <typename Visit>
void forEachCode(const DerivedTbl& table, uint32_t maxLength, Visit visit) {
  for (uint32_t length = 1; length <= maxLength; ++length) {
    const int32_t last = table.maxCode[length];
    // A length without codes has a `last` of -1 and a count of 0, so this runs from 0 to -1, which
    // is not at all.
    for (int32_t code = last - table.source.counts[length] + 1; code <= last; ++code) {
      visit(static_cast<uint32_t>(code),
            Symbol{table.source.symbols[code + table.valueOffset[length]], length});
    }
  }
}

// The entries of a table whose index starts with the `length` bits of `prefix`.
template <typename Entry>
std::span<Entry> entriesUnder(std::span<Entry> entries, uint32_t prefix, uint32_t length) {
  // With 256 entries, the prefix 101 of 3 bits owns 256 >> 3 = 32 entries, from 5 * 32 = 160 to
  // 191.
  const size_t count = entries.size() >> length;
  return entries.subspan(prefix * count, count);
}

// False when there are more codes than the lengths allow. The code of all ones is not allowed.
bool assignCodes(DerivedTbl& table) {
  // With one code of 2 bits and five of 3 bits, the first is 00. Doubling the next free code, 1,
  // gives 2, so the others are 010 to 110. Their valueOffset is 1 - 2 = -1, which takes code 2 to
  // symbol 1, and their maxCode is 6.
  int32_t code = 0;
  int32_t symbolIndex = 0;
  for (uint32_t length = 1; length <= kLongestCode; ++length, code *= 2) {
    const int32_t count = table.source.counts[length];
    table.valueOffset[length] = count > 0 ? symbolIndex - code : 0;
    code += count;
    symbolIndex += count;
    table.maxCode[length] = count > 0 ? code - 1 : -1;
    // `code` is now one past the last code of this length, so reaching 1 << length means that the
    // code of all ones was given out.
    if (code >= 1 << length || symbolIndex > std::ssize(table.source.symbols)) return false;
  }
  table.maxCode[kLongestCode + 1] = kAboveEveryCode;
  return true;
}

// The first value bit is the sign, and 0 stands for a negative value.
CoefficientCode coefficientCode(uint32_t code, Symbol symbol, bool positive) {
  const uint32_t size = symbol.size();
  const uint32_t advance = symbol.run() + (symbol.endsBlock() ? CoefficientCode::kEndOfBlock : 1);
  // The bias takes the code off the peeked bits and maps the lower half of the values to negative
  // ones. Code 100 with size 3 and value bits 010 peeks as 34; the bias is -32 - 7 = -39, which
  // leaves -5.
  const uint32_t extension = positive ? 0 : (1U << size) - 1;
  return CoefficientCode::make(symbol.codeLength + size, advance, -(code << size) - extension);
}

void fillLookups(DerivedTbl& table) {
  const std::span<uint16_t> lookahead = table.lookahead;
  // Prefixes that no short code covers keep this mark, which sends findSymbol to the search.
  std::ranges::fill(lookahead, DerivedTbl::kLongCode);
  forEachCode(table, DerivedTbl::kLookaheadBits, [&](uint32_t code, Symbol symbol) {
    // Length above, symbol below, as findSymbol unpacks it: symbol 0x11 with a code of 5 bits is
    // stored as 0x511.
    std::ranges::fill(entriesUnder(lookahead, code, symbol.codeLength),
                      symbol.codeLength << 8 | symbol.value);
  });

  const std::span<CoefficientCode> coefficients = table.coefficients;
  // One index bit is left for the sign that follows the code. For a symbol of size 0 that bit
  // belongs to what comes next, and both halves get equal entries.
  forEachCode(table, DerivedTbl::kCoefficientBits - 1, [&](uint32_t code, Symbol symbol) {
    // Entries passed over here have to stay at a `packed` of 0, by which takeCoefficient knows to
    // take the long way and refill around it. Storing longer ones would break the count of
    // coefficients that one refill lasts for.
    if (symbol.codeLength + symbol.size() > DerivedTbl::kLongestCoefficient) return;
    for (const uint32_t sign : {0, 1}) {
      std::ranges::fill(entriesUnder(coefficients, code * 2 + sign, symbol.codeLength + 1),
                        coefficientCode(code, symbol, sign != 0));
    }
  });
}

// Fills the entries whose first `bits` bits are whole symbols that cover `positions`, and then
// refines those in which the code of one more symbol follows.
// NOLINTNEXTLINE(misc-no-recursion): every level uses up at least one of twelve bits
void fillSkipEntries(const DerivedTbl& table, std::span<uint16_t> entries, uint32_t bits,
                     uint32_t positions) {
  // This stands where no further code fits in the index, so a look-up still gets the whole symbols
  // found so far.
  std::ranges::fill(entries, positions << 8 | bits);
  // The last symbol's value may reach past the index and make `bits` larger than kBits. The
  // subtraction below would then wrap.
  if (bits >= AcSkipTbl::kBits || positions > kLastPosition) return;
  forEachCode(table, AcSkipTbl::kBits - bits, [&](uint32_t code, Symbol symbol) {
    const std::span<uint16_t> all = entriesUnder(entries, code, symbol.codeLength);
    // A code of 4 bits with size 3 at the top level has 4096 >> 4 = 256 entries, 32 for each
    // value. Those 32 are worked out and then copied to fill 64, 128 and 256. If a value has one
    // entry or less, nothing can follow it and the whole span is filled at once.
    const size_t perValue = all.size() >> symbol.size();
    const std::span<uint16_t> first = perValue > 1 ? all.first(perValue) : all;
    fillSkipEntries(table, first, bits + symbol.codeLength + symbol.size(),
                    positions + (symbol.endsBlock() ? AcSkipTbl::kEndOfBlock : symbol.run() + 1));
    for (size_t done = first.size(); done < all.size(); done *= 2) {
      std::copy_n(all.begin(), done, &all[done]);  // the value makes no difference
    }
  });
}

const DerivedTbl* derive(DerivedTableStore& store, const HuffTable& source, TableClass tableClass) {
  auto table = tryMake<DerivedTbl>();
  if (!table) return nullptr;
  // The copy is what prepare() compares with the current DHT table to see whether this one still
  // holds.
  table->source = source;
  if (!assignCodes(*table)) return nullptr;
  uint32_t largest = 0;
  forEachCode(*table, kLongestCode,
              [&](uint32_t, Symbol symbol) { largest = std::max(largest, symbol.value); });
  if (tableClass == TableClass::Dc && largest > kLargestDcSize) return nullptr;

  fillLookups(*table);
  // Older tables live on behind the newest, so the bare pointers in other slots stay valid. A
  // table that fails above never enters the chain.
  table->older = std::move(store.newest);
  store.newest = std::move(table);
  return store.newest.get();
}

bool passesOverCoefficients(const JpegInfo& jpeg) {
  return !jpeg.frame.isProgressive() &&
         (jpeg.output.plan.scale.index != Scale::kFull || jpeg.keepState ||
          jpeg.job->region.enabled != 0 || hasOption(*jpeg.job, NALVO_OPTION_BANDS));
}

int prepare(JpegInfo& jpeg, TableClass tableClass, uint32_t number, const DerivedTbl*& slot,
            EntropyRecord& entropy, bool mayBeMissing) {
  if (number >= kTableSlots) return 0;
  const bool isAc = tableClass == TableClass::Ac;
  const auto& source = (isAc ? jpeg.tables.ac : jpeg.tables.dc)[number];
  // The slot stays as it is when a missing table is accepted.
  if (!source) return mayBeMissing;

  const AcSkipTbl*& skipSlot = entropy.tables.acSkip[number];
  // Contents are compared, not addresses, so a DHT that repeats the same table derives nothing.
  if (!slot || slot->source != *source) {
    slot = derive(jpeg.derivedTables, *source, tableClass);
    if (!slot) return 0;
    // The skip entries were made from the old codes and would give wrong lengths for the new ones.
    if (isAc) skipSlot = nullptr;
  }
  // Apart from the derivation, so that an unchanged table still gets its skip entries once a
  // decode needs them.
  if (isAc && !skipSlot && passesOverCoefficients(jpeg)) {
    auto& skip = jpeg.derivedTables.acSkip[number];
    if (!skip) skip = tryMake<AcSkipTbl>();
    if (!skip) return 0;
    fillSkipEntries(*slot, skip->entries, 0, 0);
    skipSlot = skip.get();
  }
  return 1;
}

}  // namespace

const int32_t DRUVJ_HUFF_EXTEND_TEST[16] = {0,   1,   2,   4,    8,    16,   32,   64,
                                            128, 256, 512, 1024, 2048, 4096, 8192, 16384};

constinit const std::array<uint8_t, 80> DRUVJ_NATURAL_ORDER = paddedNaturalOrder<80>();

int DRUVJ_PrepareDerivedTbl(JpegInfo* jpeg, TableClass tableClass, uint32_t number,
                            const DerivedTbl** slot, EntropyRecord* entropy) {
  return prepare(*jpeg, tableClass, number, *slot, *entropy, jpeg->frame.isProgressive());
}

int DRUVJ_P_PrepareDerivedTbl(JpegInfo* jpeg, TableClass tableClass, uint32_t number,
                              const DerivedTbl** slot, EntropyRecord* entropy) {
  return prepare(*jpeg, tableClass, number, *slot, *entropy, true);
}

Symbol searchSymbol(const DerivedTbl& table, uint64_t bits, uint32_t minLength) {
  const auto codeOf = [bits](uint32_t length) {
    return static_cast<int32_t>(bits >> (64 - length));
  };
  // No shorter code may lead `bits`. A length without codes has a maxCode of -1, so the loop steps
  // over it.
  uint32_t length = minLength;
  while (codeOf(length) > table.maxCode[length]) ++length;
  if (length > kLongestCode) return {0, length};
  // If `minLength` is beyond the true length, the sum can be wrong or negative; the mask keeps the
  // index from 0 to 255.
  return {table.source.symbols[(codeOf(length) + table.valueOffset[length]) & 0xFF], length};
}

CoefficientCode findLongCoefficient(const DerivedTbl& table, uint64_t bits) {
  // Where no code matches, symbol 0 with length 17 comes back, which acts as an end of block and
  // so stops the block.
  const Symbol symbol = findSymbol(table, bits);
  const uint64_t codeAndValue = bits >> (64 - symbol.codeLength - symbol.size());
  const auto value = static_cast<int32_t>(codeAndValue & ((1U << symbol.size()) - 1));
  return coefficientCode(codeAndValue >> symbol.size(), symbol,
                         value >= DRUVJ_HUFF_EXTEND_TEST[symbol.size()]);
}

}  // namespace nalvo::jpeg
