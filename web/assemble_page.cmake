# Puts the page together: TEMPLATE (page.html) with @PAGE_STYLE@,
# @PAGE_MODULE@ and @PAGE_SCRIPT@ replaced by the files STYLE, MODULE (the
# WebAssembly module's loader, the module inside it) and SCRIPTS (the page's
# scripts, a comma-separated list, one after another in that order), written
# to OUTPUT. An inline script ends at the first "</script", so no part may hold one.
string(REPLACE "," ";" scripts "${SCRIPTS}")
set(PAGE_SCRIPT "")
foreach(script IN LISTS scripts)
  file(READ ${script} text)
  string(APPEND PAGE_SCRIPT "${text}\n")
endforeach()
file(READ ${STYLE} PAGE_STYLE)
file(READ ${MODULE} PAGE_MODULE)
foreach(part STYLE MODULE SCRIPT)
  string(TOLOWER "${PAGE_${part}}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the page's ${part} holds \"</script\", which would end the page's script early")
  endif()
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
