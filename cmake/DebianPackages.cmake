# Debian packages made with CPack, one per install component:
#   brelvik          (programs)     the window, the trainer, the desktop entry and the icon
#   libbrelvik-dev   (development)  the headers, the static library, the CMake and pkg-config files
#   python3-brelvik  (python)       the Python package brelvik, when it is built
# Build them from a release build without tests:
#   cmake --preset programs && cmake --build --preset programs && cpack --preset programs
set(BRELVIK_DEB_PROGRAMS brelvik)
set(BRELVIK_DEB_DEVELOPMENT libbrelvik-dev)
set(BRELVIK_DEB_PYTHON python3-brelvik)
set(BRELVIK_DEB_COMPONENTS programs development)
if(TARGET _brelvik)
  list(APPEND BRELVIK_DEB_COMPONENTS python)
endif()

# Each package carries the licence and the changelog where Debian looks for
# them. The changelog's first entry names the version being packaged (the
# package test checks it); gzip -n leaves the time out, so the file is the
# same in every build.
set(BRELVIK_DEB_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/debian-changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BRELVIK_DEB_CHANGELOG})
execute_process(COMMAND gzip -9nc ${BRELVIK_DEB_CHANGELOG}
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(component IN LISTS BRELVIK_DEB_COMPONENTS)
  string(TOUPPER ${component} COMPONENT)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${BRELVIK_DEB_${COMPONENT}} COMPONENT ${component})
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${BRELVIK_DEB_${COMPONENT}} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelvik)
set(CPACK_PACKAGE_VENDOR "The Brelvik developers")
# The first line of both packages' descriptions.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "The Brelvik developers <brelvik@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_COMPONENTS_ALL ${BRELVIK_DEB_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs' shared libraries as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${BRELVIK_DEB_PROGRAMS})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
# Qt loads these as plugins, so dpkg-shlibdeps does not see them: the platform
# plugins, without which the window cannot open, and Qt SVG's icon engine,
# which draws the window's icon.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "The programs: brelvik-demo, a window that shows a three-layer network
learning, live, to tell how many of ten check boxes are ticked, and
brelvik-trainer, which replays the window's training run in a terminal and
reports how well the network does on every input pattern.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${BRELVIK_DEB_DEVELOPMENT})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "The library for C++20 programs: the class TBrelvik, a fully connected
network with one hidden layer of logistic units, trained by on-line gradient
descent with results that are the same bit for bit on every run, and saving
and loading of trained networks as text. This package holds the headers, the
static library, and the files for CMake (find_package(Brelvik)) and
pkg-config (brelvik).")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${BRELVIK_DEB_PYTHON})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The extension module is built for this python3's version (its file name
# says so); NumPy and scikit-learn are imported by the package's Python code,
# so dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${BRELVIK_PYTHON_VERSION}), python3 (<< ${BRELVIK_PYTHON_NEXT_VERSION}), python3-numpy, python3-sklearn")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "The Python package brelvik: the network class TBrelvik as brelvik.Network,
and BrelvikClassifier and BrelvikRegressor, scikit-learn estimators that
train as brelvik-trainer fit does (the same model bit for bit) and share
its model files.")

include(CPack)
