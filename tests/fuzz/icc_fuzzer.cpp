// Fuzzes the acceptance of ICC profiles and the conversion by those that pass.
#include "formats/icc/curves.h"
#include "fuzz/support/fuzzer.h"
#include "nalvo/icc.h"
#include "support/icc_fixtures.h"
#include "support/pictures.h"

namespace nalvo::fuzz {

void makeSeeds(Seeds& seeds) {
  // Every curve becomes three seeds: within two profiles that differ in one argument, and bare,
  // because runOne also reads the file itself as a curve.
  for (const Bytes& curve :
       {test::iccGammaTable(1.8, 26), test::iccGammaTable(2.2, 1024), test::iccTable({0x0233}),
        test::iccFormula(0, {1.8}), test::iccFormula(2, {2.2, 1, 0, 3}),
        test::iccFormula(4, {2.4, 0.95, 0.05, 0.08, 0.04, 0, 0})}) {
    // Red, green and blue share the curve.
    const auto tags = test::wideGamutTags({{{"rTRC", "gTRC", "bTRC"}, curve}});
    seeds.add(test::makeIccProfile(tags));
    seeds.add(test::makeIccProfile(tags, "Lab "));
    seeds.add(curve);
  }
  seeds.addCorpus("gif", ".icc");
}

void runOne(Input& input) {
  const Bytes& file = input.file();
  float gamma = 0;
  formats::icc::TransferFn formula{};
  uint64_t length = 0;
  // The same bytes are read first as a lone curve and then as a whole profile. The results are
  // dropped, as surviving the read is the test.
  parse_gamma(&gamma, &formula, &length, file.data(), file.size());

  const uint32_t width = input.number(1, 9);
  const uint32_t height = input.number(1, 3);
  // At most 9 x 3 pixels of 4 bytes, or 108 bytes, are converted, so the time goes to the profile.
  Bytes pixels = test::randomBytes(width * height * 4);
  TransformICCImage(pixels.data(), file.data(), file.size(), width, height);
}

}  // namespace nalvo::fuzz
