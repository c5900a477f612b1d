// The main function of every test program. Set NALVO_TEST_LOG to see the library's log.
#include <gmock/gmock.h>

#include <cstdlib>

#include "nalvo/host.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  if (!std::getenv("NALVO_TEST_LOG")) nalvo_host_set_log_sink(nullptr);
  return RUN_ALL_TESTS();
}

// Hostile sizes must end in a failed allocation, as they do without a sanitizer.
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_options() {
  return "allocator_may_return_null=1:halt_on_error=1";
}
extern "C" [[gnu::visibility("default")]] const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}
