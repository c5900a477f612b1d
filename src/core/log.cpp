// Formats log lines for the platform's log.
#include "core/log.h"

#include <cstdarg>
#include <cstdio>

namespace nalvo {
namespace {

int writeFormatted(const Logger& log, const char* format, va_list values) {
  char text[1024];  // Android cuts a formatted line at this length too.
  std::vsnprintf(text, sizeof text, format, values);
  return platform::writeLog(log.priority, log.tag, text);
}

}  // namespace

void Logger::print(const char* format, ...) const {
  va_list values;
  va_start(values, format);
  writeFormatted(*this, format, values);
  va_end(values);
}

int Logger::printWithResult(const char* format, ...) const {
  va_list values;
  va_start(values, format);
  const int result = writeFormatted(*this, format, values);
  va_end(values);
  return result;
}

void Logger::site(const char* function, int number) const { print(siteFormat, function, number); }

}  // namespace nalvo
