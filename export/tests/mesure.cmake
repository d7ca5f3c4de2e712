# The files of the measurements at one wavelength: calibrations and kinetics.
zelor_add_gtest(export_fichiers_mesure_test LABEL export
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FichierEtalonnage_test.cpp
  LIBS zelor_fichiers_mesure)
