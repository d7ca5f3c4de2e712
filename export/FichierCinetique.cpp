/*
 * Writes a kinetics series as CSV or JCAMP-DX text and reads either form back into a
 * TFichierCinetique. Both writers take their header from Faits, which adds the wavelength to the
 * spectrum's header facts. Both readers pass their (time, absorbance) pairs through PlaceLectures,
 * which refuses times that are not finite or that go backwards. LitCinetique decodes the bytes,
 * refuses control characters and picks the reader from the first 256 characters; OuvreCinetique
 * only loads the file for it. Writing needs at least one reading: ContenuCinetique and
 * EnregistreCinetique return early on an empty series, before any writer runs.
 */
#include "export/FichierCinetique.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

#include "export/Jcamp.h"
#include "export/LignesTexte.h"

namespace {

constexpr char kFinLigne[] = "\r\n";
constexpr char kPremiereLigneCsv[] = "# Cinétique Zelor";
constexpr char kTitreSansCommentaire[] = "Cinétique Zelor";
constexpr char kSecondes[] = "SECONDS";
constexpr char kAbsorbance[] = "ABSORBANCE";
// Three fixed decimals: 1.23456 s is written "1.235" and 2 s is written "2.000".
constexpr int kDecimalesTemps = 3;  // times to the millisecond

QString Temps(double t) {
  return QString::number(t, 'f', kDecimalesTemps);
}

// A missing reading gives an empty field, so its CSV line keeps the time with nothing after the
// comma.
QString Absorbance(const TFichierCinetique& c, const TLectureCinetique& l) {
  return l.absorbance ? TexteValeur(c.faits.precision, *l.absorbance) : QString();
}

// JCAMP-DX numbers carry a sign after their exponent ("7.95E+04"): plain
// significant digits, not the export text's form.
QString AbsorbanceJcamp(const TFichierCinetique& c, const TLectureCinetique& l) {
  // Precision counts significant digits here, so 0.123456 at precision 3 gives "0.123"; "?" marks
  // a missing reading.
  return l.absorbance ? QString::number(*l.absorbance, 'g', c.faits.precision) : QStringLiteral("?");
}

TFaitsEntete Faits(const TFichierCinetique& c) {
  TFaitsEntete f = FaitsEntete(c.faits);
  // A blank or whitespace-only comment gets the fixed title instead of the one FaitsEntete chose.
  if (c.faits.commentaire.trimmed().isEmpty()) f.titre = QString::fromUtf8(kTitreSansCommentaire);
  // The wavelength travels as a user fact, so both writers place it after YUNITS, and both readers
  // find it through EstEtiquetteLambda.
  f.utilisateur.push_back({QLatin1String(kEtiquetteLambdaCinetique), QString::number(c.lambda)});
  return f;
}

QByteArray EcritCsvCinetique(const TFichierCinetique& c) {
  const TFaitsEntete faits = Faits(c);
  QString t = QString::fromUtf8(kPremiereLigneCsv) + QLatin1String(kFinLigne);
  auto fait = [&t](const QString& etiquette, const QString& valeur) {
    t += QStringLiteral("# ") + etiquette + QLatin1Char('=') + valeur + QLatin1String(kFinLigne);
  };
  // TITLE comes first, then the description facts, the fixed units and the user facts, the
  // wavelength among them.
  fait("TITLE", faits.titre);
  for (const TFait& f : faits.description) fait(f.etiquette, f.valeur);
  fait("XUNITS", kSecondes);
  fait("YUNITS", kAbsorbance);
  for (const TFait& f : faits.utilisateur) fait(f.etiquette, f.valeur);
  t += QLatin1String(kEnteteColonnesCinetique) + QLatin1String(kFinLigne);
  for (const TLectureCinetique& l : c.lectures) t += Temps(l.t) + QLatin1Char(',') + Absorbance(c, l) + QLatin1String(kFinLigne);
  return t.toUtf8();
}

// Precondition: at least one reading, since FIRSTX and LASTX use front() and back();
// ContenuCinetique checks this before calling.
QByteArray EcritJcampCinetique(const TFichierCinetique& c) {
  const TFaitsEntete faits = Faits(c);
  QString t;
  auto ligne = [&t](const QString& etiquette, const QString& valeur) {
    t += QStringLiteral("##") + etiquette + QLatin1Char('=') + valeur + QLatin1String(kFinLigne);
  };
  ligne("TITLE", faits.titre);
  ligne("JCAMP-DX", "5.01");
  ligne("DATA TYPE", "UV/VIS KINETICS");
  for (const TFait& f : faits.description) ligne(f.etiquette, f.valeur);
  ligne("XUNITS", kSecondes);
  ligne("YUNITS", kAbsorbance);
  ligne("XFACTOR", "1");
  ligne("YFACTOR", "1");
  ligne("FIRSTX", Temps(c.lectures.front().t));
  ligne("LASTX", Temps(c.lectures.back().t));
  ligne("NPOINTS", QString::number(c.lectures.size()));
  // When the first reading is missing, FIRSTY is left out rather than written as "?".
  if (c.lectures.front().absorbance) ligne("FIRSTY", AbsorbanceJcamp(c, c.lectures.front()));
  for (const TFait& f : faits.utilisateur) ligne(f.etiquette, f.valeur);
  ligne("XYPOINTS", "(XY..XY)");
  // One "time, absorbance" line per reading, in stored order; PlaceLectures keeps that order
  // non-decreasing on reading.
  for (const TLectureCinetique& l : c.lectures) {
    t += Temps(l.t) + QStringLiteral(", ") + AbsorbanceJcamp(c, l) + QLatin1String(kFinLigne);
  }
  // The empty value gives the closing "##END=" line.
  ligne("END", "");
  return t.toUtf8();
}

TLectureCinetiqueFichier Echec(QString pourquoi) {
  TLectureCinetiqueFichier l;
  l.erreur = std::move(pourquoi);
  return l;
}

bool EstEtiquetteLambda(const QString& etiquette) {
  return EtiquetteNormalisee(etiquette) == EtiquetteNormalisee(QLatin1String(kEtiquetteLambdaCinetique));
}

// The wavelength label's value; an empty text when it is fine.
QString LitLambda(const QString& valeur, int& lambda) {
  bool ok = false;
  const int l = valeur.trimmed().toInt(&ok);
  if (!ok || l < 0) return QStringLiteral("longueur d'onde « %1 » invalide").arg(valeur.trimmed());
  lambda = l;
  return {};
}

// Readings in time order; missing ones as ValeurIndefinie.
QString PlaceLectures(const std::vector<std::pair<double, double>>& points, TFichierCinetique& c) {
  c.lectures.reserve(points.size());
  for (const auto& [t, a] : points) {
    if (!std::isfinite(t)) return QStringLiteral("temps « %1 » invalide").arg(t);
    // Times must be finite and may not decrease, but equal times pass. With times 0, 1.5, 1.2 the
    // third is refused as "temps 1.200 s avant le précédent".
    if (!c.lectures.empty() && t < c.lectures.back().t) return QStringLiteral("temps %1 s avant le précédent").arg(Temps(t));
    TLectureCinetique l{t, std::nullopt};
    // A value that ValeurManquante reports keeps absorbance at nullopt, so the reading keeps its
    // time without a value.
    if (!ValeurManquante(a)) l.absorbance = a;
    c.lectures.push_back(l);
  }
  // An empty point list is an error here, so neither reader needs a check of its own.
  if (c.lectures.empty()) return QStringLiteral("aucune mesure");
  return {};
}

TLectureCinetiqueFichier LitJcampCinetique(const QString& texte) {
  TSerieJcamp serie = LitSerieJcamp(texte);
  // A series without facts carries its own error text from LitSerieJcamp.
  if (!serie.faits) return Echec(serie.erreur);
  TFichierCinetique c;
  c.faits = std::move(*serie.faits);
  // Only the wavelength label is taken from the other labels; the rest are ignored. A repeated
  // wavelength label overwrites the earlier value.
  for (const TFait& f : serie.autres) {
    if (!EstEtiquetteLambda(f.etiquette)) continue;
    if (QString e = LitLambda(f.valeur, c.lambda); !e.isEmpty()) return Echec(QStringLiteral("##%1 : %2").arg(f.etiquette, e));
  }
  if (QString e = PlaceLectures(serie.points, c); !e.isEmpty()) return Echec(e);
  TLectureCinetiqueFichier r;
  r.cinetique = std::move(c);
  return r;
}

// Parsed in the C locale, so "0,5" is refused; infinities and NaN are refused even when they
// parse.
std::optional<double> Nombre(QStringView texte) {
  bool ok = false;
  const double v = QLocale::c().toDouble(texte.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

TLectureCinetiqueFichier LitCsvCinetique(const QString& texte) {
  TFichierCinetique c;
  std::vector<std::pair<double, double>> points;
  LignesTexte lignes(texte);
  for (QStringView brute; lignes.Suivante(brute);) {
    const QStringView l = brute.trimmed();
    // The line number is captured as each line is read, so the message names the line at fault.
    auto echec = [numero = lignes.Numero()](const QString& etiquette, const QString& pourquoi) {
      return Echec(ErreurLigne(numero, etiquette, pourquoi));
    };
    if (l.isEmpty()) continue;
    if (l.startsWith(QLatin1Char('#'))) {
      const qsizetype egal = l.indexOf(QLatin1Char('='));
      if (egal < 0) continue;
      const QString etiquette = l.sliced(1, egal - 1).trimmed().toString();
      const QString valeur = l.sliced(egal + 1).toString();
      const QString norme = EtiquetteNormalisee(etiquette);
      QString erreur;
      // The units are fixed: after normalisation, any XUNITS other than SECONDS or any YUNITS
      // other than ABSORBANCE fails the read.
      if (norme == QLatin1String("XUNITS")) {
        if (EtiquetteNormalisee(valeur.trimmed()) != QLatin1String(kSecondes))
          erreur = QStringLiteral("unité « %1 » : SECONDS attendu").arg(valeur.trimmed());
      } else if (norme == QLatin1String("YUNITS")) {
        if (EtiquetteNormalisee(valeur.trimmed()) != QLatin1String(kAbsorbance)) erreur = QStringLiteral("ABSORBANCE attendu");
      } else if (EstEtiquetteLambda(etiquette)) {
        erreur = LitLambda(valeur, c.lambda);
      } else {
        AppliqueFait(norme, valeur, c.faits, erreur);
      }
      if (!erreur.isEmpty()) return echec(etiquette, erreur);
      continue;
    }
    // Only "," separates fields, and exactly two are needed: "1.5,0.2" is read, "1.5,0.2,3" is
    // refused.
    const QList<QStringView> champs = l.split(u',');
    const std::optional<double> t = Nombre(champs[0]);
    if (!t) {
      // Column names come before the data.
      if (points.empty()) continue;
      return echec({}, QStringLiteral("« %1 » n'est pas un temps").arg(champs[0]));
    }
    if (champs.size() != 2) return echec({}, QStringLiteral("deux colonnes attendues (temps en s, absorbance)"));
    // An empty absorbance becomes ValeurIndefinie, which PlaceLectures stores as a missing
    // reading.
    std::optional<double> a = champs[1].trimmed().isEmpty() ? std::optional<double>(ValeurIndefinie) : Nombre(champs[1]);
    if (!a) return echec({}, QStringLiteral("« %1 » n'est pas un nombre").arg(champs[1].trimmed()));
    // The limit is checked before the push, so at most kPointsMaxJcamp points are kept and the
    // next data line fails.
    if (static_cast<long>(points.size()) >= kPointsMaxJcamp) return echec({}, QStringLiteral("plus de %1 points").arg(kPointsMaxJcamp));
    points.emplace_back(*t, *a);
  }
  if (QString e = PlaceLectures(points, c); !e.isEmpty()) return Echec(e);
  TLectureCinetiqueFichier r;
  r.cinetique = std::move(c);
  return r;
}

}  // namespace

// Texte has no kinetics form, so it gives an empty text, just as an empty series does.
QByteArray ContenuCinetique(const TFichierCinetique& c, FormatSpectre format) {
  if (c.lectures.empty()) return {};
  switch (format) {
    case FormatSpectre::Jcamp:
      return EcritJcampCinetique(c);
    case FormatSpectre::Csv:
      return EcritCsvCinetique(c);
    case FormatSpectre::Texte:
      break;
  }
  return {};
}

bool EnregistreCinetique(const QString& chemin, const TFichierCinetique& c, FormatSpectre format, QString& erreur) {
  if (c.lectures.empty()) {
    erreur = QStringLiteral("aucune mesure à enregistrer : la série est vide");
    return false;
  }
  // Both refusals come first, so the empty results of ContenuCinetique never reach
  // EcritFichierAtomique.
  if (format == FormatSpectre::Texte) {
    erreur = QStringLiteral("une cinétique s'enregistre en CSV ou en JCAMP-DX");
    return false;
  }
  return EcritFichierAtomique(chemin, ContenuCinetique(c, format), erreur);
}

TLectureCinetiqueFichier LitCinetique(const QByteArray& contenu) {
  // OuvreCinetique reads one byte past the limit, so an oversized file is caught here rather than
  // cut short.
  if (contenu.size() > kTailleMaxFichierSpectre) {
    return Echec(QStringLiteral("fichier trop gros (plus de %1 Mio)").arg(kTailleMaxFichierSpectre / (1024 * 1024)));
  }
  QByteArrayView vue(contenu);
  if (vue.startsWith("\xef\xbb\xbf")) vue = vue.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texte = utf8(vue);
  // Latin-1 decodes any byte, so text that is not valid UTF-8 is still read.
  if (utf8.hasError()) texte = QString::fromLatin1(vue);
  // DEL and any control character other than tab, line feed, carriage return and form feed mark
  // the content as binary.
  const bool binaire = std::any_of(texte.begin(), texte.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') || u == 0x7f;
  });
  if (binaire) return Echec(QStringLiteral("fichier binaire, pas un texte"));
  if (texte.trimmed().isEmpty()) return Echec(QStringLiteral("le fichier est vide"));
  // A "##" at the start of the first 256 characters, after leading blanks, means JCAMP-DX;
  // anything else is read as CSV.
  if (texte.left(256).trimmed().startsWith(QLatin1String("##"))) return LitJcampCinetique(texte);
  return LitCsvCinetique(texte);
}

TLectureCinetiqueFichier OuvreCinetique(const QString& chemin) {
  QFile fichier(chemin);
  if (!fichier.open(QIODevice::ReadOnly)) return Echec(QStringLiteral("lecture impossible : %1").arg(fichier.errorString()));
  return LitCinetique(fichier.read(kTailleMaxFichierSpectre + 1));
}
