# Fuzz targets of what comes from outside: spectrum files of any origin and
# the commands of the DDE server (replayed from their corpus by every build).
set(ZELOR_EXPORT_FUZZ ${CMAKE_CURRENT_LIST_DIR}/fuzz)
zelor_add_fuzz_target(jcamp LABEL export MAX_LEN 16384
  SOURCES ${ZELOR_EXPORT_FUZZ}/jcamp_fuzz.cpp LINK zelor_fichiers)
zelor_add_fuzz_target(csv LABEL export MAX_LEN 16384
  SOURCES ${ZELOR_EXPORT_FUZZ}/csv_fuzz.cpp LINK zelor_fichiers)
zelor_add_fuzz_target(texte_export LABEL export MAX_LEN 16384
  SOURCES ${ZELOR_EXPORT_FUZZ}/texte_export_fuzz.cpp LINK zelor_fichiers)
zelor_add_fuzz_target(spectre LABEL export MAX_LEN 16384
  SOURCES ${ZELOR_EXPORT_FUZZ}/spectre_fuzz.cpp LINK zelor_fichiers)
# Past 65536 bytes the server refuses a command before parsing it.
zelor_add_fuzz_target(dde_commandes LABEL export MAX_LEN 1024
  SOURCES ${ZELOR_EXPORT_FUZZ}/dde_commandes_fuzz.cpp LINK zelor_export)
zelor_add_fuzz_target(etalonnage LABEL export MAX_LEN 16384
  SOURCES ${ZELOR_EXPORT_FUZZ}/etalonnage_fuzz.cpp LINK zelor_fichiers_mesure)
zelor_add_fuzz_target(cinetique LABEL export MAX_LEN 16384
  SOURCES ${ZELOR_EXPORT_FUZZ}/cinetique_fuzz.cpp LINK zelor_fichiers_mesure)
