# Where a file goes when its folder cannot be written, and the user's folders
# it goes to then. Needs Qt.
if(NOT ZELOR_WITH_QT)
  return()
endif()
zelor_add_gtest(platform_chemin_inscriptible_test LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheminInscriptible_test.cpp ${CMAKE_CURRENT_LIST_DIR}/DossiersUtilisateur_test.cpp
  LIBS zelor_platform)
