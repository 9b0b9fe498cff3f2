# Installs the library, its headers, a CMake package and a pkg-config file, so
# that another program can find_package(Brelvik 1.0) and link Brelvik::brelvik,
# or compile with `pkg-config --cflags --libs brelvik`. All of it belongs to
# the install component `development`.
include(CMakePackageConfigHelpers)

set(BRELVIK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brelvik)

install(TARGETS brelvik EXPORT BrelvikTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT BrelvikTargets NAMESPACE Brelvik:: DESTINATION ${BRELVIK_PACKAGE_DIR} COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrelvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/BrelvikConfig.cmake
  INSTALL_DESTINATION ${BRELVIK_PACKAGE_DIR})
# find_package(Brelvik 1.x) accepts any version 1.y with y >= x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/BrelvikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/BrelvikConfig.cmake ${PROJECT_BINARY_DIR}/BrelvikConfigVersion.cmake
  DESTINATION ${BRELVIK_PACKAGE_DIR} COMPONENT development)

# The pkg-config file finds the prefix from its own place, so that the files
# can be installed under any prefix. An instrumented library brings its
# sanitizers' link flags along, as Brelvik::brelvik does.
file(RELATIVE_PATH BRELVIK_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" BRELVIK_PC_TO_PREFIX "${BRELVIK_PC_TO_PREFIX}")
set(BRELVIK_PC_LINK_FLAGS "")
if(BRELVIK_SANITIZE)
  list(JOIN BRELVIK_SANITIZER_FLAGS " " flags)
  set(BRELVIK_PC_LINK_FLAGS " ${flags}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/brelvik.pc.in ${PROJECT_BINARY_DIR}/brelvik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/brelvik.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
