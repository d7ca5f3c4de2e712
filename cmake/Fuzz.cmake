# zelor_add_fuzz_target(<name> LABEL <folder> SOURCES <files...> [LINK <libs...>]
#                       [MAX_LEN <bytes>] [CORPUS <folder>])
#
# One fuzz target: a LLVMFuzzerTestOneInput() fed with bytes from outside the
# program, and its seed corpus (by default fuzz/corpus/<name>/ beside the
# fragment that declares it). Every build makes <name>_fuzz_replay, the same
# target with a plain main() that runs each corpus file once, registered as an
# ordinary test with the folder's label: inputs found by fuzzing stay checked
# from then on. A clang build with ZELOR_FUZZ=ON also makes the libFuzzer
# program fuzz-bin/<name>_fuzz, which scripts/fuzz.sh runs; each one's name,
# longest input, program and corpus go to a line of fuzz-targets.txt in the
# build folder.
option(ZELOR_FUZZ "Build the libFuzzer programs (clang, see scripts/fuzz.sh)" OFF)
if(ZELOR_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZELOR_FUZZ needs clang (cmake --preset fuzz)")
endif()

set(ZELOR_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)
set(ZELOR_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
set(ZELOR_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz-bin)
file(WRITE ${ZELOR_FUZZ_LIST} "")

# Longest input libFuzzer makes unless a target says otherwise.
set(ZELOR_FUZZ_MAX_LEN_DEFAULT 4096)

function(zelor_add_fuzz_target name)
  cmake_parse_arguments(F "" "LABEL;MAX_LEN;CORPUS" "SOURCES;LINK" ${ARGN})
  if(NOT F_LABEL)
    message(FATAL_ERROR "zelor_add_fuzz_target(${name}): LABEL is required")
  endif()
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/${name})
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN ${ZELOR_FUZZ_MAX_LEN_DEFAULT})
  endif()
  add_executable(${name}_fuzz_replay ${F_SOURCES} ${ZELOR_FUZZ_REPLAY_MAIN})
  target_link_libraries(${name}_fuzz_replay PRIVATE ${F_LINK})
  add_test(NAME ${name}_fuzz_replay COMMAND ${name}_fuzz_replay ${F_CORPUS})
  set_tests_properties(${name}_fuzz_replay PROPERTIES LABELS "${F_LABEL}" TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ZELOR_WINE_ENVIRONMENT}")
  if(ZELOR_WINEPREFIX)
    set_tests_properties(${name}_fuzz_replay PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine)
  endif()

  if(ZELOR_FUZZ)
    add_executable(${name}_fuzz ${F_SOURCES})
    target_link_libraries(${name}_fuzz PRIVATE ${F_LINK})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELOR_FUZZ_BIN})
    file(APPEND ${ZELOR_FUZZ_LIST} "${name} ${F_MAX_LEN} ${ZELOR_FUZZ_BIN}/${name}_fuzz ${F_CORPUS}\n")
  endif()
endfunction()
