# Tests of a Windows cross build run under Wine, in a Wine prefix of the
# build folder. A set-up test boots the prefix once, starts instrument
# simulators natively on pseudo-terminals and maps COM ports to them in the
# Wine registry; every test needs it, and a clean-up test ends them.
set(ZELOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
# COM ports of the simulators: one answers, one hangs up after its first
# reply; ZELOR_WINE_MISSING_COM is mapped to nothing.
set(ZELOR_WINE_COM 5)
set(ZELOR_WINE_HANGUP_COM 6)
set(ZELOR_WINE_MISSING_COM 30)
# The end-to-end runs of the program and of zelor-scan (build with Qt).
set(ZELOR_WINE_E2E_COM 7)
set(ZELOR_WINE_SCAN_COM 8)
set(ZELOR_WINE_ENVIRONMENT
    WINEPREFIX=${ZELOR_WINEPREFIX} ZELOR_WINE_COM=${ZELOR_WINE_COM}
    ZELOR_WINE_HANGUP_COM=${ZELOR_WINE_HANGUP_COM} ZELOR_WINE_MISSING_COM=${ZELOR_WINE_MISSING_COM})
if(ZELOR_WITH_QT)
  # The Qt programs load Qt's DLLs and the compiler's runtime DLLs: the
  # folders, colon-separated, become WINEPATH in scripts/wine-run.sh.
  list(APPEND ZELOR_WINE_ENVIRONMENT
       "ZELOR_WINE_DLLS=${ZELOR_QT_WINDOWS}/bin:/usr/lib/gcc/x86_64-w64-mingw32/12-posix:/usr/x86_64-w64-mingw32/lib")
endif()

# zelor_add_wine_script(<name> LABEL <folder> TIMEOUT <seconds> COMMAND <script> <args...>)
# An end-to-end run under Wine written as a bash script: in the set-up's
# fixture, one test at a time, with the environment of the shared prefix.
function(zelor_add_wine_script name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND bash ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    FIXTURES_REQUIRED wine RESOURCE_LOCK wine ENVIRONMENT "${ZELOR_WINE_ENVIRONMENT}")
endfunction()

add_test(NAME wine_setup
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-tests.sh setup ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                 ${ZELOR_WINE_COM} ${ZELOR_WINE_HANGUP_COM})
add_test(NAME wine_cleanup COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-tests.sh cleanup ${CMAKE_BINARY_DIR})
set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine LABELS "serial;platform" TIMEOUT 900
                     ENVIRONMENT "ZELOR_WINE_DISPLAY=$<BOOL:${ZELOR_WITH_QT}>;ZELOR_WINE_E2E_COMS=$<$<BOOL:${ZELOR_WITH_QT}>:${ZELOR_WINE_E2E_COM} ${ZELOR_WINE_SCAN_COM}>")
set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine LABELS "serial;platform" TIMEOUT 120)
