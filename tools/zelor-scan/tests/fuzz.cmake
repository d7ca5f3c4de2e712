# Fuzz target of the command line (replayed from its corpus by every build).
zelor_add_fuzz_target(zelor_scan_arguments LABEL tools MAX_LEN 512
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/arguments_fuzz.cpp LINK zelor_scan_lib)
