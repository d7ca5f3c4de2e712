// Kinetics series in files: absorbance against time at one wavelength, with
// the same header facts as the spectrum files (title, comment, parameter,
// instrument, date, owner, precision) and the wavelength.
//  - CSV: "#" lines, then "temps_s,absorbance" and one line a reading; a
//    missing reading keeps its line with an empty absorbance, so its time
//    and the gap stay visible.
//  - JCAMP-DX: ##XUNITS=SECONDS, ##YUNITS=ABSORBANCE, the wavelength in
//    ##$ZELOR WAVELENGTH NM, the points as ##XYPOINTS=(XY..XY) since the
//    times are not evenly spaced; "?" for a missing reading.
// Times are written to the millisecond.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "export/FichierSpectre.h"
#include "export/FichiersSpectre.h"
#include "measure/Cinetique.h"

inline constexpr char kEnteteColonnesCinetique[] = "temps_s,absorbance";
inline constexpr char kEtiquetteLambdaCinetique[] = "$ZELOR WAVELENGTH NM";

struct TFichierCinetique {
  int lambda = 0;  // nm
  std::vector<TLectureCinetique> lectures;
  // Comment, parameter, instrument, date, owner and precision, as a
  // spectrum's; its table and ranges are not used.
  TFichierSpectre faits;
};

struct TLectureCinetiqueFichier {
  std::optional<TFichierCinetique> cinetique;
  QString erreur;  // French, with the line at fault
};

// The whole file (UTF-8, CR LF); an empty series gives an empty text. Only
// FormatSpectre::Csv and FormatSpectre::Jcamp are kinetics formats.
QByteArray ContenuCinetique(const TFichierCinetique& c, FormatSpectre format);

// Written whole through a temporary file, or not at all; an empty series or
// the export text format is refused (`erreur`, French).
bool EnregistreCinetique(const QString& chemin, const TFichierCinetique& c, FormatSpectre format, QString& erreur);

// The content decides between JCAMP-DX (a "##" header) and CSV. UTF-8
// (Latin-1 when not valid UTF-8); binary texts refused; at most
// kPointsMaxJcamp readings.
TLectureCinetiqueFichier LitCinetique(const QByteArray& contenu);
// At most kTailleMaxFichierSpectre bytes.
TLectureCinetiqueFichier OuvreCinetique(const QString& chemin);
