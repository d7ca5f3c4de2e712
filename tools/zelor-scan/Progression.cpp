#include "tools/zelor-scan/Progression.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int Cent = 100;
constexpr int Dixieme = 10;
// Back to the start of the line and clear it.
constexpr char EffaceLigne[] = "\r\033[K";
}  // namespace

void TProgression::Debut(const QString& titre, int debut, int fin, int depart) {
  titre_ = titre;
  debut_ = debut;
  fin_ = fin;
  depart_ = depart;
  dixiemes_ = 0;
}

int TProgression::Pourcentage(int lambda) const {
  const int etendue = std::max(1, std::abs(fin_ - debut_));
  // From the bound the run started at, whichever it is.
  const int parcouru = std::abs(lambda - depart_);
  return std::clamp(parcouru * Cent / etendue, 0, Cent);
}

void TProgression::Point(int lambda, const QString& absorbance) {
  if (silencieux_) return;
  const int pourcentage = Pourcentage(lambda);
  // In one pass: the reading is not searched for place-holders.
  const QString ligne = QStringLiteral("%1 : λ=%2 nm  %3  (%4 %)")
                            .arg(titre_, QString::number(lambda), absorbance, QString::number(pourcentage));
  if (terminal_) {
    ligneOuverte_ = Envoie((QString::fromLatin1(EffaceLigne) + ligne).toUtf8().constData());
    return;
  }
  // A stretch measured again may go back: only new tenths are told.
  const int dixiemes = pourcentage / Dixieme;
  if (dixiemes <= dixiemes_) return;
  dixiemes_ = dixiemes;
  Ecrit(ligne);
}

void TProgression::Lecture(int rang, int total, double t, const QString& absorbance) {
  if (silencieux_) return;
  const QString compte = total > 0 ? QStringLiteral("%1/%2").arg(rang).arg(total) : QString::number(rang);
  const QString ligne = QStringLiteral("%1 : lecture %2  t=%3 s  %4")
                            .arg(titre_, compte, QString::number(t, 'f', 1), absorbance);
  if (terminal_) {
    ligneOuverte_ = Envoie((QString::fromLatin1(EffaceLigne) + ligne).toUtf8().constData());
    return;
  }
  Ecrit(ligne);
}

void TProgression::Fin() {
  if (!ligneOuverte_) return;
  Envoie("\n");
  ligneOuverte_ = false;
}

void TProgression::Ecrit(const QString& ligne) {
  Envoie((ligne + '\n').toUtf8().constData());
}

bool TProgression::Envoie(const char* texte) {
  if (silencieux_) return false;
  if (std::fputs(texte, flux_) < 0 || std::fflush(flux_) != 0) silencieux_ = true;
  return !silencieux_;
}
