# Fuzz target of the INI reader and writer (replayed from its corpus by every
# build).
if(NOT ZELOR_WITH_QT)
  return()
endif()
zelor_add_fuzz_target(ini LABEL platform MAX_LEN 8192
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/ini_fuzz.cpp LINK zelor_platform)
