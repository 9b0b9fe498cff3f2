# brelvik_warnings: the warning set every target of this project links PRIVATE.
add_library(brelvik_warnings INTERFACE)
target_compile_options(brelvik_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                       -Wno-sign-conversion)
option(BRELVIK_WARNINGS_AS_ERRORS "Treat warnings as errors" ${PROJECT_IS_TOP_LEVEL})
if(BRELVIK_WARNINGS_AS_ERRORS)
  target_compile_options(brelvik_warnings INTERFACE -Werror)
endif()
