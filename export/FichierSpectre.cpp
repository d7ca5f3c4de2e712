/*
 * Turns a TFichierSpectre into the header facts that the writers emit, and takes those facts back
 * one label at a time; it also holds the unit names and conversions that readers share.
 * FaitsEntete builds the ordered fact lists from a spectrum. AppliqueFait matches a label, already
 * passed through EtiquetteNormalisee, against the same label set and stores its value in the
 * spectrum. PlaceMesures is the last step of a read: it converts the read points to nanometres and
 * absorbance, sorts and merges them, then fills the spectrum's 1 nm table by linear interpolation
 * between its first and last whole wavelengths.
 */
#include "export/FichierSpectre.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringView>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

#include "export/ReelVersTexte.h"
#include "graph/TexteMesurial.h"

namespace {

constexpr char kTitreSansCommentaire[] = "Spectre Zelor";
constexpr char kOrigine[] = "zelor (Zelor 1000)";
// Used both to write LONGDATE and to read it back; the format is 19 characters long, which is why
// AppliqueFait keeps only the first 19 characters of a read value.
constexpr char kFormatDate[] = "yyyy/MM/dd HH:mm:ss";
// Abscissas this close to a whole nanometre count as on it (unit
// conversions leave such dust).
constexpr double kToleranceNm = 1e-6;
// Transmittance without a unit that says percent: a value above this is a
// percent. A fraction passes 1 only by noise or a blank a little darker than
// the sample (A down to -0.04); below it, a dark sample in percent (A of 2
// and more) gives the same values as a fraction.
constexpr double kFractionMax = 1.1;
// Bounds of $ZELOR PRECISION that AppliqueFait accepts; a value outside them is refused with an
// error.
constexpr int kPrecisionMin = 1;
constexpr int kPrecisionMax = 18;

namespace etiquette {
// These labels are matched after normalisation, so "$ZELOR SCAN RANGE" also matches
// "$zelor_scan-range": both become "$ZELORSCANRANGE".
constexpr char Titre[] = "TITLE";
constexpr char Origine[] = "ORIGIN";
constexpr char Proprietaire[] = "OWNER";
constexpr char Date[] = "LONGDATE";
constexpr char Appareil[] = "SPECTROMETER/DATA SYSTEM";
constexpr char Balayage[] = "$ZELOR SCAN RANGE";
constexpr char Blanc[] = "$ZELOR BASELINE RANGE";
constexpr char Commentaire[] = "$ZELOR COMMENT";
constexpr char NomParam[] = "$ZELOR PARAMETER NAME";
constexpr char UniteParam[] = "$ZELOR PARAMETER UNIT";
constexpr char ValeurParam[] = "$ZELOR PARAMETER VALUE";
constexpr char Precision[] = "$ZELOR PRECISION";
}  // namespace etiquette

// The instrument as "name, No number, version v": ASCII, as JCAMP-DX asks.
// Files written before say "N°", still read.
constexpr char kSepNumero[] = ", No ";
// AppareilDe tries this separator only when the current one is absent from the text.
constexpr char kSepNumeroAncien[] = ", N\u00b0 ";
constexpr char kSepVersion[] = ", version ";
// OWNER is a required label: this when nobody is known.
constexpr char kProprietaireInconnu[] = "unknown";

// One line of a header: line ends inside a value become blanks, and "$$",
// which starts a comment for other JCAMP-DX readers (the rest of the value
// would be lost to them), is split.
QString UneLigne(QString texte) {
  // CR LF is replaced first so that it becomes one blank, not two.
  texte.replace(QLatin1String("\r\n"), QLatin1String(" "));
  texte.replace(QLatin1Char('\r'), QLatin1Char(' '));
  texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
  while (texte.contains(QLatin1String("$$"))) texte.replace(QLatin1String("$$"), QLatin1String("$ $"));
  return texte;
}

QString TextePlage(const TPlage& p) {
  // Written as "debut,fin", for example "200,800", which PlageDe reads back.
  return QString::number(p.debut) + QLatin1Char(',') + QString::number(p.fin);
}

std::optional<TPlage> PlageDe(const QString& texte) {
  // Each bound has at most nine digits, so toInt cannot overflow an int. The bounds may be split
  // by a comma, a semicolon or a blank, with blanks around them, so " 200 ; 800 " gives {200,
  // 800}.
  static const QRegularExpression forme(QStringLiteral("^\\s*(-?\\d{1,9})\\s*[,; ]\\s*(-?\\d{1,9})\\s*$"));
  const QRegularExpressionMatch m = forme.match(texte);
  if (!m.hasMatch()) return std::nullopt;
  return TPlage{m.captured(1).toInt(), m.captured(2).toInt()};
}

QString TexteAppareil(const TIdentiteAppareil& a) {
  return a.nom + QString::fromUtf8(kSepNumero) + a.numero + QLatin1String(kSepVersion) + a.version;
}

TIdentiteAppareil AppareilDe(const QString& texte) {
  QString sepNumero = QString::fromUtf8(kSepNumero);
  if (!texte.contains(sepNumero)) sepNumero = QString::fromUtf8(kSepNumeroAncien);
  // The text is split at the first number separator and at the last ", version ". If either is
  // missing, or the version comes before the number, the whole trimmed text becomes the name. For
  // example, "Spectro, No 42, version 1.3" gives "Spectro", "42" and "1.3".
  const qsizetype n = texte.indexOf(sepNumero);
  const qsizetype v = texte.lastIndexOf(QLatin1String(kSepVersion));
  if (n < 0 || v < n) return {texte.trimmed(), {}, {}};
  return {texte.left(n), texte.mid(n + sepNumero.size(), v - n - sepNumero.size()),
          texte.mid(v + qsizetype(sizeof kSepVersion) - 1)};
}

// Characters a JCAMP-DX label comparison ignores.
bool Separe(QChar c) {
  return c.isSpace() || c == u'-' || c == u'/' || c == u'_';
}

// Called for every label of every file read: a plain loop, no pattern.
QString Normalise(QStringView texte) {
  QString norme;
  norme.reserve(texte.size());
  for (const QChar c : texte) {
    if (Separe(c)) continue;
    norme += c.toUpper();
  }
  return norme;
}

// Compares with the normalised form of an ASCII label without building it:
// every label of a file meets all the known ones.
bool EgaleNormalisee(QStringView normalisee, const char* nom) {
  // i walks the normalised label while p walks the known name, skipping separators. A mismatch, or
  // the normalised label ending first, fails; characters left over in it fail at the end.
  qsizetype i = 0;
  for (const char* p = nom; *p != '\0'; ++p) {
    const QChar c = QLatin1Char(*p);
    if (Separe(c)) continue;
    if (i == normalisee.size() || normalisee[i] != c.toUpper()) return false;
    ++i;
  }
  return i == normalisee.size();
}

double EnNanometres(double x, UniteX u) {
  switch (u) {
    case UniteX::Micrometres:
      // For example, 1.5 µm gives 1500 nm.
      return x * 1000;
    case UniteX::NombreOnde:
      // Wavenumbers reverse the order: 25000 gives 400 nm and 12500 gives 800 nm. Zero or a
      // negative value gives NaN, which PlaceMesures refuses.
      return x > 0 ? 1e7 / x : std::nan("");
    case UniteX::Nanometres:
      break;
  }
  return x;
}

double EnAbsorbance(double y, UniteY u) {
  if (ValeurManquante(y)) return ValeurIndefinie;
  if (u == UniteY::Absorbance) return y;
  // A percent is scaled to a fraction first: 50 %T gives 0.5, then A ≈ 0.301. PlaceMesures
  // resolves TransmittanceAuto before calling this, so any other unit reaching here is a fraction.
  const double t = u == UniteY::TransmittancePourcent ? y / 100 : y;
  // No light through: no finite absorbance to draw.
  if (t <= 0) return ValeurIndefinie;
  return -std::log10(t);
}

}  // namespace

bool ValeurManquante(double valeur) {
  // The ValeurIndefinie sentinel, NaN and both infinities all count as missing.
  return valeur == ValeurIndefinie || !std::isfinite(valeur);
}

bool TFichierSpectre::ParametrePresent() const {
  // Both a name and a usable value are needed; a unit alone, or a name without a value, does not
  // count.
  return !nomParam.isEmpty() && !ValeurManquante(valeurParam);
}

void FixeProvenance(TFichierSpectre& s, std::string_view nom, std::string_view numero, std::string_view version,
                    TPlage balayage, TPlage blanc) {
  // Only the provenance fields are set; the table, the comment and the parameter keep their
  // values.
  s.appareil = {VersUnicode(nom), VersUnicode(numero), VersUnicode(version)};
  s.balayage = balayage;
  s.blanc = blanc;
  s.date = QDateTime::currentDateTime();
  s.proprietaire = NomDuCompte();
}

QString NomDuCompte() {
  // The environment is tried first, in this order, skipping blank values. Outside Windows the
  // account entry for the real user id comes next, then the fixed "unknown".
  for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
    const QString nom = qEnvironmentVariable(variable).trimmed();
    if (!nom.isEmpty()) return nom;
  }
#ifndef _WIN32
  if (const passwd* compte = getpwuid(getuid()); compte != nullptr && compte->pw_name != nullptr) {
    return QString::fromLocal8Bit(compte->pw_name);
  }
#endif
  return QString::fromLatin1(kProprietaireInconnu);
}

QString ErreurLigne(int ligne, const QString& etiquette, const QString& pourquoi) {
  QString texte = QStringLiteral("ligne %1").arg(ligne);
  if (!etiquette.isEmpty()) texte += QStringLiteral(" (##%1)").arg(etiquette);
  return texte + QStringLiteral(" : ") + pourquoi;
}

QString TexteValeur(int precision, double valeur) {
  if (ValeurManquante(valeur)) return {};
  return QString::fromStdString(ReelVersTexte(precision, valeur, '.'));
}

TFaitsEntete FaitsEntete(const TFichierSpectre& s) {
  TFaitsEntete f;
  const QString commentaire = UneLigne(s.commentaire);
  // Once the comment has any non-blank character, the title keeps it untrimmed; a blank comment
  // gives kTitreSansCommentaire.
  f.titre = commentaire.trimmed().isEmpty() ? QString::fromLatin1(kTitreSansCommentaire) : commentaire;
  f.description.push_back({etiquette::Origine, kOrigine});
  // A blank owner is still written, as "unknown", because OWNER is required.
  const QString proprietaire = UneLigne(s.proprietaire).trimmed();
  f.description.push_back(
      {etiquette::Proprietaire, proprietaire.isEmpty() ? QString::fromLatin1(kProprietaireInconnu) : proprietaire});
  // An invalid date, either unset or unreadable when the file was read, is left out rather than
  // written empty.
  if (s.date.isValid()) f.description.push_back({etiquette::Date, s.date.toString(kFormatDate)});
  if (!s.appareil.Vide()) f.description.push_back({etiquette::Appareil, UneLigne(TexteAppareil(s.appareil))});

  // A range of 0,0 means unknown (TPlage::Connue) and is not written.
  if (s.balayage.Connue()) f.utilisateur.push_back({etiquette::Balayage, TextePlage(s.balayage)});
  if (s.blanc.Connue()) f.utilisateur.push_back({etiquette::Blanc, TextePlage(s.blanc)});
  // Always written, even empty: the title alone would bring back the fixed
  // title as a comment.
  f.utilisateur.push_back({etiquette::Commentaire, commentaire});
  if (!s.nomParam.isEmpty()) f.utilisateur.push_back({etiquette::NomParam, UneLigne(s.nomParam)});
  if (!s.uniteParam.isEmpty()) f.utilisateur.push_back({etiquette::UniteParam, UneLigne(s.uniteParam)});
  if (!ValeurManquante(s.valeurParam)) {
    f.utilisateur.push_back({etiquette::ValeurParam, TexteValeur(s.precision, s.valeurParam)});
  }
  // The precision is written last, in every case, so a file read back keeps the number of digits
  // its values were written with.
  f.utilisateur.push_back({etiquette::Precision, QString::number(s.precision)});
  return f;
}

QString EtiquetteNormalisee(const QString& etiquette) {
  return Normalise(etiquette);
}

bool AppliqueFait(const QString& e, const QString& valeur, TFichierSpectre& s, QString& erreur) {
  // Each test normalises the known label on the fly; the first branch that matches wins.
  auto est = [&e](const char* nom) { return EgaleNormalisee(e, nom); };
  // TITLE and $ZELOR COMMENT both fill the comment, so whichever is applied last decides.
  if (est(etiquette::Titre) || est(etiquette::Commentaire)) {
    s.commentaire = valeur.trimmed();
  } else if (est(etiquette::Proprietaire)) {
    s.proprietaire = valeur.trimmed();
  } else if (est(etiquette::Date)) {
    // A date in another form is kept out, not refused: it is only a note.
    s.date = QDateTime::fromString(valeur.trimmed().left(19), kFormatDate);
  } else if (est(etiquette::Appareil)) {
    s.appareil = AppareilDe(valeur.trimmed());
  } else if (est(etiquette::Balayage) || est(etiquette::Blanc)) {
    const std::optional<TPlage> plage = PlageDe(valeur);
    // The function still returns true: the label was recognised, `erreur` gives the reason, and
    // the range keeps its previous value.
    if (!plage) {
      erreur = QStringLiteral("« %1 » n'est pas une plage « début,fin » en nm").arg(valeur.trimmed());
      return true;
    }
    (est(etiquette::Balayage) ? s.balayage : s.blanc) = *plage;
  } else if (est(etiquette::NomParam)) {
    s.nomParam = valeur.trimmed();
  } else if (est(etiquette::UniteParam)) {
    s.uniteParam = valeur.trimmed();
  } else if (est(etiquette::ValeurParam)) {
    s.valeurParam = TexteVersReel(valeur.trimmed().toStdString());
    // A value that TexteVersReel cannot read is stored as ValeurIndefinie and sets the error, but
    // the label still counts as applied.
    if (s.valeurParam == ValeurIndefinie) erreur = QStringLiteral("« %1 » n'est pas un nombre").arg(valeur.trimmed());
  } else if (est(etiquette::Precision)) {
    bool ok = false;
    const int p = valeur.trimmed().toInt(&ok);
    // Text that is not an integer, or that lies outside kPrecisionMin..kPrecisionMax, is refused
    // and the old precision is kept.
    if (!ok || p < kPrecisionMin || p > kPrecisionMax) {
      erreur = QStringLiteral("précision « %1 » hors de %2..%3").arg(valeur.trimmed()).arg(kPrecisionMin).arg(kPrecisionMax);
      return true;
    }
    s.precision = p;
  } else {
    return false;
  }
  return true;
}

std::optional<UniteX> UniteXDe(const QString& texte) {
  // Normalisation comes first, so "1/cm", "cm-1" and "cm^-1" arrive as "1CM", "CM1" and "CM^1",
  // and both the micro-sign and the capital-Mu forms of "µm" are accepted.
  const QString u = Normalise(texte);
  // "Wavelength (nm)": the name of the axis with its unit, as spectral
  // databases write it.
  if (u == "NANOMETERS" || u == "NANOMETER" || u == "NANOMETRES" || u == "NM" || u == "WAVELENGTH(NM)" ||
      u == "WAVELENGTHS(NM)") {
    return UniteX::Nanometres;
  }
  if (u == "MICROMETERS" || u == "MICROMETER" || u == "MICRONS" || u == "UM" || u == QStringLiteral("\u00b5M") ||
      u == QStringLiteral("\u039cM")) {
    return UniteX::Micrometres;
  }
  if (u == "1CM" || u == "CM1" || u == "CM^1" || u == "WAVENUMBERS" || u == "WAVENUMBER") return UniteX::NombreOnde;
  return std::nullopt;
}

std::optional<UniteY> UniteYDe(const QString& texte) {
  const QString u = Normalise(texte);
  // "T" alone is not taken as absorbance: it falls through to transmittance below.
  if (u == "ABSORBANCE" || u == "ABS" || u == "A") return UniteY::Absorbance;
  const bool transmittance = u.contains(QLatin1String("TRANSMITTANCE")) || u.contains(QLatin1String("TRANSMISSION")) ||
                             u == "T" || u == "%T";
  if (!transmittance) return std::nullopt;
  // Percent only when the text says so: "%T" or "Transmittance (%)" give TransmittancePourcent,
  // while "Transmittance" alone gives TransmittanceAuto, which is decided later from the values.
  if (u.contains(QLatin1Char('%')) || u.contains(QLatin1String("PERCENT"))) return UniteY::TransmittancePourcent;
  return UniteY::TransmittanceAuto;
}

QString UniteXRefusee(const QString& texte) {
  return QStringLiteral("unité « %1 » : nm, µm ou 1/cm attendus").arg(texte.trimmed());
}

QString UniteYRefusee(const QString& texte) {
  return QStringLiteral("unité « %1 » : absorbance ou transmittance attendues").arg(texte.trimmed());
}

namespace {

// The reading of a transmittance whose unit does not say: the caller's
// choice, else the one the values allow; nullopt when both fit them.
std::optional<UniteY> LectureTransmittance(const std::vector<std::pair<double, double>>& points,
                                           const TOptionsLecture& options, double& plusGrande) {
  // The maximum starts at -infinity, so data whose values are all missing reach the no-light case
  // below.
  plusGrande = -std::numeric_limits<double>::infinity();
  for (const auto& p : points) {
    if (!ValeurManquante(p.second)) plusGrande = std::max(plusGrande, p.second);
  }
  // An explicit choice in options wins over the values; any other option value falls through to
  // the values.
  if (options.transmittance == UniteY::Transmittance ||
      options.transmittance == UniteY::TransmittancePourcent) {
    return options.transmittance;
  }
  // For example, a maximum of 85 gives percent; a maximum of 0.95 fits both readings and gives
  // nullopt; a maximum of 0 or less, or no values at all, gives fraction.
  if (plusGrande > kFractionMax) return UniteY::TransmittancePourcent;
  // No light anywhere: no absorbance either way.
  if (!(plusGrande > 0)) return UniteY::Transmittance;
  return std::nullopt;
}

TLectureSpectre TransmittanceAmbigue(double plusGrande) {
  // The maximum is shown with 4 significant digits in the French locale, so with a decimal comma.
  TLectureSpectre l = TLectureSpectre::Echec(
      QStringLiteral(
          "transmittance ambiguë : l'unité ne dit pas « % » et toutes les valeurs (au plus %1) se lisent "
          "aussi bien en fraction (0–1) qu'en pourcentage (0–100)")
          .arg(QLocale(QLocale::French).toString(plusGrande, 'g', 4)));
  // This flag lets the caller ask the user and read again with TOptionsLecture::transmittance set.
  l.transmittanceAmbigue = true;
  return l;
}

}  // namespace

TLectureSpectre PlaceMesures(std::vector<std::pair<double, double>> points, UniteX ux, UniteY uy,
                             const TOptionsLecture& options, TFichierSpectre s) {
  // Failing here keeps front() and back() below on a non-empty vector.
  if (points.empty()) return TLectureSpectre::Echec(QStringLiteral("aucune donnée"));
  if (uy == UniteY::TransmittanceAuto) {
    double plusGrande = 0;
    const std::optional<UniteY> lecture = LectureTransmittance(points, options, plusGrande);
    if (!lecture) return TransmittanceAmbigue(plusGrande);
    uy = *lecture;
  }
  TLectureSpectre l;
  QStringList& remarques = l.remarques;
  if (uy != UniteY::Absorbance) {
    remarques << (uy == UniteY::TransmittancePourcent
                      ? QStringLiteral("transmittance en % convertie en absorbance (A = 2 − log10 %T)")
                      : QStringLiteral("transmittance convertie en absorbance (A = −log10 T)"));
  }
  if (ux != UniteX::Nanometres) {
    remarques << (ux == UniteX::Micrometres ? QStringLiteral("abscisses en µm converties en nm")
                                            : QStringLiteral("nombres d'onde (1/cm) convertis en nm"));
  }
  for (auto& [x, y] : points) {
    // Points are converted in place; a non-finite abscissa, from a zero or negative wavenumber,
    // fails the whole read.
    x = EnNanometres(x, ux);
    if (!std::isfinite(x))
      return TLectureSpectre::Echec(QStringLiteral("abscisse impossible à convertir en nm"));
    y = EnAbsorbance(y, uy);
  }
  // The sort is stable, so points with equal abscissas keep their file order, and unique then
  // keeps the first of each run of abscissas within kToleranceNm.
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  points.erase(std::unique(points.begin(), points.end(), [](const auto& a, const auto& b) {
                 return std::abs(a.first - b.first) <= kToleranceNm;
               }),
               points.end());

  const double xmin = points.front().first;
  const double xmax = points.back().first;
  // For example, xmin 399.9999995 and xmax 700.3 give bas 400 and haut 700. Points only between
  // 400.2 and 400.8 give bas 401 and haut 400, which fails below.
  double bas = std::ceil(xmin - kToleranceNm);
  double haut = std::floor(xmax + kToleranceNm);
  if (haut < bas) {
    return TLectureSpectre::Echec(
        QStringLiteral("aucune longueur d'onde entière entre %1 et %2 nm").arg(xmin).arg(xmax));
  }
  // Data reaching past the table are clipped to 0..LambdaMaxTable with a note; clipping can still
  // leave an empty range, which fails.
  if (bas < 0 || haut > LambdaMaxTable) {
    remarques << QStringLiteral("données hors de 0..%1 nm coupées (fichier : %2 à %3 nm)")
                     .arg(LambdaMaxTable)
                     .arg(xmin, 0, 'f', 1)
                     .arg(xmax, 0, 'f', 1);
    bas = std::max(bas, 0.0);
    haut = std::min(haut, double(LambdaMaxTable));
    if (haut < bas)
      return TLectureSpectre::Echec(QStringLiteral("aucune donnée entre 0 et %1 nm").arg(LambdaMaxTable));
  }

  // Cells outside premier..dernier stay 0; the loop below writes every cell inside that range.
  s.spectre.fill(0);
  s.premier = static_cast<int>(bas);
  s.dernier = static_cast<int>(haut);
  auto j = points.begin();
  // j only moves forward across all wavelengths, so the whole fill is linear in the number of
  // points.
  for (int w = s.premier; w <= s.dernier; ++w) {
    while (j != points.end() && j->first < w - kToleranceNm) ++j;
    double a = ValeurIndefinie;
    // A point within tolerance of w is taken as it is, even if its value is missing.
    if (j != points.end() && std::abs(j->first - w) <= kToleranceNm) {
      a = j->second;
    } else if (j != points.begin() && j != points.end()) {
      const auto& [x0, y0] = *(j - 1);
      const auto& [x1, y1] = *j;
      if (!ValeurManquante(y0) && !ValeurManquante(y1)) {
        a = y0 + (w - x0) * (y1 - y0) / (x1 - x0);
        // Near the largest doubles the difference overflows; the weighted
        // mean of the two cannot.
        if (!std::isfinite(a)) {
          // f lies between 0 and 1, so this mean stays between y0 and y1.
          const double f = (w - x0) / (x1 - x0);
          a = y0 * (1 - f) + y1 * f;
        }
      }
    }
    s.spectre[w] = a;
  }
  // s arrived carrying the facts already read, so they travel with the new table.
  l.spectre = std::move(s);
  return l;
}
