// The built-in spaces and their ICC profiles, as Little CMS reads them.
#include "dng/pipeline/color/color_space.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>

namespace nalvo::dng {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// Takes encoded colours to XYZ twice, through the space's own gamma and matrix and through Little
// CMS with the profile, and then brings the library's answer back through the inverse matrix.
void expectSameColors(const NalvoDngColorSpace& space, const Profile& profile) {
  // A gray space has a 3 by 1 matrix, so its column count tells which pixel layout Little CMS must
  // be given.
  const bool isGray = space.matrixToPCS().cols() == 1;
  const Profile xyz(cmsCreateXYZProfile(), cmsCloseProfile);
  // Doubles on both sides avoid rounding to integer samples. The relative intent maps the
  // profile's white to the D50 white of the connection space, which is what matrixToPCS() yields
  // as well.
  cmsHTRANSFORM transform =
      cmsCreateTransform(profile.get(), isGray ? TYPE_GRAY_DBL : TYPE_RGB_DBL, xyz.get(),
                         TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(transform, nullptr);
  for (const NalvoDngVector3& encoded :
       {NalvoDngVector3(1, 1, 1), {0.8, 0.3, 0.1}, {0.2, 0.6, 0.9}}) {
    NalvoDngVector linear(isGray ? 1 : 3);
    for (uint32_t i = 0; i < linear.count(); ++i) {
      // The matrices work on linear light, so the gamma is undone first. For gray only the first
      // component counts, giving the levels 1, 0.8 and 0.2.
      linear[i] = space.getGammaFunction().evaluateInverse(encoded[i]);
    }
    NalvoDngVector3 theirs;
    cmsDoTransform(transform, encoded.begin(), theirs.begin(), 1);
    EXPECT_LT(getDistance(space.matrixToPCS() * linear, theirs), 1e-3);
    EXPECT_LT(getDistance(space.matrixFromPCS() * theirs, linear), 1e-3);
  }
  cmsDeleteTransform(transform);
}

TEST(ColorSpace, SrgbIsTheStandardOne) {
  // The reference is a profile that Little CMS builds itself, so this check does not depend on the
  // ICC bytes tested below.
  expectSameColors(NalvoDngSpace_sRGB::GET(), {cmsCreate_sRGBProfile(), cmsCloseProfile});
}

TEST(ColorSpace, EachProfileDescribesItsSpace) {
  struct Case {
    const NalvoDngColorSpace& space;
    const char* name;
    uint32_t size;
  };
  uint32_t size = 0;
  const uint8_t* data = nullptr;
  for (const Case& c : {Case{NalvoDngSpace_sRGB::GET(), "sRGB IEC61966-2.1", 3144},
                        Case{NalvoDngSpace_AdobeRGB::GET(), "Adobe RGB (1998)", 560},
                        Case{NalvoDngSpace_ColorMatch::GET(), "ColorMatch RGB", 560},
                        Case{NalvoDngSpace_ProPhoto::GET(), "ProPhoto RGB", 940},
                        Case{NalvoDngSpace_GrayGamma18::GET(), "Gray Gamma 1.8", 408},
                        Case{NalvoDngSpace_GrayGamma22::GET(), "Gray Gamma 2.2", 408}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.space.resetICCProfile(size, data));
    EXPECT_EQ(size, c.size);
    const Profile profile(cmsOpenProfileFromMem(data, size), cmsCloseProfile);
    ASSERT_NE(profile, nullptr);
    // The longest name has 17 characters, so 32 bytes hold it with its terminator.
    char name[32] = "";
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", name, sizeof name);
    EXPECT_STREQ(name, c.name);
    EXPECT_DOUBLE_EQ(cmsGetProfileVersion(profile.get()), 2.1);
    expectSameColors(c.space, profile);
  }
  // Both variables still describe the last profile of the loop, so the null pointer proves that a
  // space without a profile clears it and does not just return false.
  EXPECT_FALSE(NalvoDngSpace_fakeRGB::GET().resetICCProfile(size, data));
  EXPECT_EQ(data, nullptr);
}

}  // namespace
}  // namespace nalvo::dng
