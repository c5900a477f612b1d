# Language level, warnings and code generation for everything in the project.

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# Without contraction, floating-point results are the same on every processor.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-semantic-interposition)
if(NALVO_WERROR)
  add_compile_options(-Werror)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # SSE4 is the baseline, as in Android's x86-64 ABI; AVX2 is chosen at run time.
  add_compile_options(-march=x86-64-v2)
  add_compile_definitions(HWY_DISABLE_PCLMUL_AES
    "HWY_DISABLED_TARGETS=(HWY_SCALAR|HWY_EMU128|HWY_SSSE3|HWY_AVX3|HWY_AVX3_DL)")
else()
  # NEON alone: no SVE, and nothing to choose at run time.
  add_compile_definitions(HWY_COMPILE_ONLY_STATIC)
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)
endif()

if(NALVO_SANITIZERS)
  add_compile_options(-fsanitize=${NALVO_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${NALVO_SANITIZERS})
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
