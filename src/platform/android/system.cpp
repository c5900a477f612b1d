// The log and the system properties on Android.
#include "platform/system.h"

#include <android/log.h>
#include <sys/system_properties.h>

#include <cstring>

namespace nalvo::platform {

// Passes log text and property look-ups to Android, returning strings by value in fixed buffers;
// this check guarantees room for the longest value the property call may write.
static_assert(sizeof(PropertyValue) >= PROP_VALUE_MAX);

int writeLog(LogPriority priority, const char* tag, const char* text) {
  // The fixed format keeps percent signs in `text` literal.
  return __android_log_print(static_cast<int>(priority), tag, "%s", text);
}

PropertyValue systemProperty(const char* name) {
  PropertyValue value{};
  __system_property_get(name, value.data());
  return value;
}

PropertyValue systemFile(const char* path) {
  PropertyValue value{};
  std::strncpy(value.data(), path, value.size() - 1);
  return value;
}

}  // namespace nalvo::platform
