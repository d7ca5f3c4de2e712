# The files of the measurements at one wavelength: calibrations and kinetics.
zelor_add_gtest(export_fichiers_mesure_test LABEL export
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FichierEtalonnage_test.cpp ${CMAKE_CURRENT_LIST_DIR}/FichierCinetique_test.cpp
  LIBS zelor_fichiers_mesure)

# The independent reader runs on Linux (Node.js), not under Wine.
if(NOT WIN32)
  zelor_add_gtest(export_cinetique_lecteur_independant_test LABEL export
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CinetiqueLecteurIndependant_test.cpp LIBS zelor_fichiers_mesure
    ENVIRONMENT ZELOR_NPM_JCAMP=${PROJECT_SOURCE_DIR}/build/npm-jcamp)
  target_compile_definitions(export_cinetique_lecteur_independant_test
    PRIVATE ZELOR_LECTEUR_JCAMP="${CMAKE_CURRENT_LIST_DIR}/jcampconverter/lire-jcamp.mjs")
endif()
