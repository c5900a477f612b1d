# The library: compiled once, then linked as the shared object that ships and as an archive
# through which tests reach the hidden parts.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(hwy CONFIG REQUIRED)
find_path(LCMS2_INCLUDE_DIR lcms2.h REQUIRED)
find_library(LCMS2_LIBRARY lcms2 REQUIRED)

file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/*.cpp)
if(ANDROID)
  list(FILTER sources EXCLUDE REGEX "/src/platform/host/")
else()
  list(FILTER sources EXCLUDE REGEX "/src/platform/android/")
endif()

# Left to itself, the compiler packs the bit reader's scalars into vector registers.
set_source_files_properties(src/jpeg/entropy/sequential_mcu.cpp src/jpeg/entropy/progressive_mcu.cpp
  PROPERTIES COMPILE_OPTIONS -fno-tree-slp-vectorize)

add_library(nalvo_objects OBJECT ${sources})
target_include_directories(nalvo_objects PUBLIC include src)
target_include_directories(nalvo_objects SYSTEM PUBLIC ${LCMS2_INCLUDE_DIR})
target_compile_definitions(nalvo_objects PUBLIC CMS_NO_REGISTER_KEYWORD)
target_link_libraries(nalvo_objects PUBLIC hwy::hwy PNG::PNG ZLIB::ZLIB ${LCMS2_LIBRARY} Threads::Threads)
if(ANDROID)
  target_link_libraries(nalvo_objects PUBLIC log jnigraphics)
endif()
if(NALVO_FUZZERS)
  target_compile_options(nalvo_objects PRIVATE -fsanitize=fuzzer-no-link)
endif()

add_library(nalvocodec SHARED)
target_link_libraries(nalvocodec PRIVATE nalvo_objects)
target_include_directories(nalvocodec INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
set(exports ${PROJECT_SOURCE_DIR}/cmake/exports.map)
target_link_options(nalvocodec PRIVATE LINKER:-Bsymbolic-functions LINKER:--version-script=${exports})
set_target_properties(nalvocodec PROPERTIES LINK_DEPENDS ${exports})
if(NOT NALVO_SANITIZERS)  # A sanitizer's runtime arrives with the executable.
  target_link_options(nalvocodec PRIVATE LINKER:--no-undefined)
endif()

add_library(nalvo_internal STATIC EXCLUDE_FROM_ALL)
target_link_libraries(nalvo_internal PUBLIC nalvo_objects)
