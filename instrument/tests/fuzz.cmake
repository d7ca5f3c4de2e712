# Fuzz targets of what comes from outside: the configuration file and the
# instrument's replies (replayed from their corpus by every build).
# The configuration goes in through an anonymous memory file, which Windows lacks.
if(NOT WIN32)
  zelor_add_fuzz_target(cfgspect LABEL instrument MAX_LEN 8192
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/cfgspect_fuzz.cpp LINK zelor_protocole)
endif()
# A reply is kept to 255 bytes; a few replies in a row.
zelor_add_fuzz_target(reponses LABEL instrument MAX_LEN 1024
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/reponses_fuzz.cpp LINK zelor_protocole)
