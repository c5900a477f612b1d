// Log lines. The number in one is a fixed site number that people search logs for, not __LINE__.
#pragma once

#include "platform/system.h"

namespace nalvo {

using platform::LogPriority;

// One tag of the log. A module keeps its own as a constant.
struct Logger {
  const char* tag;
  LogPriority priority = LogPriority::Info;
  const char* siteFormat = "[%s:%d]";

  [[gnu::cold, gnu::format(printf, 2, 3)]] void print(const char* format, ...) const;
  // The same, passing on what the platform's log returned for the line.
  [[gnu::cold, gnu::format(printf, 2, 3)]] int printWithResult(const char* format, ...) const;

  // The usual line: the function's name and the site.
  [[gnu::cold]] void site(const char* function, int number) const;

  // Logs the usual line and passes `result` on.
  template <typename Result>
  Result fail(Result result, const char* function, int number) const {
    site(function, number);
    return result;
  }

  // Logs a line of another form and passes `result` on.
  template <typename Result, typename... Values>
  Result failPrinting(Result result, const char* format, Values... values) const {
    if constexpr (sizeof...(values) == 0) {
      print("%s", format);
    } else {
      print(format, values...);
    }
    return result;
  }
};

inline constexpr Logger kJpegLog{"NJPEG"};
inline constexpr Logger kJpegStatLog{"NJPEG_STAT", LogPriority::Info, "[%s:%d]\n"};

}  // namespace nalvo
