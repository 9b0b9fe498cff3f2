# Puts the page together: TEMPLATE (page.html) with @PAGE_STYLE@,
# @PAGE_MODULE@ and @PAGE_SCRIPT@ replaced by the files STYLE, MODULE (the
# WebAssembly module's loader, the module inside it) and SCRIPT, written to
# OUTPUT. An inline script ends at the first "</script", so no part may hold one.
foreach(part STYLE MODULE SCRIPT)
  file(READ ${${part}} PAGE_${part})
  string(TOLOWER "${PAGE_${part}}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${${part}} holds \"</script\", which would end the page's script early")
  endif()
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
