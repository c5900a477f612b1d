// The ICC conversion against Little CMS itself, and the acceptance rule.
#include "nalvo/icc.h"

#include "core/bytes.h"
#include "formats/icc/acceptance.h"
#include "formats/icc/curves.h"
#include "nalvo/os.h"
#include "support/allocation_failure.h"
#include "support/icc_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using formats::icc::CurveClass;

// Thirteen pixels of four bytes make lines of 52 bytes. A transform of packed triplets covers 39
// of them, so a line has a tail that must come through unchanged.
constexpr uint32_t kWidth = 13;
constexpr uint32_t kHeight = 5;
// Three tag names given to one IccTag share one block of curve data. The acceptance tests depend
// on this, since a second copy of an equal table is refused.
const std::vector<std::string> kAllCurves{"rTRC", "gTRC", "bTRC"};

Bytes convertDirectly(const Bytes& profile, const Bytes& pixels) {
  cmsHPROFILE input = cmsOpenProfileFromMem(profile.data(), profile.size());
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(input, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  // The output starts as a copy because the transform writes 13 * 3 bytes of each 52-byte line.
  // The other 13 must equal the input when the two results are compared.
  Bytes out = pixels;
  cmsDoTransformLineStride(transform, pixels.data(), out.data(), kWidth, kHeight, kWidth * 4,
                           kWidth * 4, kWidth, kWidth);
  cmsDeleteTransform(transform);
  cmsCloseProfile(input);
  cmsCloseProfile(srgb);
  return out;
}

// Goes through the opener in formats::icc, which applies the acceptance rule. The qualification
// matters: without it the call would reach Little CMS's own function of the same name. An accepted
// profile is closed at once.
bool isAccepted(const Bytes& profile) {
  cmsHPROFILE opened = formats::icc::cmsOpenProfileFromMem(profile.data(), profile.size());
  return opened && cmsCloseProfile(opened);
}

bool acceptsCurves(const std::vector<IccTag>& curves) {
  return isAccepted(makeIccProfile(wideGamutTags(curves)));
}

TEST(Icc, ConvertsTheTripletsOfEachLine) {
  const Bytes profile = makeIccProfile();
  const Bytes original = randomBytes(kWidth * kHeight * 4);
  const Bytes expected = convertDirectly(profile, original);
  // Guards the comparisons below: if the profile changed nothing, a conversion that did no work
  // would pass them.
  ASSERT_NE(expected, original);

  Bytes pixels = original;
  EXPECT_EQ(TransformICCImage(pixels.data(), profile.data(), profile.size(), kWidth, kHeight), 1);
  EXPECT_TRUE(bytesMatch(pixels, expected));

  ICCInfo* icc = nullptr;
  // Each run stores its result in icc, so the code below relies on the last run being the one in
  // which no allocation failed.
  failEachAllocation([&] { return icc = CreateICCInfo(profile.data(), profile.size()); },
                     [](ICCInfo* made, bool failed) { EXPECT_EQ(made == nullptr, failed); });
  pixels = original;
  // The position 7, 7 does not shift the work within the buffer: the result must equal that of a
  // conversion from the first byte.
  TransformICCRegionImage(icc, pixels.data(), 7, 7, kWidth, kHeight);
  EXPECT_TRUE(bytesMatch(pixels, expected));
  // Destroying leaves the ICCInfo block itself allocated, so it is freed separately, and
  // afterwards.
  EXPECT_EQ(DestroyICCInfo(icc), 1);
  NALVODRUV_OsFree(icc);
}

// TransformICCImage returns 1 even when it converts nothing, so the untouched pixels and the null
// from CreateICCInfo are what show the refusal.
TEST(Icc, ConvertsNothingForARefusedGrayOrCutProfile) {
  // A curve with a single entry holds a gamma in 8.8 fixed point: 0x0233 is 563 / 256, about 2.2.
  std::vector<Bytes> profiles{makeIccProfile(wideGamutTags({{kAllCurves, iccTable({0x0233})}})),
                              makeIccProfile({{{"kTRC"}, iccGammaTable(1.8, 16)}}, "XYZ ", "GRAY")};
  const Bytes whole = makeIccProfile();
  // Cuts at 0, 3, 6 and so on, beginning with an empty profile and stopping short of the whole
  // one.
  for (size_t size = 0; size < whole.size(); size += 3) {
    profiles.emplace_back(whole.begin(), whole.begin() + size);
  }
  const Bytes original = randomBytes(8);
  for (const Bytes& profile : profiles) {
    Bytes pixels = original;
    EXPECT_EQ(TransformICCImage(pixels.data(), profile.data(), profile.size(), 2, 1), 1);
    EXPECT_EQ(pixels, original);
    EXPECT_EQ(CreateICCInfo(profile.data(), profile.size()), nullptr);
  }
}

TEST(Icc, AcceptsAMatrixProfileOnlyWithOneSharedTable) {
  const Bytes table = iccGammaTable(1.8, 256);
  EXPECT_TRUE(acceptsCurves({{kAllCurves, table}}));
  EXPECT_TRUE(acceptsCurves({{{"bTRC"}, table}}));
  EXPECT_TRUE(acceptsCurves({{kAllCurves, iccFormula(5, {1})}}));
  EXPECT_FALSE(acceptsCurves({}));
  // Equal bytes are not enough: blue has its own copy of the table here, and the profile is
  // refused.
  EXPECT_FALSE(acceptsCurves({{{"rTRC", "gTRC"}, table}, {{"bTRC"}, table}}));
  EXPECT_FALSE(acceptsCurves({{kAllCurves, iccFormula(0, {4})}}));
  EXPECT_FALSE(acceptsCurves({{kAllCurves, iccFormula(3, {5, 1, 0, 0.1, 0.1})}}));

  std::vector<IccTag> curveFirst = wideGamutTags({{kAllCurves, table}});
  // The tags are those accepted above with the first and last exchanged, so their order alone
  // decides.
  std::swap(curveFirst.front(), curveFirst.back());
  EXPECT_FALSE(isAccepted(makeIccProfile(curveFirst)));
}

TEST(Icc, AcceptsOtherProfilesWhateverTheirCurves) {
  std::vector<IccTag> tags = wideGamutTags({{kAllCurves, iccTable({})}});
  Bytes profile = makeIccProfile(tags);
  EXPECT_FALSE(isAccepted(profile));
  // The header takes 128 bytes, the tag count 4 and the first tag's signature 4, which puts that
  // tag's offset at 136. The new offset points far past the end.
  storeBe32(&profile[136], 0xFFFFFFF0);  // where the red colorant lies
  EXPECT_TRUE(isAccepted(profile));

  EXPECT_TRUE(isAccepted(makeIccProfile(tags, "Lab ")));
  EXPECT_TRUE(isAccepted(makeIccProfile({})));
  // With the same curves, a red X of 1.4 is refused and one of 1.6 accepted, so the colorant's
  // value takes part in the rule.
  tags[0].data = iccXyz(1.4, 0.24, 0);
  EXPECT_FALSE(isAccepted(makeIccProfile(tags)));
  tags[0].data = iccXyz(1.6, 0.24, 0);
  EXPECT_TRUE(isAccepted(makeIccProfile(tags)));
  tags[0].data.resize(12);
  EXPECT_TRUE(isAccepted(makeIccProfile(tags)));
}

TEST(Icc, ClassifiesCurves) {
  std::vector<uint16_t> srgb(1024);
  // The four values follow the sRGB curve: 257 / 1023 is 0.2512, and ((0.2512 + 0.055) /
  // 1.055)^2.4 * 65535 gives 3366. The table counts as Named although its other entries are zero.
  srgb[257] = 3366, srgb[513] = 14116, srgb[768] = 34318, srgb[1023] = 65535;
  Bytes wrapping = iccTable({0, 1});
  // The entry count lies at byte 8. Two bytes for each of 0x80000002 entries make 2^32 + 4, which
  // wraps to 4 in 32 bits, just the size of the two entries present.
  storeBe32(&wrapping[8], 0x80000002);

  // Neighbouring cases differ in one detail. {0, 65535} is a straight line, and one less at its
  // end makes it a plain Table. A type 3 formula takes five parameters, so four are Invalid. Type
  // 1 divides by its second parameter, which must not be zero.
  const std::pair<Bytes, CurveClass> cases[] = {
      {iccTable({}), CurveClass::Named},
      {iccTable({0, 65535}), CurveClass::Named},
      {iccTable({0, 65534}), CurveClass::Table},
      {iccTable({0x0300}), CurveClass::Named},
      {iccTable({0x0400}), CurveClass::Gamma},
      {iccTable({0}), CurveClass::Invalid},
      {iccTable(srgb), CurveClass::Named},
      {iccGammaTable(2.2, 1024), CurveClass::Table},
      {wrapping, CurveClass::Invalid},
      {iccXyz(0, 0, 0), CurveClass::Invalid},
      {iccFormula(3, {2.4, 0.95, 0.05, 0.08, 0.04}), CurveClass::Named},
      {iccFormula(3, {2.4, 0.95, 0.05, 0.08}), CurveClass::Invalid},
      {iccFormula(1, {1.3, 1, 0}), CurveClass::Named},
      {iccFormula(1, {2.2, 0, 0}), CurveClass::Invalid},
      {iccFormula(2, {2.2, 1, 0, 3}), CurveClass::Parametric},
      {iccFormula(4, {2.2, 1, 0, 0, 1, 0, 0}), CurveClass::Invalid}};
  for (const auto& [tag, expected] : cases) {
    float gamma = 0;
    formats::icc::TransferFn formula{};
    uint64_t length = 0;
    EXPECT_EQ(parse_gamma(&gamma, &formula, &length, tag.data(), tag.size()), expected)
        << testing::PrintToString(tag);
  }
}

}  // namespace
}  // namespace nalvo::test
