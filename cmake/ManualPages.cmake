# Manual pages, installed gzipped (gzip -n: the same file in every build) with
# the programs, where man and the Debian package look for them.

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
# help2man, and installs it.
function(brelvik_manual_page_from_help target description)
  find_program(BRELVIK_HELP2MAN help2man REQUIRED)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${BRELVIK_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            --name=${description} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target} VERBATIM)
  brelvik_install_manual_page(${page})
endfunction()
