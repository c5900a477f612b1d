// The log and the system properties. android/ forwards to the platform; host/ stands in for it.
#pragma once

#include <array>

namespace nalvo::platform {

enum class LogPriority { Info = 4, Warning = 5, Error = 6 };

// Returns what Android's log returns: 1 when the line was written, -EPERM when it was dropped.
int writeLog(LogPriority priority, const char* tag, const char* text);

// Zero-terminated, and as long as Android lets a value be.
using PropertyValue = std::array<char, 92>;

// The empty text for a property that is not set.
PropertyValue systemProperty(const char* name);

// Where a file of the device is found: `path` itself, unless a host has a substitute for it.
PropertyValue systemFile(const char* path);

}  // namespace nalvo::platform
