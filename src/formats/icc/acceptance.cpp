// The acceptance rule, which looks at the colorants and the tone curves of a profile.
#include "formats/icc/acceptance.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/bytes.h"
#include "formats/icc/curves.h"

namespace nalvo::formats::icc {
namespace {

using Profile = std::span<const uint8_t>;

constexpr size_t kTagCountOffset = 128;
constexpr size_t kDirectoryOffset = kTagCountOffset + 4;
constexpr size_t kEntrySize = 12;

struct Tag {
  size_t entry;
  std::span<const uint8_t> data;
};

// The last entry of that name counts. One whose data lies outside the profile is missing.
std::optional<Tag> findTag(Profile profile, const char (&name)[5]) {
  if (profile.size() < kDirectoryOffset) return std::nullopt;
  const size_t count = std::min<size_t>(loadBe32(&profile[kTagCountOffset]),
                                        (profile.size() - kDirectoryOffset) / kEntrySize);
  for (size_t entry = count; entry-- > 0;) {
    const uint8_t* fields = &profile[kDirectoryOffset + entry * kEntrySize];
    const uint64_t offset = loadBe32(fields + 4);
    const uint64_t size = loadBe32(fields + 8);
    if (loadBe32(fields) == signatureOf(name) && offset + size <= profile.size()) {
      return Tag{entry, profile.subspan(offset, size)};
    }
  }
  return std::nullopt;
}

// Whether the profile has three colorants that add up to something like the D50 white.
bool isMatrixProfile(Profile profile) {
  constexpr size_t kColorantSize = 20;
  constexpr size_t kValuesOffset = 8;
  constexpr std::array kD50{0.9642F, 1.0F, 0.82491F};

  std::array<float, 3> white{};
  for (const auto& tag :
       {findTag(profile, "rXYZ"), findTag(profile, "gXYZ"), findTag(profile, "bXYZ")}) {
    if (!tag || tag->data.size() < kColorantSize) return false;
    for (size_t i = 0; i < white.size(); ++i) {
      white[i] += loadFixed(&tag->data[kValuesOffset + i * 4]);
    }
  }
  return std::ranges::equal(white, kD50, color_space_almost_equal);
}

// The one curve that all three channels use. A channel without a curve borrows another's.
std::optional<Tag> findSharedCurve(Profile profile) {
  std::optional<Tag> shared;
  for (const auto& tag :
       {findTag(profile, "rTRC"), findTag(profile, "gTRC"), findTag(profile, "bTRC")}) {
    if (!tag) continue;
    if (!shared) shared = tag;
    const bool same =
        tag->data.data() == shared->data.data() && tag->data.size() == shared->data.size();
    // A curve that leads the directory counts as refused, and callers may rely on that.
    if (!same || tag->entry == 0) return std::nullopt;
  }
  return shared;
}

bool isAccepted(cmsHPROFILE opened, Profile profile) {
  if (cmsGetPCS(opened) == cmsSigLabData || !isMatrixProfile(profile)) return true;
  const std::optional<Tag> curve = findSharedCurve(profile);
  if (!curve) return false;

  float gamma = 0;
  TransferFn formula{};
  uint64_t length = 0;
  const CurveClass kind =
      parse_gamma(&gamma, &formula, &length, curve->data.data(), curve->data.size());
  return kind == CurveClass::Invalid || kind == CurveClass::Table;
}

}  // namespace

cmsHPROFILE cmsOpenProfileFromMemTHR(cmsContext context, const void* bytes, uint32_t size) {
  cmsHPROFILE opened = bytes ? ::cmsOpenProfileFromMemTHR(context, bytes, size) : nullptr;
  if (!opened || isAccepted(opened, {static_cast<const uint8_t*>(bytes), size})) return opened;
  cmsCloseProfile(opened);
  return nullptr;
}

cmsHPROFILE cmsOpenProfileFromMem(const void* bytes, uint32_t size) {
  return icc::cmsOpenProfileFromMemTHR(nullptr, bytes, size);
}

}  // namespace nalvo::formats::icc
