// What every spectrum reader promises whatever the bytes: a spectrum or a
// reason, never both and never neither, and a spectrum that stays inside the
// 1 nm table. A broken promise ends the run so the fuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>

#include "export/FichierSpectre.h"

inline QByteArray OctetsFuzz(const std::uint8_t* donnees, std::size_t taille) {
  return QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
}

[[noreturn]] inline void Rompue(const char* promesse) {
  std::fprintf(stderr, "lecteur de spectre : %s\n", promesse);
  std::abort();
}

inline void ControleLecture(const TLectureSpectre& l) {
  if (!l.spectre) {
    if (l.erreur.isEmpty()) Rompue("échec sans raison");
    return;
  }
  if (!l.erreur.isEmpty()) Rompue("spectre et erreur à la fois");
  const TFichierSpectre& s = *l.spectre;
  if (s.Vide()) Rompue("spectre vide accepté");
  if (s.premier < 0 || s.dernier >= kNbLongueursOnde) Rompue("spectre hors de la table");
}
