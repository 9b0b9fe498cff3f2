# Writes a help2man include file with a section per subcommand of a program,
# "<PROGRAM> <SUBCOMMAND>", made by help2man from the subcommand's --help so
# that it reads as the rest of the page: its usage, its description, its
# options and what follows them.
#   cmake -DHELP2MAN=... -DPROGRAM=<path> -DSUBCOMMANDS=<name>,<name>... -DVERSION=... -DOUTPUT=<file>
#         -P manual_page_sections.cmake
get_filename_component(program ${PROGRAM} NAME)
string(REPLACE "," ";" subcommands "${SUBCOMMANDS}")
set(sections "")
foreach(subcommand IN LISTS subcommands)
  # help2man runs the program with its help option through the shell, so the
  # option may be the subcommand and --help.
  execute_process(
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION} --name=${subcommand}
            "--help-option=${subcommand} --help" ${PROGRAM}
    RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${program} ${subcommand} --help (${result}):\n${error}")
  endif()
  # The page from its usage on, its sections turned into a paragraph and a subsection of this one.
  string(FIND "${page}" "\n.SH SYNOPSIS\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "help2man made no synopsis of ${program} ${subcommand}:\n${page}")
  endif()
  math(EXPR start "${start} + 14")
  string(SUBSTRING "${page}" ${start} -1 body)
  # The subcommand in its usage is a word to type, in bold, not a value to fill in.
  string(REPLACE "\\fI\\,${subcommand} \\/\\fR" "\\fB${subcommand}\\fR " body "${body}")
  string(REPLACE "\n.SH DESCRIPTION\n" "\n.PP\n" body "${body}")
  string(REPLACE "\n.SH OPTIONS\n" "\n.SS \"Options:\"\n" body "${body}")
  if(body MATCHES "\n\\.SH ")
    message(FATAL_ERROR "${program} ${subcommand} --help makes a section this page cannot nest:\n${body}")
  endif()
  string(APPEND sections "[${program} ${subcommand}]\n${body}")
endforeach()
file(WRITE ${OUTPUT} "${sections}")
