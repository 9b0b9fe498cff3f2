# Builds the Debian packages of the build with CPack, unpacks them, and checks
# their files, their dependencies, their changelog's version, that the trainer
# from the package runs, and that lintian finds no errors (its warnings are
# printed).
# With the Python package built (-DPYTHON=<python3> -DPYTHON_MODULE=<the
# extension's file name>), python3-brelvik is checked too, and imported.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DLIBDIR=<relative libdir> -P check_debian_packages.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK_DIR})
file(GLOB programs_deb ${WORK_DIR}/brelvik_*.deb)
file(GLOB development_deb ${WORK_DIR}/libbrelvik-dev_*.deb)
if(NOT programs_deb OR NOT development_deb)
  message(FATAL_ERROR "CPack made no brelvik and libbrelvik-dev packages:\n${run_output}")
endif()
set(packages programs development)
if(PYTHON)
  file(GLOB python_deb ${WORK_DIR}/python3-brelvik_*.deb)
  if(NOT python_deb)
    message(FATAL_ERROR "CPack made no python3-brelvik package:\n${run_output}")
  endif()
  list(APPEND packages python)
endif()

set(programs_files
  usr/bin/brelvik-demo
  usr/bin/brelvik-trainer
  usr/share/applications/brelvik-demo.desktop
  usr/share/icons/hicolor/scalable/apps/brelvik-demo.svg
  usr/share/man/man1/brelvik-demo.1.gz
  usr/share/man/man1/brelvik-trainer.1.gz
  usr/share/doc/brelvik/changelog.gz
  usr/share/doc/brelvik/copyright)
set(development_files
  usr/include/brelvik/atomic_file.h
  usr/include/brelvik/brelvik.h
  usr/include/brelvik/errors.h
  usr/include/brelvik/fingerprint.h
  usr/include/brelvik/number_text.h
  usr/include/brelvik/quoted_text.h
  usr/include/brelvik/random_source.h
  usr/include/brelvik/storage.h
  usr/include/brelvik/version.h
  usr/${LIBDIR}/libbrelvik.a
  usr/${LIBDIR}/cmake/Brelvik/BrelvikConfig.cmake
  usr/${LIBDIR}/cmake/Brelvik/BrelvikConfigVersion.cmake
  usr/${LIBDIR}/cmake/Brelvik/BrelvikTargets.cmake
  usr/${LIBDIR}/cmake/Brelvik/BrelvikTargets-release.cmake
  usr/${LIBDIR}/pkgconfig/brelvik.pc
  usr/share/doc/libbrelvik-dev/changelog.gz
  usr/share/doc/libbrelvik-dev/copyright)
# Each package's own dependencies (a name may carry a version); none but these.
set(programs_depends libc6 libstdc++6 libgcc-s1 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libqt6svg6)
set(development_depends)
set(python_files
  usr/lib/python3/dist-packages/brelvik/__init__.py
  usr/lib/python3/dist-packages/brelvik/_cells.py
  usr/lib/python3/dist-packages/brelvik/_data.py
  usr/lib/python3/dist-packages/brelvik/_estimators.py
  usr/lib/python3/dist-packages/brelvik/_fit_record.py
  usr/lib/python3/dist-packages/brelvik/_network.py
  usr/lib/python3/dist-packages/brelvik/_sklearn_compat.py
  usr/lib/python3/dist-packages/brelvik/${PYTHON_MODULE}
  usr/share/doc/python3-brelvik/changelog.gz
  usr/share/doc/python3-brelvik/copyright)
set(python_depends python3 python3 python3-numpy python3-sklearn libc6 libstdc++6 libgcc-s1)

foreach(package IN LISTS packages)
  set(deb ${${package}_deb})
  set(root ${WORK_DIR}/${package})
  run(dpkg-deb -x ${deb} ${root})

  # Exactly the expected files, all regular files.
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(SORT found)
  set(expected ${${package}_files})
  list(SORT expected)
  if(NOT "${found}" STREQUAL "${expected}")
    string(REPLACE ";" "\n  " found "${found}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${deb} holds\n  ${found}\nexpected\n  ${expected}")
  endif()

  # The dependencies' names, each an installed package (so no name is misspelt).
  execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends COMMAND_ERROR_IS_FATAL ANY)
  string(STRIP "${depends}" depends)
  string(REGEX REPLACE " *\\([^)]*\\)" "" names "${depends}")
  string(REGEX REPLACE " *, *" ";" names "${names}")
  list(SORT names)
  set(expected ${${package}_depends})
  list(SORT expected)
  if(NOT "${names}" STREQUAL "${expected}")
    message(FATAL_ERROR "${deb} depends on '${depends}', expected the packages '${expected}'")
  endif()
  foreach(name IN LISTS names)
    run(dpkg-query -W -f=\${db:Status-Status} ${name})
    if(NOT run_output STREQUAL "installed")
      message(FATAL_ERROR "${deb} depends on ${name}, which is not installed here")
    endif()
  endforeach()
  message("${deb}: Depends: ${depends}")

  # The changelog's latest entry is the packaged version.
  execute_process(COMMAND dpkg-deb -f ${deb} Package Version OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Package: ([^\n]+)\nVersion: ([^\n]+)" fields "${fields}")
  set(name ${CMAKE_MATCH_1})
  set(version ${CMAKE_MATCH_2})
  run(dpkg-parsechangelog -l ${root}/usr/share/doc/${name}/changelog.gz -S Version)
  string(STRIP "${run_output}" changelog_version)
  if(NOT changelog_version STREQUAL version)
    message(FATAL_ERROR "${name} ${version}: its changelog's latest entry is ${changelog_version}")
  endif()
endforeach()

# The stripped trainer from the package still runs.
set(trainer ${WORK_DIR}/programs/usr/bin/brelvik-trainer)
run(${trainer} --help)

# The trainer's manual page has a section for each subcommand, naming every
# option of the subcommand's --help.
run(gzip -dc ${WORK_DIR}/programs/usr/share/man/man1/brelvik-trainer.1.gz)
set(page "${run_output}")
foreach(subcommand fit evaluate predict)
  string(TOUPPER "${subcommand}" heading)
  string(FIND "${page}" ".SH \"BRELVIK-TRAINER ${heading}\"\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "brelvik-trainer.1 has no section for ${subcommand}:\n${page}")
  endif()
  string(SUBSTRING "${page}" ${start} -1 section)
  string(FIND "${section}" "\n.SH " end)
  string(SUBSTRING "${section}" 0 ${end} section)
  # The options as the page writes them (\-\-name), then as typed.
  string(REGEX MATCHALL [[\\-\\-[a-z]+(\\-[a-z]+)*]] described "${section}")
  string(REPLACE "\\-" "-" described "${described}")
  run(${trainer} ${subcommand} --help)
  string(REGEX MATCHALL "--[a-z]+(-[a-z]+)*" options "${run_output}")
  foreach(option IN LISTS options)
    list(FIND described ${option} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "brelvik-trainer.1's section for ${subcommand} lacks ${option}:\n${section}")
    endif()
  endforeach()
endforeach()

# The Python package from the package imports with Debian's python3, and its
# help is the estimators' docstrings.
if(PYTHON)
  set(ENV{PYTHONPATH} ${WORK_DIR}/python/usr/lib/python3/dist-packages)
  run(${PYTHON} -c "import brelvik\nprint(brelvik.__file__)\nhelp(brelvik.BrelvikClassifier)")
  string(FIND "${run_output}" "${WORK_DIR}/python/usr/lib/python3/dist-packages/brelvik/__init__.py\n" from_package)
  string(FIND "${run_output}" "class BrelvikClassifier" documented)
  if(NOT from_package EQUAL 0 OR documented EQUAL -1)
    message(FATAL_ERROR "brelvik from python3-brelvik:\n${run_output}")
  endif()
endif()

run(lintian --allow-root --fail-on error ${programs_deb} ${development_deb} ${python_deb})
message("lintian:\n${run_output}")
# Each program has its manual page.
if(run_output MATCHES "no-manual-page")
  message(FATAL_ERROR "lintian misses a manual page:\n${run_output}")
endif()
