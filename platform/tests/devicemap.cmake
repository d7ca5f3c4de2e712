# Needs Qt.
if(WIN32 OR NOT ZELOR_WITH_QT)
  return()
endif()
zelor_add_gtest(devicemap_test LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/devicemap_test.cpp
  LIBS zelor_platform)
