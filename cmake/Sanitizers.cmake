# brelvik_sanitizers: the sanitizers a build links, as an INTERFACE target.
# With BRELVIK_SANITIZE, AddressSanitizer (including LeakSanitizer) and
# UndefinedBehaviorSanitizer, stopping at the first report; empty otherwise.
# The library links it PUBLIC in the build tree, so every target that uses the
# library is instrumented with it; the few that do not use the library link it
# themselves.
option(BRELVIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
add_library(brelvik_sanitizers INTERFACE)
if(BRELVIK_SANITIZE)
  set(BRELVIK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(brelvik_sanitizers INTERFACE ${BRELVIK_SANITIZER_FLAGS}
    # GCC's flow analysis sees the sanitizers' checks and warns of values that
    # may be used uninitialized where none are (e.g. inside <regex>).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(brelvik_sanitizers INTERFACE ${BRELVIK_SANITIZER_FLAGS})
endif()

# Instruments the library `target` and every target of the build that links
# it. An instrumented library needs the sanitizer runtimes wherever it is
# linked, also in programs built against the installed package: its link
# options carry them there.
function(brelvik_sanitizer_usage target)
  target_link_libraries(${target} PUBLIC $<BUILD_INTERFACE:brelvik_sanitizers>)
  if(BRELVIK_SANITIZE)
    target_link_options(${target} INTERFACE ${BRELVIK_SANITIZER_FLAGS})
  endif()
endfunction()
