/*
 * Runs one series of N readings for the Zéro, a standard or an unknown. Mesure moves to the
 * session wavelength; the positioned and read callbacks ask for each next reading. Termine
 * averages what came and stores it, with the blank subtracted, on the target row. VerifieEnvoi
 * ends a series early when a request did not go out.
 */
#include "measure/SuiviEtalonnage.h"

#include <utility>

#include "measure/Affichage.h"

TSuiviEtalonnage::TSuiviEtalonnage(TPilote& pilote) : pilote_(pilote), lecture_(pilote) {
  lecture_.Attente = [this](bool arme) {
    if (Attente) Attente(arme);
  };
  lecture_.SurPositionne = [this] {
    pilote_.FixePanelLambda(TexteLambda(lecture_.LambdaSpectro()));
    // Only a running series reads after the move, so a move ending after Annule reads nothing.
    if (serie_) LitSuivante();
  };
  lecture_.SurLecture = [this](std::optional<double> brute, const std::string& pourquoi) {
    Lue(brute, pourquoi);
  };
}

void TSuiviEtalonnage::FormActivate(const TReglages& reglages) {
  serie_.reset();
  lecture_.FormActivate(reglages);
}

void TSuiviEtalonnage::FixeLambda(int lambda) {
  // Setting the same wavelength again keeps the Zéro and every measure.
  if (lambda == lambda_) return;
  lambda_ = lambda;
  zero_.reset();
  for (TLigneEtalon& e : etalons) {
    e.mesure.reset();
    e.manquantes = 0;
  }
  for (TLigneInconnu& i : inconnus) {
    i.mesure.reset();
    i.manquantes = 0;
  }
}

bool TSuiviEtalonnage::AbsorbancesMesurees() const {
  for (const TLigneEtalon& e : etalons)
    if (e.mesure) return true;
  for (const TLigneInconnu& i : inconnus)
    if (i.mesure) return true;
  return false;
}

TBlancLambda TSuiviEtalonnage::Blanc() const {
  if (zero_) return {TSourceBlanc::LectureZero, *zero_};
  if (LigneDeBase) {
    if (const std::optional<double> v = LigneDeBase(lambda_)) return {TSourceBlanc::LigneDeBase, *v};
  }
  return {};
}

std::vector<TEtalon> TSuiviEtalonnage::EtalonsMesures() const {
  std::vector<TEtalon> mesures;
  for (const TLigneEtalon& e : etalons) {
    if (!e.concentration || !e.mesure) continue;
    mesures.push_back({*e.concentration, e.mesure->moyenne, e.mesure->ecartType, e.mesure->lectures});
  }
  return mesures;
}

bool TSuiviEtalonnage::LigneExiste(TCibleMesure cible, int ligne) const {
  switch (cible) {
    case TCibleMesure::Zero:
      return true;
    case TCibleMesure::Etalon:
      return ligne >= 0 && ligne < static_cast<int>(etalons.size());
    case TCibleMesure::Inconnu:
      return ligne >= 0 && ligne < static_cast<int>(inconnus.size());
  }
  return false;
}

bool TSuiviEtalonnage::Mesure(TCibleMesure cible, int ligne, int n) {
  // Refused, with nothing sent, while a series or request runs, for n below 1 or a row out of
  // range; Zero has no row, so any ligne passes.
  if (serie_ || !lecture_.Libre() || n < 1 || !LigneExiste(cible, ligne)) return false;
  // Set before Deplace so the positioned callback, which reads only while a series exists, finds
  // it.
  serie_ = TSerie{cible, ligne, n, {}, 0, {}};
  lecture_.Deplace(lambda_);
  VerifieEnvoi();
  return true;
}

void TSuiviEtalonnage::LitSuivante() {
  lecture_.Lit();
  VerifieEnvoi();
}

void TSuiviEtalonnage::VerifieEnvoi() {
  // A reader still free right after a send means nothing went out: the series ends interrupted,
  // not ok, with nothing stored.
  if (!serie_ || !lecture_.Libre()) return;
  TFinSerie fin{serie_->cible, serie_->ligne, false, serie_->manquantes, serie_->pourquoi, true};
  serie_.reset();
  if (SurFin) SurFin(fin);
}

void TSuiviEtalonnage::Lue(std::optional<double> brute, const std::string& pourquoi) {
  if (!serie_) return;
  if (brute) {
    pilote_.FixePanelAbs(TexteAbs(*brute, lecture_.Reglages().Precision));
    serie_->lues.push_back(*brute);
  } else {
    ++serie_->manquantes;
    serie_->pourquoi = pourquoi;
  }
  // Missing readings count toward the total: with n 5, three values and two missing make 5 and end
  // the series.
  const int faites = static_cast<int>(serie_->lues.size()) + serie_->manquantes;
  if (SurProgres) SurProgres(faites, serie_->total);
  if (faites < serie_->total) {
    LitSuivante();
  } else {
    Termine();
  }
}

void TSuiviEtalonnage::Termine() {
  // Moved out and reset before SurFin, so the callback can start the next series.
  TSerie serie = std::move(*serie_);
  serie_.reset();
  TFinSerie fin{serie.cible, serie.ligne, false, serie.manquantes, serie.pourquoi};
  // When MoyenneLectures gives nothing, the target keeps its earlier measure and the end stays not
  // ok.
  if (std::optional<TMoyenneLectures> m = MoyenneLectures(serie.lues)) {
    fin.ok = true;
    if (serie.cible == TCibleMesure::Zero) {
      zero_ = m->moyenne;
    } else {
      // The blank in force now is subtracted: the Zéro if read, else the baseline at lambda_, else
      // whatever an empty TBlancLambda holds.
      m->moyenne -= Blanc().valeur;
      if (serie.cible == TCibleMesure::Etalon) {
        // ligne was checked when the series began; rows must not be removed while it runs.
        etalons[serie.ligne].mesure = m;
        etalons[serie.ligne].manquantes = serie.manquantes;
      } else {
        inconnus[serie.ligne].mesure = m;
        inconnus[serie.ligne].manquantes = serie.manquantes;
      }
    }
  }
  if (SurFin) SurFin(fin);
}

void TSuiviEtalonnage::Annule() {
  // Clearing the series first makes any reply that still arrives a no-op in Lue.
  serie_.reset();
  lecture_.Annule();
}
