// Fuzzes the BMP and WBMP decoders over color types, fits and rotations.
#include "core/bytes.h"
#include "fuzz/support/job_target.h"
#include "nalvo/bmp.h"
#include "support/bmp_fixtures.h"
#include "support/pictures.h"

namespace nalvo::fuzz {
namespace {

// Scaling a run-length image takes memory for all of it, which would only slow the search.
bool isVastRunLength(const Bytes& file) {
  if (file.size() < 54 || loadLe32(&file[30]) != 1) return false;
  const auto side = [&](size_t at) { return std::abs(int64_t{loadUnaligned<int32_t>(&file[at])}); };
  const int64_t pixels = side(18) * side(22);
  return pixels > 4'000'000 && pixels <= INT32_MAX;
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  const Bytes palette = test::randomBytes(16 * 3);
  const Bytes runs{9, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 2, 2, 1, 2, 9, 0, 1};
  for (const uint32_t bits : {1, 4, 8, 16, 24, 32}) {
    seeds.add(test::makeBmp({9, 7, bits, 0, 40, {}, palette, test::randomBytes(9 * 7 * 4)}));
    seeds.add(test::makeBmp({9, 7, bits, 1, 40, {}, palette, runs}));
  }
  seeds.add(test::makeWbmp(130, 9, test::randomBytes(130 * 9)));
  seeds.add(test::makeWbmp(9, 5, test::randomBytes(9 * 5)));
  seeds.addCorpus("bmp", ".bmp");
}

void runOne(Input& input) {
  if (input.file().empty() || isVastRunLength(input.file())) return;
  const JobTarget target(input);
  target.decodeWith(NALVODRUVI_DecodeBMP);
  target.decodeWith(NALVODRUVI_DecodeWBMP);
}

}  // namespace nalvo::fuzz
