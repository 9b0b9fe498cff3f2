# Manual pages, installed gzipped (gzip -n: the same file in every build) with
# the programs, where man and the Debian package look for them. The pages made
# from --help need help2man; without it they are left out, with a message, and
# the rest of the build goes on.
include_guard(GLOBAL)
find_program(BRELVIK_HELP2MAN help2man)
if(NOT BRELVIK_HELP2MAN)
  message(STATUS "help2man not found: the programs are built without their manual pages "
                 "(install help2man to make them)")
endif()

# Installs the roff page `page` (a path, its name "<program>.1") as man1/<program>.1.gz.
function(brelvik_install_manual_page page)
  get_filename_component(name ${page} NAME)
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND gzip -9nc ${page} > ${gzipped}
    DEPENDS ${page} VERBATIM)
  add_custom_target(${name}-page ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endfunction()

# Makes the manual page of the program built by `target` from its --help with
# help2man, and installs it; nothing without help2man. Each of the SUBCOMMANDS given gets a section of
# the page, made from its own --help.
#   brelvik_manual_page_from_help(<target> <description> [SUBCOMMANDS <name>...])
function(brelvik_manual_page_from_help target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SUBCOMMANDS")
  if(NOT BRELVIK_HELP2MAN)
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  set(include)
  if(arg_SUBCOMMANDS)
    set(sections ${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manual_page_sections.cmake)
    string(JOIN "," subcommands ${arg_SUBCOMMANDS})
    add_custom_command(OUTPUT ${sections}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${BRELVIK_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
              -DSUBCOMMANDS=${subcommands} -DVERSION=${PROJECT_VERSION} -DOUTPUT=${sections} -P ${script}
      DEPENDS ${target} ${script} VERBATIM)
    set(include --include=${sections})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${BRELVIK_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            --name=${description} ${include} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target} ${sections} VERBATIM)
  brelvik_install_manual_page(${page})
endfunction()
