// ICC display profiles, tag by tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace nalvo::test {

// One block of data, with a directory entry for each of its names.
struct IccTag {
  std::vector<std::string> names;
  Bytes data;
};

Bytes iccXyz(double x, double y, double z);
Bytes iccTable(const std::vector<uint16_t>& entries);
Bytes iccGammaTable(double gamma, size_t size);
Bytes iccFormula(uint16_t type, const std::vector<double>& parameters);

// The three colorants of a wide gamut, followed by `curves`.
std::vector<IccTag> wideGamutTags(const std::vector<IccTag>& curves);

Bytes makeIccProfile(const std::vector<IccTag>& tags, const std::string& connectionSpace = "XYZ ",
                     const std::string& colorSpace = "RGB ");

// A wide-gamut profile that the conversion functions accept.
Bytes makeIccProfile();

}  // namespace nalvo::test
