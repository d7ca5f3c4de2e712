# The message boxes the program shows, on the offscreen platform.
zelor_add_gtest(export_boite_message_test LABEL export GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoiteMessage_test.cpp
  LIBS zelor_export ENVIRONMENT ZELOR_REGISTRY_FILE=/nonexistent/registre.ini)
