# Installs the Python package alone (the component python) under a scratch
# <work>/usr/local and checks that it lands where Debian's python3 looks
# under /usr/local, lib/python<major>.<minor>/dist-packages (or in the
# directory the build was configured with), holding the package's files and
# nothing else, and that python3 imports it from there.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DPYTHON=<python3> -DPYTHON_VERSION=<major.minor>
#         -DPYTHON_MODULE=<the extension's file name> [-DINSTALL_DIR=<configured directory>]
#         -P check_python_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/usr/local)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component python --prefix ${prefix})

if(INSTALL_DIR)
  set(site ${prefix}/${INSTALL_DIR})
else()
  set(site ${prefix}/lib/python${PYTHON_VERSION}/dist-packages)
endif()
set(expected __init__.py _cells.py _data.py _estimators.py _fit_record.py _network.py _sklearn_compat.py ${PYTHON_MODULE})
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${site}/brelvik ${site}/brelvik/*)
list(SORT found)
# Whatever else the component installs (its copyright and changelog) is not in lib.
file(GLOB_RECURSE in_lib LIST_DIRECTORIES false ${prefix}/lib/*)
list(LENGTH in_lib in_lib_count)
list(LENGTH expected expected_count)
if(NOT "${found}" STREQUAL "${expected}" OR NOT in_lib_count EQUAL expected_count)
  string(REPLACE ";" "\n  " in_lib "${in_lib}")
  string(REPLACE ";" ", " expected "${expected}")
  message(FATAL_ERROR "the package should be ${site}/brelvik/: ${expected}; the install made\n  ${in_lib}")
endif()

set(ENV{PYTHONPATH} ${site})
run(${PYTHON} -c "import brelvik\nprint(brelvik.__file__)\nprint(brelvik._brelvik.__file__)")
if(NOT run_output STREQUAL "${site}/brelvik/__init__.py\n${site}/brelvik/${PYTHON_MODULE}\n")
  message(FATAL_ERROR "python3 imported brelvik from elsewhere:\n${run_output}")
endif()
