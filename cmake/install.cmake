# What `cmake --install` delivers: the library, its headers, a CMake package and a pkg-config file.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/NalvoCodec)
install(TARGETS nalvocodec EXPORT NalvoCodec INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/nalvo TYPE INCLUDE)
install(EXPORT NalvoCodec NAMESPACE Nalvo:: FILE NalvoCodecConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(NalvoCodecConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NalvoCodecConfigVersion.cmake DESTINATION ${package_dir})

# Paths relative to the file itself keep it true under `--prefix`.
file(RELATIVE_PATH pc_to_include ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/nalvocodec.pc.in nalvocodec.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nalvocodec.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
