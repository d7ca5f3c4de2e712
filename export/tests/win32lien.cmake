# The DDE form on Windows (the export on the clipboard to the stand-in
# Mesurial, our command server addressed by another program), under Wine.
if(NOT WIN32 OR NOT "tools" IN_LIST ZELOR_SUBSYSTEMS)
  return()
endif()
zelor_add_gtest(export_win32_lien_test LABEL export
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32Lien_test.cpp LIBS zelor_export TIMEOUT 300)
target_compile_definitions(export_win32_lien_test PRIVATE
  ZELOR_MESURIAL_STANDIN_WIN="$<TARGET_FILE:mesurial-standin-win>")
add_dependencies(export_win32_lien_test mesurial-standin-win)
