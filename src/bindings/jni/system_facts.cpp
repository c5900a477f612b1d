// What the bindings ask of the system, and the version print.
#include <sys/time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "bindings/jni/java_source.h"
#include "bindings/jni/natives.h"
#include "core/io.h"
#include "nalvo/utility.h"

using namespace nalvo;
using namespace nalvo::jni;

int android_sdk_version() {
  return std::atoi(platform::systemProperty("ro.build.version.sdk").data());
}

int android_version() {
  return std::atoi(platform::systemProperty("ro.build.version.release").data());
}

// A line is a name, a number and a unit. The third and the fifth are MemAvailable and Cached.
int64_t availableMemory() {
  const FilePtr file(NALVODRUV_OsFopen(platform::systemFile("/proc/meminfo").data(), "r"));
  int64_t available = 0, cached = 0;
  const bool read = file && std::fscanf(file.get(),
                                        "%*s %*s %*s  %*s %*s %*s  %*s %18" SCNd64
                                        " %*s  %*s %*s %*s  %*s %18" SCNd64,
                                        &available, &cached) == 2;
  return read ? available + cached : 0;
}

int64_t getFileSize(const char* path) { return sizeOfOpened(OpenedFile(path)); }

double gettime() {
  timeval now{};
  if (gettimeofday(&now, nullptr) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

int nalvo_njpeg_get_version() {
  constexpr Logger kLog{"NxBitmapFactory"};
  kLog.print("Build Date\t : %s %s\n", __DATE__, __TIME__);
  return kLog.printWithResult("Version\t : %s %s %s %s\n", "3", "73", "31", "39983");
}

void NJPEG_Date_20190114() {}
