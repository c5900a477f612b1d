// Huffman's procedure with a limit on the code length: ITU T.81 Annex K.2.
#include "jpeg/encode/entropy/optimal_table.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace nalvo::encode {
namespace {

// One more symbol, which takes the code of all ones and is dropped at the end.
constexpr size_t kReservedSymbol = kSymbolCount;
constexpr size_t kLeafCount = kSymbolCount + 1;
constexpr size_t kNone = kLeafCount;
constexpr size_t kLongestCode = 16;

// A tree of n leaves is less than n deep, so this is indexed by a symbol or by a code length.
using LeafArray = std::array<uint16_t, kLeafCount>;

// Of equally rare symbols the highest wins, which sends the reserved one to the bottom.
size_t rarestBesides(const uint64_t* counts, size_t excluded) {
  size_t rarest = kNone;
  for (size_t symbol = 0; symbol < kLeafCount; ++symbol) {
    if (counts[symbol] == 0 || symbol == excluded) continue;
    if (rarest == kNone || counts[symbol] <= counts[rarest]) rarest = symbol;
  }
  return rarest;
}

// Joins the two rarest subtrees until one is left. A subtree goes by the name of one of its leaves.
LeafArray codeLengths(uint64_t* counts) {
  LeafArray lengths{};
  LeafArray subtreeOf;
  std::iota(subtreeOf.begin(), subtreeOf.end(), 0);
  counts[kReservedSymbol] = 1;
  for (;;) {
    const size_t kept = rarestBesides(counts, kNone);
    const size_t joined = rarestBesides(counts, kept);
    if (joined == kNone) return lengths;
    counts[kept] += std::exchange(counts[joined], 0);
    for (size_t symbol = 0; symbol < kLeafCount; ++symbol) {
      if (subtreeOf[symbol] == joined) subtreeOf[symbol] = static_cast<uint16_t>(kept);
      if (subtreeOf[symbol] == kept) ++lengths[symbol];
    }
  }
}

// Of two siblings that lie too deep, one takes their parent's place and the other moves in beside
// the deepest leaf that is above the parent.
void limitLengths(LeafArray& codesOfLength) {
  for (size_t length = kLeafCount - 1; length > kLongestCode; --length) {
    while (codesOfLength[length] > 0) {
      size_t shorter = length - 2;
      while (codesOfLength[shorter] == 0) --shorter;
      codesOfLength[length] -= 2;
      codesOfLength[length - 1] += 1;
      codesOfLength[shorter + 1] += 2;
      codesOfLength[shorter] -= 1;
    }
  }
}

}  // namespace

void druv_jpeg_gen_optimal_table(const void* /*unused*/, HuffmanCodeList* list, uint64_t* counts) {
  const LeafArray lengths = codeLengths(counts);
  LeafArray codesOfLength{};
  for (const uint16_t length : lengths) codesOfLength[length] += length != 0;
  limitLengths(codesOfLength);

  size_t longest = kLongestCode;
  while (longest > 0 && codesOfLength[longest] == 0) --longest;
  if (longest > 0) --codesOfLength[longest];

  *list = {};
  std::copy_n(codesOfLength.begin(), list->bits.size(), list->bits.begin());
  size_t listed = 0;
  const size_t deepest = std::ranges::max(lengths);
  for (size_t length = 1; length <= deepest; ++length) {
    for (size_t symbol = 0; symbol < kSymbolCount; ++symbol) {
      if (lengths[symbol] == length) list->values[listed++] = static_cast<uint8_t>(symbol);
    }
  }
}

void njpeg_gen_optimal_table(const void* unused, EncHuffSpec* spec, uint64_t* counts) {
  druv_jpeg_gen_optimal_table(unused, &spec->list, counts);
  spec->sent = false;
}

}  // namespace nalvo::encode
