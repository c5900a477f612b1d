// Dates as EXIF writes them, and where in the file they were found.
#pragma once

#include <cstdint>
#include <string>

#include "dng/base/stream.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

struct NalvoDngDateTime {
  uint32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;

  bool operator==(const NalvoDngDateTime&) const = default;

  bool isValid() const;
  // Six numbers between blanks and colons; those that are missing are 0. Returns isValid().
  bool parse(const char* text);
};

struct NalvoDngDateTimeInfo {
  // One minute beyond the furthest zone.
  static constexpr int32_t kNoTimeZone = -901;

  bool dateOnly = true;
  NalvoDngDateTime dateTime;
  std::string subseconds;
  int32_t timeZoneMinutes = kNoTimeZone;

  bool isValid() const { return dateTime.isValid(); }
};

enum class NalvoDngDateTimeFormat : uint32_t { Unknown = 0, ExifText = 1 };

struct NalvoDngDateTimeStorageInfo {
  uint64_t position = kNoPosition;
  NalvoDngDateTimeFormat format = NalvoDngDateTimeFormat::Unknown;

  bool isValid() const { return position != kNoPosition; }
};

// True for a valid date, and for the blanks or zeros that stand for an unknown one, which give
// all fields 0.
bool ParseDateTimeTag(NalvoDngStream& stream, const TagEntry& entry, NalvoDngDateTime& value);

}  // namespace nalvo::dng
