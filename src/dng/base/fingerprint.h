// A digest or unique id, as the file stores it.
#pragma once

#include <array>
#include <cstdint>

namespace nalvo::dng {

struct NalvoDngFingerPrint {
  std::array<uint8_t, 16> bytes{};

  bool operator==(const NalvoDngFingerPrint&) const = default;
};

}  // namespace nalvo::dng
