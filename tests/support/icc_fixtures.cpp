// ICC display profiles, tag by tag.
#include "support/icc_fixtures.h"

#include <algorithm>
#include <cmath>

#include "core/bytes.h"

namespace nalvo::test {
namespace {

void appendWord(Bytes& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  storeBe32(&bytes[bytes.size() - 4], value);
}

// Numbers are stored as signed 16.16 fixed point: 1.0 becomes 65536, and -0.0011 rounds to -72,
// which is kept in two's complement as FFFFFFB8.
void appendFixed(Bytes& bytes, const std::vector<double>& values) {
  for (const double value : values) appendWord(bytes, std::lround(value * 65536));
}

// A tag's data starts with its type, which must be four characters, and a reserved word of zero.
Bytes startTag(const std::string& type) {
  Bytes tag(type.begin(), type.end());
  appendWord(tag, 0);
  return tag;
}

}  // namespace

Bytes iccXyz(double x, double y, double z) {
  Bytes tag = startTag("XYZ ");
  appendFixed(tag, {x, y, z});
  return tag;
}

Bytes iccTable(const std::vector<uint16_t>& entries) {
  Bytes tag = startTag("curv");
  // Readers take the count as a case of its own: 0 entries mean the identity and 1 entry a plain
  // gamma, not a table.
  appendWord(tag, entries.size());
  for (const uint16_t entry : entries) {
    tag.push_back(entry >> 8);
    tag.push_back(entry);
  }
  return tag;
}

Bytes iccGammaTable(double gamma, size_t size) {
  std::vector<uint16_t> entries(size);
  // The input runs from 0 to 1, so the first entry is 0 and the last 65535, and `size` must be at
  // least 2. The conversion cuts off fractions: for gamma 2 and 3 entries the middle is 16383.
  for (size_t i = 0; i < size; ++i) entries[i] = std::pow(i / (size - 1.0), gamma) * 65535;
  return iccTable(entries);
}

Bytes iccFormula(uint16_t type, const std::vector<double>& parameters) {
  Bytes tag = startTag("para");
  // The shift puts the type in the first two bytes and leaves the two reserved ones zero, so 3 is
  // stored as 00 03 00 00.
  appendWord(tag, type << 16);
  appendFixed(tag, parameters);
  return tag;
}

std::vector<IccTag> wideGamutTags(const std::vector<IccTag>& curves) {
  // The columns add up to 0.9642, 1.0 and 0.8249, the white that makeIccProfile() writes in the
  // header. Change one colorant and another must make up for it.
  std::vector<IccTag> tags{{{"rXYZ"}, iccXyz(0.5151, 0.2412, -0.0011)},
                           {{"gXYZ"}, iccXyz(0.2920, 0.6922, 0.0419)},
                           {{"bXYZ"}, iccXyz(0.1571, 0.0666, 0.7841)}};
  tags.insert(tags.end(), curves.begin(), curves.end());
  return tags;
}

Bytes makeIccProfile(const std::vector<IccTag>& tags, const std::string& connectionSpace,
                     const std::string& colorSpace) {
  // The size of 68 makes appendFixed() put the white point at its place in the header. The fields
  // not set here stay zero.
  Bytes profile(68);
  storeBe32(&profile[8], 0x02100000);
  // Both spaces must be four characters long, with blanks as in "RGB ", or the fields behind them
  // shift.
  std::ranges::copy("mntr" + colorSpace + connectionSpace, &profile[12]);
  std::ranges::copy(std::string("acsp"), &profile[36]);
  appendFixed(profile, {0.9642, 1.0, 0.8249});
  profile.resize(128);

  size_t count = 0;
  for (const IccTag& tag : tags) count += tag.names.size();
  appendWord(profile, count);
  // Offsets count from the start of the profile, so the directory's size must be known first. Six
  // names give 128 + 4 + 6 * 12 = 204.
  const size_t dataStart = profile.size() + count * 12;
  Bytes data;
  for (const IccTag& tag : tags) {
    for (const std::string& name : tag.names) {
      appendWord(profile, loadBe32(name.data()));
      appendWord(profile, dataStart + data.size());
      appendWord(profile, tag.data.size());
    }
    data.insert(data.end(), tag.data.begin(), tag.data.end());
    // Each block starts at a multiple of four, while its entry keeps the unpadded size: a table of
    // 3 entries is listed as 18 bytes and takes up 20.
    data.resize((data.size() + 3) / 4 * 4);
  }
  profile.insert(profile.end(), data.begin(), data.end());
  storeBe32(profile.data(), profile.size());
  return profile;
}

Bytes makeIccProfile() {
  return makeIccProfile(wideGamutTags({{{"rTRC", "gTRC", "bTRC"}, iccGammaTable(1.8, 256)}}));
}

}  // namespace nalvo::test
