// Formats log lines for the platform's log.
#include "core/log.h"

#include <cstdarg>
#include <cstdio>

namespace nalvo {

void Logger::print(const char* format, ...) const {
  char text[1024];  // Android cuts a formatted line at this length too.
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  platform::writeLog(priority, tag, text);
}

void Logger::site(const char* function, int number) const { print(siteFormat, function, number); }

}  // namespace nalvo
