# The DDE layer on the system's DDE library and the clipboard, under Wine,
# with the Windows stand-in Mesurial as the other program.
if(NOT WIN32 OR NOT ZELOR_WITH_QT OR NOT "tools" IN_LIST ZELOR_SUBSYSTEMS)
  return()
endif()
zelor_add_gtest(platform_win32_dde_test LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32Dde_test.cpp ${CMAKE_CURRENT_LIST_DIR}/StandinWin.h
          ${CMAKE_CURRENT_LIST_DIR}/WaitFor.h
  LIBS zelor_platform TIMEOUT 300)
target_compile_definitions(platform_win32_dde_test PRIVATE
  ZELOR_MESURIAL_STANDIN_WIN="$<TARGET_FILE:mesurial-standin-win>")
add_dependencies(platform_win32_dde_test mesurial-standin-win)
