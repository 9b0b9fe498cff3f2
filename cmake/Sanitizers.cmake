# BRELVIK_SANITIZE: builds every target with AddressSanitizer (including
# LeakSanitizer) and UndefinedBehaviorSanitizer, stopping at the first report.
option(BRELVIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(BRELVIK_SANITIZE)
  set(BRELVIK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${BRELVIK_SANITIZER_FLAGS})
  # GCC's flow analysis sees the sanitizers' checks and warns of values that
  # may be used uninitialized where none are (e.g. inside <regex>).
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(${BRELVIK_SANITIZER_FLAGS})
endif()

# An instrumented library needs the sanitizer runtimes wherever it is linked,
# also in programs built against the installed package.
function(brelvik_sanitizer_usage target)
  if(BRELVIK_SANITIZE)
    target_link_options(${target} INTERFACE ${BRELVIK_SANITIZER_FLAGS})
  endif()
endfunction()
