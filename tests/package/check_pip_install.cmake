# Installs the Python package with pip into a new virtual environment, as a
# user does from a checkout: a copy of the source tree (without build/ and
# .git, so that nothing built beside it is used), a venv of the given
# python3 that sees its NumPy and scikit-learn (--system-site-packages), and
# pip install --no-build-isolation --no-index (offline, with the build tools
# the system has). Then the installed package fits small models there, which
# must give the same bits as the build tree's package (both the double and
# the extended variant: the library's arithmetic is the same), and reports
# the project's version as its distribution's.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DPYTHON=<python3> -P check_pip_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(source ${WORK_DIR}/source)
set(venv ${WORK_DIR}/venv)
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" top "${SOURCE_DIR}")
file(COPY ${SOURCE_DIR}/ DESTINATION ${source} REGEX "^${top}/(build|\\.git)$" EXCLUDE)

# Nothing but the system's packages and the checkout: no pip configuration
# (an index, more places to find wheels), no cache.
unset(ENV{PYTHONPATH})
unset(ENV{PIP_FIND_LINKS})
unset(ENV{PIP_INDEX_URL})
unset(ENV{PIP_EXTRA_INDEX_URL})
set(ENV{PIP_CONFIG_FILE} /dev/null)
set(ENV{PIP_NO_CACHE_DIR} 1)
set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
run(${PYTHON} -m venv --system-site-packages ${venv})
execute_process(COMMAND ${venv}/bin/python -m pip install --no-build-isolation --no-index ${source}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(WRITE ${WORK_DIR}/pip.log "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pip install failed (${result}), its output in ${WORK_DIR}/pip.log:\n${output}")
endif()

run(${venv}/bin/python ${CMAKE_CURRENT_LIST_DIR}/pip_fit.py)
set(installed "${run_output}")
set(ENV{PYTHONPATH} ${BUILD_DIR}/python)
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/pip_fit.py)
set(built "${run_output}")
message(STATUS "pip-installed:\n${installed}build tree:\n${built}")

# Line by line: the place, the version, the fits.
string(REGEX REPLACE "\n$" "" installed "${installed}")
string(REPLACE "\n" ";" installed "${installed}")
string(REGEX REPLACE "\n$" "" built "${built}")
string(REPLACE "\n" ";" built "${built}")
list(POP_FRONT installed installed_file)
list(POP_FRONT built built_file)
file(GLOB site LIST_DIRECTORIES true ${venv}/lib/python3*/site-packages)
if(NOT installed_file STREQUAL "${site}/brelvik/__init__.py")
  message(FATAL_ERROR "the venv's python imported brelvik from ${installed_file}, not from ${site}")
endif()
list(POP_FRONT installed installed_version)
list(POP_FRONT built built_version)
if(NOT installed_version MATCHES "^version ([^ ]+) ([^ ]+)$" OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "the installed distribution's version and brelvik.__version__ differ: ${installed_version}")
endif()
if(NOT installed STREQUAL built)
  message(FATAL_ERROR "the pip-installed package's fits differ from the build tree's:\n${installed}\n${built}")
endif()
