// JCAMP-DX 5.01 UV/VIS spectra: the writer (absorbance per nanometre, plain
// AFFN ordinates scaled by ##YFACTOR) and a reader for files of any origin:
// ##XYDATA=(X++(Y..Y)) in AFFN, PAC, SQZ, DIF and DUP forms with their Y
// checks, with or without ##NPOINTS, ##XYPOINTS=(XY..XY) (or a spectrum's
// ##PEAK TABLE=(XY..XY)), X in nm, µm or 1/cm, Y in absorbance,
// transmittance or log ε; a link file holding one spectrum.
#pragma once

#include <QByteArray>
#include <QString>

#include "export/FichierSpectre.h"

// A spectrum past this many points is refused (the 1 nm tables hold 1025).
inline constexpr long kPointsMaxJcamp = 1'000'000;

// The whole file, UTF-8, lines ending in CR LF. An empty spectrum gives an
// empty text.
QByteArray EcritJcamp(const TFichierSpectre& s);

TLectureSpectre LitJcamp(const QString& texte, const TOptionsLecture& options = {});

// A series against time (##XUNITS=SECONDS, ##YUNITS=ABSORBANCE), read with
// the same rules as a spectrum: its facts (the spectrum table left empty),
// its points as they stand (t in s, A; ValeurIndefinie for "?"), and the
// labels no spectrum fact takes, for the series' own.
struct TSerieJcamp {
  std::optional<TFichierSpectre> faits;
  std::vector<std::pair<double, double>> points;
  std::vector<TFait> autres;
  QString erreur;
};
TSerieJcamp LitSerieJcamp(const QString& texte);
