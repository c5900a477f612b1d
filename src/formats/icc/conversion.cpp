// Making, using and releasing a transform to sRGB.
#include <utility>

#include "core/memory.h"
#include "formats/icc/acceptance.h"
#include "nalvo/icc.h"

using namespace nalvo;

namespace {

// Fills `icc`, which needs DestroyICCInfo either way.
bool makeTransform(ICCInfo& icc, const uint8_t* profile, uint32_t size) {
  // The qualifier picks the wrapper and not the Little CMS function of the same name, so a
  // readable profile can also give null.
  icc.inputProfile = formats::icc::cmsOpenProfileFromMem(profile, size);
  if (!icc.inputProfile) return false;
  icc.outputProfile = cmsCreate_sRGBProfile();
  if (!icc.outputProfile) return false;
  // Without the soft-proofing flag Little CMS ignores the proofing profile, so null will do and
  // this is a plain transform from the input to sRGB.
  icc.transform = cmsCreateProofingTransform(icc.inputProfile, TYPE_RGB_8, icc.outputProfile,
                                             TYPE_RGB_8, nullptr, INTENT_PERCEPTUAL, 0, 0);
  return icc.transform != nullptr;
}

}  // namespace

ICCInfo* CreateICCInfo(const uint8_t* profile, uint32_t size) {
  MallocPtr<ICCInfo> icc = allocateRecord<ICCInfo>();
  if (icc && makeTransform(*icc, profile, size)) return icc.release();
  // Releases what was built so far but not the record itself, which the smart pointer frees on
  // return. The pointer may be null here.
  DestroyICCInfo(icc.get());
  return nullptr;
}

void TransformICCRegionImage(const ICCInfo* icc, uint8_t* pixels, uint32_t /*x*/, uint32_t /*y*/,
                             uint32_t width, uint32_t height) {
  if (!icc || !icc->transform || !pixels) return;
  // Line by line, because Little CMS counts strides in 32 bits.
  for (size_t y = 0; y < height; ++y) {
    uint8_t* line = pixels + y * width * 4;
    cmsDoTransform(icc->transform, line, line, width);
  }
}

int TransformICCImage(uint8_t* pixels, const uint8_t* profile, uint32_t size, uint32_t width,
                      uint32_t height) {
  ICCInfo icc{};
  // A profile that is unreadable or refused leaves the pixels as they are, and the result is still
  // 1.
  if (makeTransform(icc, profile, size)) TransformICCRegionImage(&icc, pixels, 0, 0, width, height);
  DestroyICCInfo(&icc);
  return 1;
}

int DestroyICCInfo(ICCInfo* icc) {
  if (!icc) return 0;
  // The record is emptied first, so a second call finds nothing to release.
  const ICCInfo held = std::exchange(*icc, {});
  if (held.transform) cmsDeleteTransform(held.transform);
  int closed = 0;
  for (cmsHPROFILE profile : {held.inputProfile, held.outputProfile, held.spareProfile}) {
    if (profile) closed = cmsCloseProfile(profile);
  }
  return closed;
}
