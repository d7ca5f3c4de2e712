/*
 * Turns a spectrum file and the program's context (executable path, date and time, separator) into
 * an export record, writes it as export text, and reads that text back into a spectrum. The reader
 * goes line by line: five header lines, then "wavelength TAB absorbance" rows, then an optional
 * parameter block, then a closing line that must begin with kDebutTrailer. Any break in this order
 * ends the read with an error that gives its line number. The points it reads are passed on in
 * nanometres and absorbance, and the comment and parameter travel with them.
 */
#include "export/TexteSpectre.h"

#include <QByteArrayView>
#include <QLocale>

#include <array>
#include <string>

#include "export/Jcamp.h"
#include "graph/TexteMesurial.h"

namespace {

constexpr char kDebutLigne2[] = "Spectre Zelor";
constexpr char kDebutTrailer[] = "&1 NOMX";
// Lines before the data: path, date, comment, axis names, units.
constexpr int kLignesEnTete = 5;

// The lines of the text, each ending in LF or CR LF, viewed in place. A
// last line without its end is a cut file: it is not read.
class Lignes {
 public:
  explicit Lignes(QByteArrayView octets) : reste_(octets) {}

  std::optional<QByteArrayView> Suivante() {
    // Text after the last LF is never returned, so a cut final line looks like the end of the text
    // and leads to a "truncated" error.
    const qsizetype fin = reste_.indexOf('\n');
    if (fin < 0) return std::nullopt;
    QByteArrayView ligne = reste_.first(fin);
    // Removing a trailing CR lets LF and CR LF endings read the same way.
    if (ligne.endsWith('\r')) ligne.chop(1);
    reste_ = reste_.sliced(fin + 1);
    ++numero_;
    return ligne;
  }
  // The number of the line last given.
  int Numero() const { return numero_; }

 private:
  QByteArrayView reste_;
  int numero_ = 0;
};

QByteArray Octets(QByteArrayView v) {
  // fromRawData does not copy the bytes, so the result is only usable while the bytes of `v` are
  // alive.
  return QByteArray::fromRawData(v.data(), v.size());
}

std::optional<double> Nombre(QByteArrayView texte) {
  // A result equal to ValeurIndefinie is kept only if the text itself parses to that value;
  // otherwise the field counts as unreadable.
  const double v = TexteVersReel(std::string(texte.data(), std::size_t(texte.size())));
  if (v != ValeurIndefinie) return v;
  // The export writes a missing value as the marker itself ("1E-26").
  QByteArray t = texte.trimmed().toByteArray();
  // A decimal comma is accepted: "1,5" becomes "1.5" before the C-locale parse.
  t.replace(',', '.');
  bool ok = false;
  const double marqueur = QLocale::c().toDouble(QString::fromLatin1(t), &ok);
  if (ok && marqueur == ValeurIndefinie) return ValeurIndefinie;
  return std::nullopt;
}

}  // namespace

TContexteExport ContexteDuProgramme(const QDateTime& moment) {
  return {CheminExecutableExport(), DateHeureExport(moment), SeparateurUtilisateur()};
}

SpectreExport ExportDe(const TFichierSpectre& s, const TContexteExport& contexte) {
  SpectreExport e;
  e.cheminExecutable = contexte.cheminExecutable;
  e.dateHeure = contexte.dateHeure;
  e.commentaire = OctetsSaisis(s.commentaire).left(kLongueurCommentaireExport);
  if (!s.Vide()) {
    e.premier = static_cast<std::uint16_t>(s.premier);
    e.dernier = static_cast<std::uint16_t>(s.dernier);
  } else {
    // An empty spectrum is written as a range whose last index (0) comes before its first (1).
    e.premier = 1;
    e.dernier = 0;
  }
  e.spectre = s.spectre;
  e.nomParam = OctetsSaisis(s.nomParam);
  e.uniteParam = OctetsSaisis(s.uniteParam);
  e.valeurParam = s.valeurParam;
  e.precision = s.precision;
  e.separateur = contexte.separateur;
  return e;
}

QByteArray EcritTexteExport(const TFichierSpectre& s, const TContexteExport& contexte) {
  return TexteExport(ExportDe(s, contexte));
}

TLectureSpectre LitTexteExport(const QByteArray& octets) {
  Lignes lignes(octets);
  auto echec = [](int numero, const QString& pourquoi) { return TLectureSpectre::Echec(ErreurLigne(numero, {}, pourquoi)); };
  std::array<QByteArrayView, kLignesEnTete> entete;
  for (QByteArrayView& ligne : entete) {
    const std::optional<QByteArrayView> l = lignes.Suivante();
    if (!l) return echec(lignes.Numero() + 1, QStringLiteral("en-tête incomplet : fichier tronqué"));
    ligne = *l;
  }
  if (!entete[1].startsWith(kDebutLigne2)) return echec(2, QStringLiteral("« Spectre Zelor » attendu"));
  if (!entete[4].startsWith("nm")) return echec(5, QStringLiteral("« nm » attendu"));

  auto texte = [](QByteArrayView b) { return VersUnicode(std::string_view(b.data(), static_cast<std::size_t>(b.size()))); };
  TFichierSpectre s;
  s.commentaire = texte(entete[2]);
  std::vector<std::pair<double, double>> points;
  std::optional<QByteArrayView> l = lignes.Suivante();
  // Rows stop at an empty line (the parameter block follows), at a line starting with '&' (the
  // closing line), or at the end of the text.
  for (; l && !l->isEmpty() && !l->startsWith('&'); l = lignes.Suivante()) {
    const int numero = lignes.Numero();
    const qsizetype tab = l->indexOf('\t');
    bool ok = false;
    // With no TAB, `ok` stays false and the row is refused. The wavelength must be an integer, and
    // a second TAB is refused as well.
    const int w = tab < 0 ? 0 : Octets(l->first(tab)).toInt(&ok);
    if (!ok || l->indexOf('\t', tab + 1) >= 0) return echec(numero, QStringLiteral("« longueur d'onde TAB absorbance » attendu"));
    const QByteArrayView champ = l->sliced(tab + 1);
    const std::optional<double> a = Nombre(champ);
    if (!a) return echec(numero, QStringLiteral("« %1 » n'est pas un nombre").arg(QString::fromLatin1(champ)));
    // The limit is checked before each point is added, so no more than kPointsMaxJcamp points are
    // ever kept.
    if (static_cast<long>(points.size()) >= kPointsMaxJcamp) return echec(numero, QStringLiteral("plus de %1 points").arg(kPointsMaxJcamp));
    points.emplace_back(w, *a);
  }
  // The parameter block: an empty line, the name, the unit, the value.
  if (l && l->isEmpty()) {
    const int vide = lignes.Numero();
    std::array<QByteArrayView, 3> parametre;
    for (QByteArrayView& ligne : parametre) {
      l = lignes.Suivante();
      if (!l) return echec(vide, QStringLiteral("paramètre incomplet : fichier tronqué"));
      ligne = *l;
    }
    s.nomParam = texte(parametre[0]);
    s.uniteParam = texte(parametre[1]);
    const std::optional<double> v = Nombre(parametre[2]);
    if (!v) return echec(lignes.Numero(), QStringLiteral("valeur du paramètre illisible"));
    s.valeurParam = *v;
    l = lignes.Suivante();
  }
  // If the text ended early, the error points to the line just after the last one read.
  if (!l || !l->startsWith(kDebutTrailer)) {
    return echec(lignes.Numero() + (l ? 0 : 1), QStringLiteral("« &1 NOMX » attendu : fichier tronqué ?"));
  }
  // A header and closing line with no rows between them fail without a line number.
  if (points.empty()) return TLectureSpectre::Echec(QStringLiteral("aucune ligne de données"));
  return PlaceMesures(std::move(points), UniteX::Nanometres, UniteY::Absorbance, {}, std::move(s));
}
