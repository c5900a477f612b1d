// The linker routes the library's allocations here, so that a test can make one of them fail.
#include <cerrno>
#include <cstddef>
#include <new>

#include "support/allocation_failure.h"

using nalvo::test::nextAllocationFails;

// Defines a wrapper for each allocation function that the linker's --wrap option redirects: it
// asks nextAllocationFails first, and then either fails in that function's own way or passes the
// arguments on to the real one. The count is shared by all wrappers, so a test can fail the nth
// allocation whatever its form.
#define WRAP(Result, name, parameters, arguments, onFailure) \
  extern "C" Result __real_##name parameters;                \
  extern "C" Result __wrap_##name parameters {               \
    if (nextAllocationFails()) onFailure;                    \
    return __real_##name arguments;                          \
  }

// Parameters and arguments come in their own parentheses, so that the preprocessor takes a list
// with commas as one argument.
WRAP(void*, malloc, (size_t size), (size), return nullptr)
WRAP(void*, calloc, (size_t count, size_t size), (count, size), return nullptr)
WRAP(void*, realloc, (void* block, size_t size), (block, size), return nullptr)
WRAP(int, posix_memalign, (void** block, size_t alignment, size_t size), (block, alignment, size),
     return ENOMEM)

// The forms of operator new.
WRAP(void*, _Znwm, (size_t size), (size), throw std::bad_alloc())
WRAP(void*, _Znam, (size_t size), (size), throw std::bad_alloc())
WRAP(void*, _ZnwmRKSt9nothrow_t, (size_t size, const std::nothrow_t& tag), (size, tag),
     return nullptr)
WRAP(void*, _ZnamRKSt9nothrow_t, (size_t size, const std::nothrow_t& tag), (size, tag),
     return nullptr)
WRAP(void*, _ZnwmSt11align_val_tRKSt9nothrow_t,
     (size_t size, std::align_val_t alignment, const std::nothrow_t& tag), (size, alignment, tag),
     return nullptr)
