// Parsing the text form of a date.
#include "dng/container/date_time.h"

#include <cstring>

namespace nalvo::dng {

// Each field is checked by itself, and the day is not compared with the month. A default date, all
// zeros, is invalid.
bool NalvoDngDateTime::isValid() const {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         hour <= 23 && minute <= 59 && second <= 59;
}

bool NalvoDngDateTime::parse(const char* text) {
  for (uint32_t* number : {&year, &month, &day, &hour, &minute, &second}) {
    text += std::strspn(text, " :");
    for (*number = 0; *text >= '0' && *text <= '9'; ++text) {
      *number = *number * 10 + static_cast<uint32_t>(*text - '0');
    }
  }
  return isValid();
}

bool ParseDateTimeTag(NalvoDngStream& stream, const TagEntry& entry, NalvoDngDateTime& value) {
  constexpr uint32_t kTextSize = sizeof "YYYY:MM:DD hh:mm:ss";
  if (!CheckTagType(entry, TagType::Ascii) || entry.count < kTextSize) return false;
  // One byte longer than what is read, so the text ends in a NUL even if the file's does not.
  char text[kTextSize + 1] = {};
  stream.GET(text, kTextSize);
  if (value.parse(text)) return true;
  // A failed parse leaves the numbers it found, which must not pass for a date.
  value = {};
  return text[std::strspn(text, " :0")] == '\0';
}

}  // namespace nalvo::dng
