// The log and the system properties where there is no Android: a replaceable sink and a table.
#include "platform/system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "nalvo/host.h"

namespace nalvo::platform {
namespace {

void writeToStandardError(int priority, const char* tag, const char* text) {
  const char letter = priority == static_cast<int>(LogPriority::Error)     ? 'E'
                      : priority == static_cast<int>(LogPriority::Warning) ? 'W'
                                                                           : 'I';
  const char* end = std::string_view(text).ends_with('\n') ? "" : "\n";
  std::fprintf(stderr, "%c/%s: %s%s", letter, tag, text, end);
}

struct Property {
  PropertyValue name;
  PropertyValue value;
};

constinit std::atomic<NalvoLogSink> logSink{writeToStandardError};
constinit std::mutex propertyMutex;
constinit std::array<Property, 16> properties{};

// The entry of that name, else the first free one, else null.
Property* entryFor(std::string_view name) {
  for (Property& property : properties) {
    if (property.name[0] == '\0' || name == property.name.data()) return &property;
  }
  return nullptr;
}

bool fits(const char* text) { return text && std::strlen(text) < sizeof(PropertyValue); }

}  // namespace

// A log that goes nowhere drops the line, as Android drops one below its level.
int writeLog(LogPriority priority, const char* tag, const char* text) {
  const NalvoLogSink sink = logSink.load();
  if (!sink) return -EPERM;
  sink(static_cast<int>(priority), tag, text);
  return 1;
}

PropertyValue systemProperty(const char* name) {
  const std::lock_guard lock(propertyMutex);
  const Property* property = entryFor(name);
  return property ? property->value : PropertyValue{};
}

PropertyValue systemFile(const char* path) {
  PropertyValue value = systemProperty(path);
  if (value[0] == '\0') std::strncpy(value.data(), path, value.size() - 1);
  return value;
}

extern "C" NALVO_API NalvoLogSink nalvo_host_set_log_sink(NalvoLogSink sink) {
  return logSink.exchange(sink);
}

extern "C" NALVO_API int nalvo_host_set_property(const char* name, const char* value) {
  if (!fits(name) || !fits(value) || *name == '\0') return 0;
  const std::lock_guard lock(propertyMutex);
  Property* property = entryFor(name);
  if (!property) return 0;
  std::strcpy(property->name.data(), name);
  std::strcpy(property->value.data(), value);
  return 1;
}

}  // namespace nalvo::platform
