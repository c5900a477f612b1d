// The text forms of dates, rationals and digests.
#include "dng/front/value_export.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace nalvo::dng {

// Flattens model values into plain records and fixed-size text slots. Each text function writes
// straight from the model and does not go through the record. Text that is too long is cut to fit
// its slot: copy returns how many characters it took, at most one less than the slot, so the
// terminator has room.
void exportText(char* text, std::string_view value) {
  text[value.copy(text, NALVO_DNG_TEXT_SIZE - 1)] = '\0';
}

void convertDateTimeInfoClass2Struct(CPNalvoDngDateTimeInfo* record,
                                     const NalvoDngDateTimeInfo* info) {
  const auto [year, month, day, hour, minute, second] = info->dateTime;
  *record = {info->dateOnly, year, month, day, hour, minute, second, {}, info->timeZoneMinutes};
  // This must follow the assignment of the whole record, which zeroes the subseconds.
  exportText(record->subseconds, info->subseconds);
}

// The hours carry the zone's sign, so half an hour west of Greenwich reads "+0:30".
void convertDateTimeInfoClass2Char(char* text, const NalvoDngDateTimeInfo* info) {
  const auto [year, month, day, hour, minute, second] = info->dateTime;
  // The division truncates toward zero and both parts take the sign, so the minutes are printed
  // without theirs: -330 gives -5 and -30, and reads "-5:30".
  const std::div_t zone = std::div(info->timeZoneMinutes, 60);
  std::snprintf(text, NALVO_DNG_TEXT_SIZE, "%04u-%02u-%02uT%02u:%02u:%02u%+d:%02d", year, month,
                day, hour, minute, second, zone.quot, std::abs(zone.rem));
}

void convertDateTimeStroageInfoClass2Struct(CPNalvoDngDateTimeStorageInfo* record,
                                            const NalvoDngDateTimeStorageInfo* info) {
  *record = {info->position, static_cast<uint32_t>(info->format)};
}

void convertDateTimeStroageInfoClass2Char(char* text, const NalvoDngDateTimeStorageInfo* info) {
  // The format comes first here, while the record starts with the position.
  std::snprintf(text, NALVO_DNG_TEXT_SIZE, "%d,%" PRIu64, static_cast<int>(info->format),
                info->position);
}

void convertUrationalClass2Struct(CPNalvoDngUrational* record, const NalvoDngUrational* value) {
  *record = {value->numerator, value->denominator};
}

void convertUrationalClass2Char(char* text, const NalvoDngUrational* value) {
  // The fraction is neither reduced nor divided, so 10/20 stays "10/20" and a zero denominator
  // does no harm.
  std::snprintf(text, NALVO_DNG_TEXT_SIZE, "%u/%u", value->numerator, value->denominator);
}

void convertSrationalClass2Struct(CPNalvoDngSrational* record, const NalvoDngSrational* value) {
  *record = {value->numerator, value->denominator};
}

void convertSrationalClass2Char(char* text, const NalvoDngSrational* value) {
  std::snprintf(text, NALVO_DNG_TEXT_SIZE, "%d/%d", value->numerator, value->denominator);
}

void convertFingerPrintClass2Struct(CPNalvoDngFingerPrint* record,
                                    const NalvoDngFingerPrint* value) {
  convertFingerPrintClass2Char(record->bytes, value);
}

void convertFingerPrintClass2Char(uint8_t* bytes, const NalvoDngFingerPrint* value) {
  // No terminator is added, so the destination needs room for the digest's bytes only.
  std::copy(value->bytes.begin(), value->bytes.end(), bytes);
}

}  // namespace nalvo::dng
