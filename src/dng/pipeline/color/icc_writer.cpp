// The header, tag table and tags of a matrix or gray ICC profile.
#include "dng/pipeline/color/icc_writer.h"

#include <cmath>
#include <initializer_list>

#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

// Builds an ICC profile in memory. `writeDisplayProfile` first makes the data of each tag, then
// appends the header, the tag table and the data in that order. Each `Bytes` method appends its
// field and returns the object, so a chain of calls reads in file order. Offsets enter the table
// before the data is attached, so they hold only while the header and table take exactly the bytes
// counted for them.
constexpr size_t kHeaderSize = 128;
constexpr size_t kTagEntrySize = 12;

// Big-endian, as everything in a profile is.
struct Bytes : std::vector<uint8_t> {
  Bytes& u16(uint32_t value) {
    push_back(static_cast<uint8_t>(value >> 8));
    push_back(static_cast<uint8_t>(value));
    return *this;
  }
  Bytes& u32(size_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
  Bytes& text(std::string_view characters) {
    for (const char character : characters) push_back(character);
    return *this;
  }
  Bytes& zeros(size_t count) {
    for (; count > 0; --count) push_back(0);
    return *this;
  }
  Bytes& xyz(double x, double y, double z) {
    // Signed fixed point with 16 fractional bits: 1.0 becomes 0x00010000 and 0.9642 becomes
    // 0x0000F6D6. A negative component passes through int32 and so ends up in two's complement.
    for (const double value : {x, y, z}) u32(static_cast<uint32_t>(roundToInt32(value * 65536.0)));
    return *this;
  }
  // The connection space's white as the ICC rounds it.
  Bytes& d50() { return xyz(0.9642, 1.0, 0.8249); }
};

// Data that one or more tags share.
struct Tag {
  std::vector<std::string_view> signatures;
  Bytes data;
};

Bytes ofType(std::string_view type) { return Bytes().text(type).zeros(4); }

Bytes descriptionData(std::string_view description) {
  constexpr size_t kEmptyTranslations = 8 + 70;
  // The stated length counts the terminating zero, which is the first of the zeros written after
  // the text.
  return ofType("desc").u32(description.size() + 1).text(description).zeros(1 + kEmptyTranslations);
}

// A single exponent where the encoding is a power curve, and a table where it is not.
Bytes curveData(const NalvoDng1dFunction& encoding) {
  constexpr uint32_t kTableEntries = 1024;
  const auto exponentAt = [&](double y) {
    // For y = x^(1/g) the inverse is y^g, so this ratio of logarithms is g at every y. Equal
    // results at two distant points therefore mark a power curve.
    return std::log(encoding.evaluateInverse(y)) / std::log(y);
  };
  Bytes data = ofType("curv");
  if (std::abs(exponentAt(0.25) - exponentAt(0.75)) < 1e-6) {
    // A count of one makes a reader take the entry as an exponent with 8 fractional bits: 2.2 is
    // stored as 563.
    return data.u32(1).u16(roundToUint32(exponentAt(0.5) * 256.0));
  }
  data.u32(kTableEntries);
  for (uint32_t i = 0; i < kTableEntries; ++i) {
    // The inverse is sampled because the tag leads from encoded values to linear ones.
    data.u16(roundToUint32(encoding.evaluateInverse(i / (kTableEntries - 1.0)) * UINT16_MAX));
  }
  return data;
}

Bytes header(uint32_t size, bool isGray) {
  constexpr uint32_t kVersion21 = 0x02100000;
  constexpr size_t kPlatformToIntent = 28;
  Bytes bytes;
  bytes.u32(size).zeros(4).u32(kVersion21).text("mntr").text(isGray ? "GRAY" : "RGB ").text("XYZ ");
  bytes.u16(2000).u16(1).u16(1).zeros(6);  // a fixed date, so that the bytes never change
  bytes.text("acsp").zeros(kPlatformToIntent).d50();
  return bytes.zeros(kHeaderSize - bytes.size());
}

}  // namespace

std::vector<uint8_t> writeDisplayProfile(std::string_view description, const NalvoDngMatrix& toPcs,
                                         const NalvoDng1dFunction& encoding, uint32_t size) {
  const bool isGray = toPcs.cols() == 1;
  const auto primary = [&](uint32_t col) -> Bytes {
    return ofType("XYZ ").xyz(toPcs[0][col], toPcs[1][col], toPcs[2][col]);
  };
  std::vector<Tag> tags{{{"desc"}, descriptionData(description)},
                        {{"cprt"}, ofType("text").text("No copyright, use freely").zeros(1)},
                        {{"wtpt"}, ofType("XYZ ").d50()}};
  if (isGray) {
    tags.push_back({{"kTRC"}, curveData(encoding)});
  } else {
    tags.push_back({{"rXYZ"}, primary(0)});
    tags.push_back({{"gXYZ"}, primary(1)});
    tags.push_back({{"bXYZ"}, primary(2)});
    tags.push_back({{"rTRC", "gTRC", "bTRC"}, curveData(encoding)});
  }

  size_t entries = 0;
  for (const Tag& tag : tags) entries += tag.signatures.size();
  Bytes profile = header(size, isGray).u32(entries);
  // Offsets count from the start of the profile. RGB has nine signatures, so its data starts at
  // 128 + 4 + 9 * 12 = 240.
  const size_t dataStart = profile.size() + entries * kTagEntrySize;
  Bytes data;
  for (const Tag& tag : tags) {
    for (const std::string_view signature : tag.signatures) {
      // `data` grows only after this loop, so all signatures of one tag point at the same bytes.
      profile.text(signature).u32(dataStart + data.size()).u32(tag.data.size());
    }
    data.insert(data.end(), tag.data.begin(), tag.data.end());
    // Each tag starts on a multiple of 4. The size in the table leaves this padding out, and the
    // outer remainder turns a padding of 4 into 0.
    data.zeros((4 - data.size() % 4) % 4);
  }
  profile.insert(profile.end(), data.begin(), data.end());
  // Fills up with zeros to the size that the header already states.
  profile.resize(size);
  return profile;
}

}  // namespace nalvo::dng
