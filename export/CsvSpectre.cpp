#include "export/CsvSpectre.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "export/Jcamp.h"
#include "export/LignesTexte.h"

namespace {

constexpr char kFinLigne[] = "\r\n";
constexpr char kPremiereLigne[] = "# Spectre Zelor";
// Data lines looked at to choose the field separator.
constexpr int kLignesPourSeparateur = 20;
// Field separators by preference: ";" and tab before ",", which is also the
// decimal separator of the files that use them; last, columns set apart by
// blanks only (any run of spaces and tabs), as plain two-column texts are.
constexpr char16_t kBlancs = u' ';
constexpr char16_t kSeparateurs[] = {u';', u'\t', u',', kBlancs};


// The fields of a line, blanks around them removed. Inside quotes the
// separator is text and "" stands for one quote; the quotes go. With blanks
// as separator a run of them separates once, so no field is empty.
QStringList Champs(QStringView ligne, QChar separateur) {
  const bool blancs = separateur == QChar(kBlancs);
  auto separe = [&](QChar c) { return blancs ? c == QLatin1Char(' ') || c == QLatin1Char('\t') : c == separateur; };
  QStringList champs;
  QString champ;
  bool cite = false;
  qsizetype debut = 0;  // the text since here is not yet in `champ`
  for (qsizetype i = 0; i < ligne.size(); ++i) {
    const QChar c = ligne[i];
    if (c != QLatin1Char('"') && (!separe(c) || cite)) continue;
    champ += ligne.sliced(debut, i - debut);
    if (separe(c)) {
      if (!blancs || !champ.isEmpty()) champs << std::move(champ).trimmed();
      champ.clear();
    } else if (cite && i + 1 < ligne.size() && ligne[i + 1] == QLatin1Char('"')) {
      champ += c;
      ++i;
    } else {
      cite = !cite;
    }
    debut = i + 1;
  }
  champ += ligne.sliced(debut);
  // A line of nothing but quotes still has its one (empty) field.
  if (!blancs || !champ.isEmpty() || champs.isEmpty()) champs << std::move(champ).trimmed();
  return champs;
}

std::optional<double> Nombre(const QString& champ) {
  const QByteArray octets = champ.toUtf8();
  const double v =
      TexteVersReel(std::string_view(octets.constData(), static_cast<std::size_t>(octets.size())));
  if (v == ValeurIndefinie) return std::nullopt;
  return v;
}

bool LigneDeDonnees(const QStringList& champs) {
  return champs.size() >= 2 && Nombre(champs[0]) && (champs[1].isEmpty() || Nombre(champs[1]));
}

// The separator that makes data lines of most of the first lines (header
// lines make none); "," when none does.
QChar Separateur(QStringView texte) {
  constexpr std::size_t n = std::size(kSeparateurs);
  std::array<int, n> donnees{};
  int vues = 0;
  LignesTexte lignes(texte);
  for (QStringView ligne; vues < kLignesPourSeparateur && lignes.Suivante(ligne);) {
    const QStringView l = ligne.trimmed();
    if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
    bool vue = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (LigneDeDonnees(Champs(ligne, QChar(kSeparateurs[k])))) {
        ++donnees[k];
        vue = true;
      }
    }
    vues += vue;
  }
  const auto meilleur = std::max_element(donnees.begin(), donnees.end());
  return *meilleur > 0 ? QChar(kSeparateurs[meilleur - donnees.begin()]) : QLatin1Char(',');
}

}  // namespace

QByteArray EcritCsv(const TFichierSpectre& s) {
  if (s.Vide()) return {};
  const TFaitsEntete faits = FaitsEntete(s);
  QString t = QLatin1String(kPremiereLigne) + QLatin1String(kFinLigne);
  auto fait = [&t](const QString& etiquette, const QString& valeur) {
    t += QStringLiteral("# ") + etiquette + QLatin1Char('=') + valeur + QLatin1String(kFinLigne);
  };
  fait("TITLE", faits.titre);
  for (const TFait& f : faits.description) fait(f.etiquette, f.valeur);
  fait("XUNITS", "NANOMETERS");
  fait("YUNITS", "ABSORBANCE");
  for (const TFait& f : faits.utilisateur) fait(f.etiquette, f.valeur);
  t += QLatin1String(kEnteteColonnesCsv) + QLatin1String(kFinLigne);
  for (int w = s.premier; w <= s.dernier; ++w) {
    t += QString::number(w) + QLatin1Char(',') + TexteValeur(s.precision, s.spectre[w]) + QLatin1String(kFinLigne);
  }
  return t.toUtf8();
}

TLectureSpectre LitCsv(const QString& texte, const TOptionsLecture& options) {
  TFichierSpectre s;
  UniteX ux = UniteX::Nanometres;
  UniteY uy = UniteY::Absorbance;
  std::vector<std::pair<double, double>> points;
  // At most one point a line: reserved once, a growing table would hold two
  // copies at its last step.
  qsizetype lignesMax = texte.count(QLatin1Char('\n')) + 1;
  if (lignesMax == 1) lignesMax += texte.count(QLatin1Char('\r'));
  points.reserve(static_cast<std::size_t>(std::min<qsizetype>(lignesMax, kPointsMaxJcamp)));
  const QChar sep = Separateur(texte);
  LignesTexte lignes(texte);
  for (QStringView brute; lignes.Suivante(brute);) {
    const QStringView l = brute.trimmed();
    auto echec = [numero = lignes.Numero()](const QString& etiquette, const QString& pourquoi) {
      return TLectureSpectre::Echec(ErreurLigne(numero, etiquette, pourquoi));
    };
    if (l.isEmpty()) continue;
    if (l.startsWith(QLatin1Char('#'))) {
      const qsizetype egal = l.indexOf(QLatin1Char('='));
      if (egal < 0) continue;
      const QString etiquette = l.sliced(1, egal - 1).trimmed().toString();
      const QString valeur = l.sliced(egal + 1).toString();
      const QString norme = EtiquetteNormalisee(etiquette);
      if (norme == QLatin1String("XUNITS")) {
        const auto u = UniteXDe(valeur);
        if (!u) return echec(etiquette, UniteXRefusee(valeur));
        ux = *u;
      } else if (norme == QLatin1String("YUNITS")) {
        const auto u = UniteYDe(valeur);
        if (!u) return echec(etiquette, UniteYRefusee(valeur));
        uy = *u;
      } else {
        QString erreur;
        AppliqueFait(norme, valeur, s, erreur);
        if (!erreur.isEmpty()) return echec(etiquette, erreur);
      }
      continue;
    }
    const QStringList champs = Champs(brute, sep);
    const std::optional<double> x = Nombre(champs[0]);
    if (!x) {
      // Column names, on one line or more, come before the data.
      if (points.empty()) continue;
      return echec({}, QStringLiteral("« %1 » n'est pas une longueur d'onde").arg(champs[0]));
    }
    if (champs.size() < 2)
      return echec({}, QStringLiteral("deux colonnes attendues (longueur d'onde, absorbance)"));
    const QString& champY = champs[1];
    std::optional<double> y = champY.isEmpty() ? std::optional<double>(ValeurIndefinie) : Nombre(champY);
    if (!y) return echec({}, QStringLiteral("« %1 » n'est pas un nombre").arg(champY));
    if (static_cast<long>(points.size()) >= kPointsMaxJcamp) {
      return echec({}, QStringLiteral("plus de %1 points").arg(kPointsMaxJcamp));
    }
    points.emplace_back(*x, *y);
  }
  if (points.empty()) return TLectureSpectre::Echec(QStringLiteral("aucune ligne de données"));
  return PlaceMesures(std::move(points), ux, uy, options, std::move(s));
}
