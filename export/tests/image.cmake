# Pictures of the plot written to files and read back.
zelor_add_gtest(export_image_test LABEL export GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Image_test.cpp LIBS zelor_image)
