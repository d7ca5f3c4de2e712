/*
 * Writes a calibration (wavelength, unit, line model and standards) as CSV text and reads it back
 * with strict checks. The writer fits the line with AjusteDroite and stores the slope, intercept
 * and R2 when the fit succeeds. The reader passes each line in turn to one Lecteur, which gathers
 * facts and standards. It then requires the wavelength, the model and at least one standard, fits
 * the line again from the standards, and refuses a stored PENTE or ORDONNEE that disagrees. Errors
 * name the file line through ErreurALaLigne.
 */
#include "export/FichierEtalonnage.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "export/FichierSpectre.h"
#include "export/FichiersSpectre.h"
#include "export/LignesTexte.h"

namespace {

constexpr char kFinLigne[] = "\r\n";
constexpr char kOrigine[] = "ORIGINE";
constexpr char kOrdonnee[] = "ORDONNEE";
// A stored slope or intercept agrees with the standards' within this
// relative amount (the file holds them exactly; a hand edit does not).
constexpr double kEcartDroite = 1e-9;
// No line of a calibration file is longer (characters).
constexpr qsizetype kLongueurLigneMax = 4096;

// The shortest form that reads back to the same double: 0.1 is written "0.1", not
// "0.10000000000000001".
QString Nombre(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// C locale and finite values only: "0,2", "inf" and "nan" are refused.
std::optional<double> LitNombre(QStringView texte) {
  bool ok = false;
  const double v = QLocale::c().toDouble(texte.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Text that is not valid UTF-8 falls back to Latin-1. DEL and any control character other than
// tab, line feed and carriage return set `binaire`, so a form feed counts as binary here.
QString TexteDe(const QByteArray& octets, bool& binaire) {
  QByteArrayView vue(octets);
  if (vue.startsWith("\xef\xbb\xbf")) vue = vue.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texte = utf8(vue);
  if (utf8.hasError()) texte = QString::fromLatin1(vue);
  binaire = std::any_of(texte.begin(), texte.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
  });
  return texte;
}

// Relative tolerance with a floor of 1. For lu 0.2 and calcule 0.2000000000001, the gap of 1e-13
// is within 1e-9; near zero the bound becomes an absolute 1e-9.
bool Concordent(double lu, double calcule) {
  return std::abs(lu - calcule) <= kEcartDroite * std::max({1.0, std::abs(lu), std::abs(calcule)});
}

// State built up line by line: the calibration, the stored slope and intercept with the lines they
// came from (for errors after the refit), which required facts were seen, and whether the column
// header has passed.
struct Lecteur {
  TFichierEtalonnage e;
  std::optional<double> pente, ordonnee;
  int lignePente = 0, ligneOrdonnee = 0;
  bool lambdaVu = false, modeleVu = false, entete = false;

  // One "# LABEL=value" line; an empty text when it is fine.
  QString Fait(const QString& etiquette, QStringView valeur, int numero) {
    // Labels are compared exactly as the caller trimmed them, and unknown labels are ignored. A
    // repeated label overwrites the earlier value.
    if (etiquette == QLatin1String("LAMBDA_NM")) {
      bool ok = false;
      const int l = valeur.trimmed().toInt(&ok);
      // The accepted range is 1 to kLambdaMaxEtalonnage nm, so 0, negative values and "520.5" are
      // refused.
      if (!ok || l <= 0 || l > kLambdaMaxEtalonnage) return QStringLiteral("longueur d'onde « %1 » invalide").arg(valeur);
      e.lambda = l;
      lambdaVu = true;
    } else if (etiquette == QLatin1String("UNITE_CONCENTRATION")) {
      e.unite = valeur.trimmed().toString();
    } else if (etiquette == QLatin1String("DROITE")) {
      const QStringView v = valeur.trimmed();
      if (v == QLatin1String(kOrigine)) {
        e.modele = TModeleDroite::ParOrigine;
      } else if (v == QLatin1String(kOrdonnee)) {
        e.modele = TModeleDroite::AvecOrdonnee;
      } else {
        return QStringLiteral("« %1 » : %2 ou %3 attendu").arg(v, QLatin1String(kOrigine), QLatin1String(kOrdonnee));
      }
      modeleVu = true;
    } else if (etiquette == QLatin1String("PENTE") || etiquette == QLatin1String("ORDONNEE") ||
               etiquette == QLatin1String("R2")) {
      // R2 must read as a number, but its value is not kept.
      const std::optional<double> v = LitNombre(valeur);
      if (!v) return QStringLiteral("« %1 » n'est pas un nombre").arg(valeur);
      if (etiquette == QLatin1String("PENTE")) {
        pente = v;
        lignePente = numero;
      } else if (etiquette == QLatin1String("ORDONNEE")) {
        ordonnee = v;
        ligneOrdonnee = numero;
      }
    }
    return {};
  }

  // One standard's line; an empty text when it is fine.
  QString Etalon(QStringView ligne) {
    // Fields are split on "," only. An empty third or fourth field leaves the TEtalon default, so
    // "1,0.2,," sets only the concentration and the absorbance.
    const QList<QStringView> champs = ligne.split(u',');
    if (champs.size() < 2 || champs.size() > 4)
      return QStringLiteral("2 à 4 champs attendus (concentration, absorbance, écart type, lectures)");
    TEtalon t;
    const std::optional<double> c = LitNombre(champs[0]);
    if (!c) return QStringLiteral("concentration « %1 » illisible").arg(champs[0]);
    // A concentration of zero is allowed; a negative one is not.
    if (*c < 0) return QStringLiteral("concentration négative");
    const std::optional<double> a = LitNombre(champs[1]);
    if (!a) return QStringLiteral("absorbance « %1 » illisible").arg(champs[1]);
    t.concentration = *c;
    t.absorbance = *a;
    if (champs.size() > 2 && !champs[2].trimmed().isEmpty()) {
      const std::optional<double> s = LitNombre(champs[2]);
      if (!s || *s < 0) return QStringLiteral("écart type « %1 » invalide").arg(champs[2]);
      t.ecartType = *s;
    }
    if (champs.size() > 3 && !champs[3].trimmed().isEmpty()) {
      bool ok = false;
      const int n = champs[3].trimmed().toInt(&ok);
      if (!ok || n < 1) return QStringLiteral("nombre de lectures « %1 » invalide").arg(champs[3]);
      t.lectures = n;
    }
    // The count is checked after the fields parse, so a malformed line reports its own fault
    // first, and the standard after kEtalonsMax is refused.
    if (static_cast<int>(e.etalons.size()) >= kEtalonsMax) return QStringLiteral("plus de %1 étalons").arg(kEtalonsMax);
    e.etalons.push_back(t);
    return {};
  }
};

// "ligne 4 (PENTE) : pourquoi": the label as this file writes it.
QString ErreurALaLigne(int ligne, const QString& etiquette, const QString& pourquoi) {
  QString texte = QStringLiteral("ligne %1").arg(ligne);
  if (!etiquette.isEmpty()) texte += QStringLiteral(" (%1)").arg(etiquette);
  return texte + QStringLiteral(" : ") + pourquoi;
}

QString TropGros() {
  // The byte limit divided by 1024×1024, rounded down, gives the size in Mio.
  return QStringLiteral("fichier trop gros (plus de %1 Mio)").arg(kTailleMaxFichierSpectre / (1024 * 1024));
}

TLectureEtalonnage Echec(QString pourquoi) {
  TLectureEtalonnage l;
  l.erreur = std::move(pourquoi);
  return l;
}

}  // namespace

QByteArray EcritEtalonnage(const TFichierEtalonnage& e) {
  // The line is fitted here only to write PENTE, ORDONNEE and R2. When the fit fails those facts
  // are left out, and the standards are still written.
  const TDroiteEtalonnage d = AjusteDroite(e.etalons, e.modele);
  QString unite = e.unite;
  // Line breaks in the unit become spaces, so the fact stays on one line and reads back whole.
  unite.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  QString t = QString::fromUtf8(kPremiereLigneEtalonnage) + QLatin1String(kFinLigne);
  auto fait = [&t](const char* etiquette, const QString& valeur) {
    t += QStringLiteral("# ") + QLatin1String(etiquette) + QLatin1Char('=') + valeur + QLatin1String(kFinLigne);
  };
  fait("LAMBDA_NM", QString::number(e.lambda));
  fait("UNITE_CONCENTRATION", unite);
  fait("DROITE", QLatin1String(e.modele == TModeleDroite::ParOrigine ? kOrigine : kOrdonnee));
  if (d.ok) {
    fait("PENTE", Nombre(d.pente));
    fait("ORDONNEE", Nombre(d.ordonnee));
    fait("R2", Nombre(d.r2));
  }
  t += QLatin1String(kEnteteColonnesEtalonnage) + QLatin1String(kFinLigne);
  for (const TEtalon& s : e.etalons) {
    // Every standard gets all four fields, written with Nombre so each reads back as the same
    // double.
    t += Nombre(s.concentration) + QLatin1Char(',') + Nombre(s.absorbance) + QLatin1Char(',') + Nombre(s.ecartType) +
         QLatin1Char(',') + QString::number(s.lectures) + QLatin1String(kFinLigne);
  }
  return t.toUtf8();
}

bool EnregistreEtalonnage(const QString& chemin, const TFichierEtalonnage& e, QString& erreur) {
  // A refused fit stops the save with the fit's own message, before anything is written.
  const TDroiteEtalonnage d = AjusteDroite(e.etalons, e.modele);
  if (!d.ok) {
    erreur = QString::fromStdString(d.erreur);
    return false;
  }
  return EcritFichierAtomique(chemin, EcritEtalonnage(e), erreur);
}

TLectureEtalonnage LitEtalonnage(const QByteArray& contenu) {
  // OuvreEtalonnage reads one byte past the limit, so an oversized file is caught here rather than
  // cut short.
  if (contenu.size() > kTailleMaxFichierSpectre) return Echec(TropGros());
  bool binaire = false;
  const QString texte = TexteDe(contenu, binaire);
  if (binaire) return Echec(QStringLiteral("fichier binaire, pas un texte"));
  if (texte.trimmed().isEmpty()) return Echec(QStringLiteral("le fichier est vide"));

  Lecteur lecteur;
  LignesTexte lignes(texte);
  for (QStringView brute; lignes.Suivante(brute);) {
    const int numero = lignes.Numero();
    auto echec = [numero](const QString& etiquette, const QString& pourquoi) {
      return Echec(ErreurALaLigne(numero, etiquette, pourquoi));
    };
    // The length is measured before trimming, so blanks count toward it.
    if (brute.size() > kLongueurLigneMax) return echec({}, QStringLiteral("ligne de plus de %1 caractères").arg(kLongueurLigneMax));
    const QStringView l = brute.trimmed();
    if (numero == 1) {
      if (l != QString::fromUtf8(kPremiereLigneEtalonnage))
        return echec({}, QStringLiteral("« %1 » attendu").arg(QString::fromUtf8(kPremiereLigneEtalonnage)));
      continue;
    }
    if (l.isEmpty()) continue;
    if (l.startsWith(QLatin1Char('#'))) {
      const qsizetype egal = l.indexOf(QLatin1Char('='));
      // A "#" line without "=" is a comment and is skipped.
      if (egal < 0) continue;
      // The label is the text between "#" and "=": "# PENTE = 0.2" gives "PENTE" and the value "
      // 0.2".
      const QString etiquette = l.sliced(1, egal - 1).trimmed().toString();
      const QString pourquoi = lecteur.Fait(etiquette, l.sliced(egal + 1), numero);
      if (!pourquoi.isEmpty()) return echec(etiquette, pourquoi);
      continue;
    }
    if (!lecteur.entete) {
      if (l != QLatin1String(kEnteteColonnesEtalonnage))
        return echec({}, QStringLiteral("« %1 » attendu").arg(QLatin1String(kEnteteColonnesEtalonnage)));
      lecteur.entete = true;
      continue;
    }
    const QString pourquoi = lecteur.Etalon(l);
    if (!pourquoi.isEmpty()) return echec({}, pourquoi);
  }
  // The required facts are checked in this order, before any fit.
  if (!lecteur.lambdaVu) return Echec(QStringLiteral("longueur d'onde absente (# LAMBDA_NM=)"));
  if (!lecteur.modeleVu) return Echec(QStringLiteral("droite absente (# DROITE=%1 ou %2)").arg(QLatin1String(kOrigine), QLatin1String(kOrdonnee)));
  if (lecteur.e.etalons.empty()) return Echec(QStringLiteral("aucun étalon"));

  TLectureEtalonnage r;
  // The line always comes from the standards; a stored PENTE or ORDONNEE only has to agree with
  // it.
  r.droite = AjusteDroite(lecteur.e.etalons, lecteur.e.modele);
  if (!r.droite.ok) return Echec(QString::fromStdString(r.droite.erreur));
  // A missing PENTE or ORDONNEE is accepted. One that disagrees is reported at its own line, such
  // as "ligne 6 (ORDONNEE) : ne correspond pas aux étalons …".
  if (lecteur.pente && !Concordent(*lecteur.pente, r.droite.pente)) {
    return Echec(ErreurALaLigne(lecteur.lignePente, QStringLiteral("PENTE"),
                             QStringLiteral("ne correspond pas aux étalons (%1 calculée)").arg(Nombre(r.droite.pente))));
  }
  if (lecteur.ordonnee && !Concordent(*lecteur.ordonnee, r.droite.ordonnee)) {
    return Echec(ErreurALaLigne(lecteur.ligneOrdonnee, QStringLiteral("ORDONNEE"),
                             QStringLiteral("ne correspond pas aux étalons (%1 calculée)").arg(Nombre(r.droite.ordonnee))));
  }
  // The calibration is set only after every check has passed; each failure returns a fresh result
  // from Echec instead.
  r.etalonnage = std::move(lecteur.e);
  return r;
}

TLectureEtalonnage OuvreEtalonnage(const QString& chemin) {
  QFile fichier(chemin);
  if (!fichier.open(QIODevice::ReadOnly)) {
    return Echec(QStringLiteral("lecture impossible : %1").arg(fichier.errorString()));
  }
  return LitEtalonnage(fichier.read(kTailleMaxFichierSpectre + 1));
}
