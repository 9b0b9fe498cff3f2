# The fuzz targets, and for each the inputs its ctest run tries and the
# libFuzzer options that bound it, shared by the ctest runs and the long runs;
# and brelvik_fuzz_dictionary(TARGET VARIABLE), which sets VARIABLE to the
# -dict option of the target's dictionary (TARGET.dict, or the one named in
# TARGET_dict), or to nothing.
set(brelvik_fuzz_targets network_fuzzer load_fuzzer table_fuzzer model_fuzzer decisions_fuzzer)
set(network_fuzzer_runs 20000)
set(load_fuzzer_runs 20000)
set(table_fuzzer_runs 4000)
set(model_fuzzer_runs 20000)
set(decisions_fuzzer_runs 5000)
set(network_fuzzer_limits)
# The loader's memory is proportional to its input: an input of at most
# 64 KiB holds at most 32768 values, whose line, numbers, network and saved
# text take less than 4 MiB in all. A block of more than 8 MiB means the
# reader sized something by what a text declares rather than by what it
# holds.
set(load_fuzzer_limits -max_len=65536 -malloc_limit_mb=8)
# The table reader's blocks are at most 1 MiB and a column's pieces 128 KiB;
# the model reader holds its text and a copy of the network's part. The
# targets check the memory a table or a model holds against its input
# themselves (fitting_fuzz.h).
set(table_fuzzer_limits -max_len=65536 -malloc_limit_mb=16)
set(model_fuzzer_limits -max_len=65536 -malloc_limit_mb=8)
# A fit encodes every row for the network: a few MiB for 16 KiB of text.
set(decisions_fuzzer_limits -max_len=16384 -malloc_limit_mb=64)
# The decisions read tables as table_fuzzer does.
set(decisions_fuzzer_dict table_fuzzer.dict)

function(brelvik_fuzz_dictionary target variable)
  set(file ${target}.dict)
  if(DEFINED ${target}_dict)
    set(file ${${target}_dict})
  endif()
  set(${variable} PARENT_SCOPE)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${file})
    set(${variable} -dict=${CMAKE_CURRENT_LIST_DIR}/${file} PARENT_SCOPE)
  endif()
endfunction()
