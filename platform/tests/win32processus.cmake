# Named markers, registry values, the launcher and the single-instance check
# of the Windows build, under Wine, with a helper program as the other copy.
if(NOT WIN32 OR NOT ZELOR_WITH_QT)
  return()
endif()
add_executable(processus_helper ${CMAKE_CURRENT_LIST_DIR}/processus_helper.cpp)
target_link_libraries(processus_helper PRIVATE zelor_platform)

zelor_add_gtest(platform_win32_processus_test LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32Processus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/WaitFor.h
  LIBS zelor_platform TIMEOUT 300)
add_dependencies(platform_win32_processus_test processus_helper)
