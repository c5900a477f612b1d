// Filling, merging and querying profiling records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "nalvo/jpeg_statistics.h"

// Profiling records are fixed tables of named entries, each with a time and a call count, which
// are filled by name, summed over several runs, sorted and queried. jpeg_get_index turns a name
// into a slot, and the queries go through findEntry or countEntries with one of three match
// functions. The stat_ functions work on the global jsInfo, the others on the caller's record. A
// merge needs the same names in the same order on both sides, so sorting one record beforehand can
// make it fail.
static_assert(sizeof(JpegStatEntry) == 136);
// One flat block without padding: 512 bytes of text, six 32-bit fields and 1024 entries of 136
// bytes, 139,800 bytes in all. A changed field stops the build here.
static_assert(sizeof(JpegStatInfo) == 512 + 6 * 4 + 1024 * 136);

JpegStatInfo jsInfo;

namespace {

// Keeps "no such entry" apart from a genuine time or count of 0.
constexpr int32_t kAbsent = -1;
// Stored times are divided by this and truncated, so 1999 reads as 1 and 999 as 0.
constexpr int32_t kTimeUnit = 1000;

// Callers fill records themselves, so neither the count nor the terminators are taken on trust.
template <typename Record>
auto entriesOf(Record& record) {
  // A count of -5 gives an empty span and one beyond the table gives the whole table, so loops
  // over the result stay inside entries.
  const int32_t count = std::clamp<int32_t>(record.entryCount, 0, NALVO_STAT_MAX_ENTRIES);
  return std::span(record.entries, static_cast<size_t>(count));
}

// The view points into the entry and is bounded by the field, even when all of its bytes are used
// and no terminator follows.
std::string_view nameOf(const JpegStatEntry& entry) {
  return {entry.name, strnlen(entry.name, sizeof entry.name)};
}

// copy returns the number of characters it took, which is also where the terminator goes. In a
// field of 8, "abc" is ended at index 3, and a text of ten characters keeps 7 and is ended at
// index 7. The field must not be empty.
void storeText(std::span<char> field, std::string_view text) {
  field[text.copy(field.data(), field.size() - 1)] = '\0';
}

using Match = bool (*)(std::string_view name, std::string_view text);

// Cuts the text as storeText does. Otherwise an overlong name would never match its stored form,
// and jpeg_get_index would append it again on each call.
bool equals(std::string_view name, std::string_view text) {
  return name == text.substr(0, NALVO_STAT_NAME_SIZE - 1);
}
// An empty prefix or postfix matches every entry.
bool startsWith(std::string_view name, std::string_view text) { return name.starts_with(text); }
bool endsWith(std::string_view name, std::string_view text) { return name.ends_with(text); }

const JpegStatEntry* findEntry(const JpegStatInfo* record, Match matches, const char* text,
                               int32_t index = 0) {
  if (!record || !text || index < 0) return nullptr;
  for (const JpegStatEntry& entry : entriesOf(*record)) {
    // The index counts down on matches alone. With matches in slots 2 and 5 and index 1, slot 2
    // lowers it to 0 and slot 5 is returned.
    if (matches(nameOf(entry), text) && index-- == 0) return &entry;
  }
  return nullptr;
}

int32_t countEntries(const JpegStatInfo* record, Match matches, const char* text) {
  if (!record || !text) return 0;
  return static_cast<int32_t>(std::ranges::count_if(
      entriesOf(*record), [&](const auto& entry) { return matches(nameOf(entry), text); }));
}

int32_t timeOrAbsent(const JpegStatEntry* entry) {
  return entry ? static_cast<int32_t>(entry->time / kTimeUnit) : kAbsent;
}

// The name still belongs to the record, so clearing or sorting the record changes what the pointer
// shows.
const char* nameOrNull(const JpegStatEntry* entry) { return entry ? entry->name : nullptr; }

}  // namespace

void jpeg_set_stat_info(JpegStatInfo* record) {
  if (record) std::memset(record, 0, sizeof *record);
}

void jpeg_set_argument(JpegStatInfo* record, const char* fileName, int32_t width, int32_t height,
                       int32_t sampleSize, int32_t decodedWidth, int32_t decodedHeight) {
  if (!record) return;
  storeText(record->fileName, fileName ? fileName : "");
  record->width = width;
  record->height = height;
  record->sampleSize = sampleSize;
  record->decodedWidth = decodedWidth;
  record->decodedHeight = decodedHeight;
}

int32_t jpeg_get_index(JpegStatInfo* record, const char* name) {
  if (!record || !name) return kAbsent;
  if (const JpegStatEntry* entry = findEntry(record, equals, name)) {
    return static_cast<int32_t>(entry - record->entries);
  }
  const auto index = static_cast<int32_t>(entriesOf(*record).size());
  if (index == NALVO_STAT_MAX_ENTRIES) return kAbsent;
  // Time and calls of the new slot are left as they are, so a record has to be cleared with
  // jpeg_set_stat_info before its first use.
  storeText(record->entries[index].name, name);
  record->entryCount = index + 1;
  return index;
}

int32_t accumulate_stat_info(JpegStatInfo* destination, const JpegStatInfo* source) {
  if (!destination || !source) return kAbsent;
  // The first merge copies the whole record, file name and sizes included; later ones add times
  // and calls and return 1.
  if (destination->entryCount == 0) {
    *destination = *source;
    return 0;
  }
  const auto sums = entriesOf(*destination);
  // Equal counts and pairwise equal names make slot i mean the same entry on both sides, which the
  // loop below relies on.
  if (destination->entryCount != source->entryCount ||
      !std::ranges::equal(sums, entriesOf(*source), {}, nameOf, nameOf)) {
    return kAbsent;
  }
  for (size_t i = 0; i < sums.size(); ++i) {
    sums[i].time += source->entries[i].time;
    sums[i].calls += source->entries[i].calls;
  }
  return 1;
}

int sort_func(const void* firstEntry, const void* secondEntry) {
  const auto first = static_cast<int32_t>(static_cast<const JpegStatEntry*>(firstEntry)->time);
  const auto second = static_cast<int32_t>(static_cast<const JpegStatEntry*>(secondEntry)->time);
  if (first == second) return 0;
  // The larger time sorts first.
  return first > second ? -1 : 1;
}

void jpeg_stat_sort(JpegStatInfo* record) {
  if (!record) return;
  // Entries move, so slots handed out by jpeg_get_index earlier no longer fit. qsort leaves the
  // order of equal times open.
  std::qsort(record->entries, entriesOf(*record).size(), sizeof(JpegStatEntry), sort_func);
}

void stat_set_info() { jpeg_set_stat_info(&jsInfo); }

void stat_set_argument(const char* fileName, int32_t width, int32_t height, int32_t sampleSize,
                       int32_t decodedWidth, int32_t decodedHeight) {
  jpeg_set_argument(&jsInfo, fileName, width, height, sampleSize, decodedWidth, decodedHeight);
}

int32_t stat_accumulate(JpegStatInfo* destination) {
  return accumulate_stat_info(destination, &jsInfo);
}

int32_t get_method_time(const JpegStatInfo* record, const char* name) {
  return timeOrAbsent(findEntry(record, equals, name));
}

int32_t get_method_call_times(const JpegStatInfo* record, const char* name) {
  const JpegStatEntry* entry = findEntry(record, equals, name);
  return entry ? static_cast<int32_t>(entry->calls) : kAbsent;
}

int32_t get_method_time_prefix(const JpegStatInfo* record, const char* prefix, int32_t index) {
  return timeOrAbsent(findEntry(record, startsWith, prefix, index));
}

const char* get_method_name_prefix(const JpegStatInfo* record, const char* prefix, int32_t index) {
  return nameOrNull(findEntry(record, startsWith, prefix, index));
}

int32_t get_method_num_of_prefix(const JpegStatInfo* record, const char* prefix) {
  return countEntries(record, startsWith, prefix);
}

int32_t get_method_time_postfix(const JpegStatInfo* record, const char* postfix, int32_t index) {
  return timeOrAbsent(findEntry(record, endsWith, postfix, index));
}

const char* get_method_name_postfix(const JpegStatInfo* record, const char* postfix,
                                    int32_t index) {
  return nameOrNull(findEntry(record, endsWith, postfix, index));
}

int32_t get_method_num_of_postfix(const JpegStatInfo* record, const char* postfix) {
  return countEntries(record, endsWith, postfix);
}

char* reverse_string(char* text) {
  // Reverses bytes in place and leaves the terminator where it is, so the text must be writable.
  if (text) std::reverse(text, text + std::strlen(text));
  return text;
}
