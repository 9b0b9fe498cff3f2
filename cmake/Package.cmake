# Installs the library, its headers and a CMake package, so that another
# program can find_package(Brelvik) and link Brelvik::brelvik.
include(CMakePackageConfigHelpers)

set(BRELVIK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brelvik)

install(TARGETS brelvik EXPORT BrelvikTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/network/include/brelvik
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT BrelvikTargets NAMESPACE Brelvik:: DESTINATION ${BRELVIK_PACKAGE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrelvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/BrelvikConfig.cmake
  INSTALL_DESTINATION ${BRELVIK_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/BrelvikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/BrelvikConfig.cmake ${PROJECT_BINARY_DIR}/BrelvikConfigVersion.cmake
  DESTINATION ${BRELVIK_PACKAGE_DIR})
