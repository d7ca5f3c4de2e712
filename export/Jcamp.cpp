#include "export/Jcamp.h"

#include <QLocale>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <span>
#include <vector>

#include "export/LignesTexte.h"

namespace {

constexpr char kFinLigne[] = "\r\n";
constexpr int kLargeurLigne = 80;
// An abscissa written on a data line may stray this fraction of DELTAX from
// the one FIRSTX and DELTAX give.
constexpr double kEcartAbscisse = 0.5;
// Two ordinates of a Y check agree within this relative amount.
constexpr double kEcartControle = 1e-9;

// ---------------------------------------------------------------- writer

int ExposantDix(double v) {
  return static_cast<int>(std::floor(std::log10(v)));
}

// 10^k as plain decimal text ("0.001", "1", "100").
QString PuissanceDixTexte(int k) {
  if (k >= 0) return QStringLiteral("1") + QString(k, QLatin1Char('0'));
  return QStringLiteral("0.") + QString(-k - 1, QLatin1Char('0')) + QLatin1Char('1');
}

// The ordinate factor keeps `precision` significant digits of the largest
// value, and never less than the resolution a scan stores (10^-(P-1)).
int ExposantFacteurY(const TFichierSpectre& s) {
  double plusGrand = 0;
  for (int w = s.premier; w <= s.dernier; ++w) {
    if (!ValeurManquante(s.spectre[w])) plusGrand = std::max(plusGrand, std::abs(s.spectre[w]));
  }
  const int resolution = 1 - s.precision;
  if (plusGrand == 0) return resolution;
  return std::min(ExposantDix(plusGrand) + 1 - s.precision, resolution);
}

QString Entier(double y, int exposant) {
  if (ValeurManquante(y)) return QStringLiteral("?");
  return QString::number(std::llround(y * std::pow(10.0, -exposant)));
}

// ---------------------------------------------------------------- reader

// No spectrum's header has this many labels: a file that goes past it is
// refused there, before it costs time and memory.
constexpr int kEtiquettesMax = 10'000;
// Nor a value this long (in characters).
constexpr qsizetype kLongueurValeurMax = 64 * 1024;


struct Enregistrement {
  QString etiquette;   // as written
  QString normalisee;  // for comparison
  QStringView valeur;  // the text after "=" on the label's line
  int ligne = 0;
  QStringView suite;   // the lines up to the next label
  int bloc = 0;        // 0: the file's own block; 1, 2, ...: the blocks of a link file
};

QStringView SansCommentaire(QStringView texte) {
  const qsizetype i = texte.indexOf(u"$$");
  return i < 0 ? texte : texte.first(i);
}

std::optional<double> Nombre(QStringView texte) {
  bool ok = false;
  const double v = QLocale::c().toDouble(SansCommentaire(texte).trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The labelled records up to "##END=". A link file ("##DATA TYPE=LINK")
// holds blocks, each from its "##TITLE=" to its own "##END=", inside its
// own; their records carry the block's number.
struct Decoupage {
  std::vector<Enregistrement> enregistrements;
  bool fin = false;
  bool lien = false;
  int blocs = 0;   // blocks inside a link file
  QString erreur;  // a header no spectrum has
};

Decoupage Decoupe(QStringView texte) {
  Decoupage d;
  LignesTexte lignes(texte);
  QStringView ligne;
  const QChar* debutSuite = nullptr;
  bool dansBloc = false;
  while (lignes.Suivante(ligne)) {
    const QStringView debut = ligne.trimmed();
    const int numero = lignes.Numero();
    if (!debut.startsWith(u"##")) {
      if (d.enregistrements.empty() && !debut.isEmpty() && !debut.startsWith(u"$$")) {
        d.enregistrements.push_back({QString(), QString(), {}, numero, {}, 0});
        return d;
      }
      continue;
    }
    if (debutSuite != nullptr) d.enregistrements.back().suite = QStringView(debutSuite, ligne.data());
    debutSuite = nullptr;
    if (d.enregistrements.size() >= std::size_t(kEtiquettesMax)) {
      d.erreur = ErreurLigne(numero, {}, QStringLiteral("plus de %1 étiquettes : pas un en-tête de spectre").arg(kEtiquettesMax));
      return d;
    }
    const qsizetype egal = debut.indexOf(u'=');
    Enregistrement e;
    e.etiquette = (egal < 0 ? debut.sliced(2) : debut.sliced(2, egal - 2)).trimmed().toString();
    e.normalisee = EtiquetteNormalisee(e.etiquette);
    e.valeur = egal < 0 ? QStringView() : debut.sliced(egal + 1);
    e.ligne = numero;
    if (e.valeur.size() > kLongueurValeurMax) {
      d.erreur = ErreurLigne(numero, e.etiquette, QStringLiteral("valeur de plus de %1 caractères").arg(kLongueurValeurMax));
      return d;
    }
    if (e.normalisee == QLatin1String("END")) {
      if (!dansBloc) {
        d.fin = true;
        return d;
      }
      dansBloc = false;
      continue;
    }
    if (e.normalisee == QLatin1String("TITLE") && d.lien && !dansBloc) {
      dansBloc = true;
      ++d.blocs;
    }
    if (e.normalisee == QLatin1String("DATATYPE") && d.blocs == 0 &&
        e.valeur.contains(QLatin1String("LINK"), Qt::CaseInsensitive)) {
      d.lien = true;
    }
    e.bloc = dansBloc ? d.blocs : 0;
    d.enregistrements.push_back(std::move(e));
    debutSuite = lignes.Reste();
  }
  return d;
}

// A number of a data line: the characters the tokens allow (sign, digits,
// point, exponent), read without locale and without allocating: a file may
// hold a million of them.
std::optional<double> NombreDonnee(QStringView texte) {
  constexpr qsizetype kLongueurMax = 512;  // past any double written in full
  std::array<char, kLongueurMax> tampon{};
  if (texte.startsWith(u'+')) texte = texte.sliced(1);
  if (texte.isEmpty() || texte.size() > kLongueurMax || texte.startsWith(u'+')) return std::nullopt;
  for (qsizetype i = 0; i < texte.size(); ++i) tampon[std::size_t(i)] = texte[i].toLatin1();
  double v = 0;
  const char* fin = tampon.data() + texte.size();
  const auto [arret, erreur] = std::from_chars(tampon.data(), fin, v);
  if (erreur != std::errc() || arret != fin || !std::isfinite(v)) return std::nullopt;
  return v;
}

// One ordinate token of a compressed data line.
struct Jeton {
  enum Genre { Valeur, Difference, Repetition, Absent } genre;
  double nombre = 0;
};

// The tokens of one line, one at a time: a line may be as long as the file.
class Jetons {
 public:
  // `pointVirgule`: ";" separates too (pairs x, y).
  Jetons(QStringView ligne, bool pointVirgule) : l_(ligne), pointVirgule_(pointVirgule) {}

  // The next token; false at the line's end or on a character of no form
  // (then `erreur` says which).
  bool Suivant(Jeton& jeton, QString& erreur) {
    while (i_ < l_.size() && Separateur(l_[i_])) ++i_;
    if (i_ == l_.size()) return false;
    const QChar c = l_[i_];
    const char a = c.toLatin1();
    if (c.isDigit() || a == '+' || a == '-' || a == '.') {
      // AFFN or PAC: sign, digits, decimals, an exponent "E" followed by a sign.
      qsizetype j = i_ + 1;
      while (j < l_.size() && (l_[j].isDigit() || l_[j] == u'.')) ++j;
      if (j + 2 < l_.size() && (l_[j] == u'E' || l_[j] == u'e') && (l_[j + 1] == u'+' || l_[j + 1] == u'-') &&
          l_[j + 2].isDigit()) {
        j += 2;
        while (j < l_.size() && l_[j].isDigit()) ++j;
      }
      const std::optional<double> v = NombreDonnee(l_.sliced(i_, j - i_));
      if (!v) {
        erreur = QStringLiteral("nombre « %1 » illisible").arg(l_.sliced(i_, j - i_));
        return false;
      }
      jeton = {Jeton::Valeur, *v};
      i_ = j;
    } else if (a == '?') {
      jeton = {Jeton::Absent, 0};
      ++i_;
    } else if (a == '@' || (a >= 'A' && a <= 'I') || (a >= 'a' && a <= 'i')) {
      ++i_;
      const int d = a == '@' ? 0 : (a >= 'a' ? a - 'a' + 1 : a - 'A' + 1);
      const double v = SuiteChiffres(d);
      jeton = {Jeton::Valeur, a >= 'a' ? -v : v};
    } else if (a == '%' || (a >= 'J' && a <= 'R') || (a >= 'j' && a <= 'r')) {
      ++i_;
      const int d = a == '%' ? 0 : (a >= 'j' ? a - 'j' + 1 : a - 'J' + 1);
      const double v = SuiteChiffres(d);
      jeton = {Jeton::Difference, a >= 'j' ? -v : v};
    } else if ((a >= 'S' && a <= 'Z') || a == 's') {
      ++i_;
      const int d = a == 's' ? 9 : a - 'S' + 1;
      jeton = {Jeton::Repetition, SuiteChiffres(d)};
    } else {
      erreur = QStringLiteral("caractère « %1 » inattendu").arg(c);
      return false;
    }
    return true;
  }

 private:
  bool Separateur(QChar c) const {
    return c == u' ' || c == u'\t' || c == u',' || (pointVirgule_ && c == u';');
  }

  // The number a letter of the SQZ, DIF or DUP forms starts: its digit,
  // then the plain digits after it.
  double SuiteChiffres(int premier) {
    QVarLengthArray<QChar, 32> chiffres;
    chiffres.append(QLatin1Char(char('0' + premier)));
    while (i_ < l_.size() && (l_[i_].isDigit() || l_[i_] == u'.')) chiffres.append(l_[i_++]);
    return NombreDonnee(QStringView(chiffres.constData(), chiffres.size())).value_or(0);
  }

  QStringView l_;
  bool pointVirgule_;
  qsizetype i_ = 0;
};

struct EnTete {
  double xfacteur = 1, yfacteur = 1;
  std::optional<double> firstx, lastx, deltax;
  std::optional<long> npoints;
};

double Pas(const EnTete& t) {
  if (*t.npoints > 1) return (*t.lastx - *t.firstx) / double(*t.npoints - 1);
  return t.deltax.value_or(0);
}

// "abscisse 405 au lieu de 402", or nothing when `x` sits where the point
// at `index` does.
QString EcartAbscisse(const EnTete& t, double x, long index) {
  const double pas = Pas(t);
  const double attendu = *t.firstx + double(index) * pas;
  const double tolerance = pas == 0 ? 1e-9 : kEcartAbscisse * std::abs(pas);
  if (std::abs(x - attendu) > tolerance) return QStringLiteral("abscisse %1 au lieu de %2").arg(x).arg(attendu);
  return {};
}

class LecteurXYData {
 public:
  LecteurXYData(const EnTete& t, const QString& etiquette) : t_(t), etiquette_(etiquette) {
    if (t.npoints) points.reserve(std::size_t(*t.npoints));
  }

  // Ordinates of the whole record (before the factor), the abscissas left
  // at 0 for the caller; an error text.
  // Without ##NPOINTS the values are counted first, and the abscissas
  // checked against the step that count gives.
  QString Lit(QStringView suite, int premiereLigne) {
    LignesTexte lignes(suite, premiereLigne);
    QStringView texte;
    while (lignes.Suivante(texte)) {
      const QStringView l = SansCommentaire(texte).trimmed();
      if (l.isEmpty()) continue;
      if (QString e = Ligne(lignes.Numero(), l); !e.isEmpty()) return ErreurLigne(lignes.Numero(), etiquette_, e);
    }
    if (t_.npoints) return {};
    if (points.empty()) return ErreurLigne(premiereLigne - 1, etiquette_, QStringLiteral("aucune valeur"));
    EnTete compte = t_;
    compte.npoints = static_cast<long>(points.size());
    for (const Abscisse& a : abscisses_) {
      if (QString e = EcartAbscisse(compte, a.x, a.index); !e.isEmpty()) return ErreurLigne(a.ligne, etiquette_, e);
    }
    return {};
  }
  // Made here, so that the file's largest table is never held twice.
  std::vector<std::pair<double, double>> points;

 private:
  struct Abscisse {
    double x;
    long index;
    int ligne;
  };

  QString Ligne(int numero, QStringView l) {
    Jetons jetons(l, false);
    Jeton j{Jeton::Absent, 0};
    QString erreur;
    if (!jetons.Suivant(j, erreur)) return erreur.isEmpty() ? QStringLiteral("abscisse manquante en tête de ligne") : erreur;
    if (j.genre != Jeton::Valeur) return QStringLiteral("abscisse manquante en tête de ligne");
    const double x = j.nombre * t_.xfacteur;
    const bool controle = finDif_ && !points.empty();
    finDif_ = false;
    // The line's first ordinate sits at this index (the checked one when
    // the line starts with the Y check of the line before).
    const long index = static_cast<long>(points.size()) - (controle ? 1 : 0);
    if (QString e = Abscisse_(x, index, numero); !e.isEmpty()) return e;

    bool premiere = true;
    std::optional<Jeton> precedent;
    while (jetons.Suivant(j, erreur)) {
      if (premiere && controle) {
        premiere = false;
        if (j.genre != Jeton::Valeur) return QStringLiteral("contrôle Y attendu en tête de ligne");
        if (std::abs(j.nombre - Dernier()) > kEcartControle * std::max(1.0, std::abs(Dernier()))) {
          return QStringLiteral("contrôle Y faux : %1 lu, %2 attendu").arg(j.nombre).arg(Dernier());
        }
        precedent = j;
        continue;
      }
      premiere = false;
      if (QString e = Applique(j, precedent); !e.isEmpty()) return e;
      if (j.genre != Jeton::Repetition) precedent = j;
    }
    if (!erreur.isEmpty()) return erreur;
    finDif_ = precedent && precedent->genre == Jeton::Difference;
    return {};
  }

  QString Applique(const Jeton& j, const std::optional<Jeton>& precedent) {
    switch (j.genre) {
      case Jeton::Valeur:
      case Jeton::Absent:
        return Ajoute(j.genre == Jeton::Absent ? ValeurIndefinie : j.nombre);
      case Jeton::Difference:
        if (points.empty() || Dernier() == ValeurIndefinie) return QStringLiteral("différence sans valeur qui la précède");
        return Ajoute(Dernier() + j.nombre);
      case Jeton::Repetition: {
        if (!precedent || precedent->genre == Jeton::Repetition) return QStringLiteral("répétition sans valeur qui la précède");
        const double fois = j.nombre - 1;
        if (fois < 0 || fois > double(Limite())) return QStringLiteral("répétition de %1 fois hors limites").arg(j.nombre);
        for (long n = 0; n < static_cast<long>(fois); ++n) {
          const double v = precedent->genre == Jeton::Difference ? Dernier() + precedent->nombre : Dernier();
          if (QString e = Ajoute(v); !e.isEmpty()) return e;
        }
        break;
      }
    }
    return {};
  }

  double Dernier() const { return points.back().second; }

  long Limite() const { return t_.npoints.value_or(kPointsMaxJcamp); }

  QString Ajoute(double v) {
    if (static_cast<long>(points.size()) >= Limite()) {
      return t_.npoints ? QStringLiteral("plus de valeurs que ##NPOINTS=%1").arg(*t_.npoints)
                        : QStringLiteral("plus de %1 points").arg(kPointsMaxJcamp);
    }
    points.emplace_back(0.0, v);
    return {};
  }

  // Checked now against ##NPOINTS, or kept until the values are counted.
  QString Abscisse_(double x, long index, int numero) {
    if (t_.npoints) return EcartAbscisse(t_, x, index);
    if (static_cast<long>(abscisses_.size()) >= kPointsMaxJcamp) return QStringLiteral("plus de %1 lignes").arg(kPointsMaxJcamp);
    abscisses_.push_back({x, index, numero});
    return {};
  }

  const EnTete& t_;
  QString etiquette_;
  bool finDif_ = false;
  std::vector<Abscisse> abscisses_;
};

// Pairs "x, y" separated by ";" or line ends.
QString LitXYPoints(const Enregistrement& e, const EnTete& t, std::vector<std::pair<double, double>>& points) {
  if (t.npoints) points.reserve(std::size_t(*t.npoints));
  double x = 0;
  bool xSansY = false;  // an abscissa read, its ordinate still to come
  LignesTexte lignes(e.suite, e.ligne + 1);
  QStringView texte;
  while (lignes.Suivante(texte)) {
    const int numero = lignes.Numero();
    Jetons jetons(SansCommentaire(texte), true);
    Jeton j{Jeton::Absent, 0};
    QString err;
    while (jetons.Suivant(j, err)) {
      if (j.genre == Jeton::Difference || j.genre == Jeton::Repetition) {
        return ErreurLigne(numero, e.etiquette, QStringLiteral("forme DIF ou DUP dans des couples x, y"));
      }
      const double v = j.genre == Jeton::Absent ? ValeurIndefinie : j.nombre;
      if (!xSansY) {
        if (static_cast<long>(points.size()) >= kPointsMaxJcamp) {
          return ErreurLigne(numero, e.etiquette, QStringLiteral("plus de %1 points").arg(kPointsMaxJcamp));
        }
        x = v;
        xSansY = true;
        continue;
      }
      if (x == ValeurIndefinie) return ErreurLigne(e.ligne, e.etiquette, QStringLiteral("abscisse manquante"));
      points.emplace_back(x * t.xfacteur, v == ValeurIndefinie ? ValeurIndefinie : v * t.yfacteur);
      xSansY = false;
    }
    if (!err.isEmpty()) return ErreurLigne(numero, e.etiquette, err);
  }
  if (xSansY) return ErreurLigne(e.ligne, e.etiquette, QStringLiteral("couple x, y incomplet"));
  if (t.npoints && static_cast<long>(points.size()) != *t.npoints) {
    return ErreurLigne(e.ligne, e.etiquette,
                       QStringLiteral("##NPOINTS=%1 mais %2 points lus").arg(*t.npoints).arg(points.size()));
  }
  return {};
}

bool Est(const Enregistrement& e, const char* nom) {
  return e.normalisee == QLatin1String(nom);
}

// Log ε, as spectral databases publish UV/VIS spectra: not an absorbance,
// but drawn as one.
bool EstLogEpsilon(const QString& unite) {
  const QString u = EtiquetteNormalisee(unite);
  return u == QLatin1String("LOGARITHMEPSILON") || u == QLatin1String("LOGEPSILON");
}

// A "##PEAK TABLE=(XY..XY)" holds the curve itself in files whose data type
// is a spectrum; elsewhere it lists peaks.
bool PicsSontLeSpectre(const QString& typeDonnees) {
  return typeDonnees.contains(QLatin1String("SPECTRUM"), Qt::CaseInsensitive) &&
         !typeDonnees.contains(QLatin1String("PEAK"), Qt::CaseInsensitive);
}

}  // namespace

QByteArray EcritJcamp(const TFichierSpectre& s) {
  if (s.Vide()) return {};
  const TFaitsEntete faits = FaitsEntete(s);
  const int exposant = ExposantFacteurY(s);
  const int n = s.dernier - s.premier + 1;
  QString t;
  auto ligne = [&t](const QString& etiquette, const QString& valeur) {
    t += QStringLiteral("##") + etiquette + QLatin1Char('=') + valeur + QLatin1String(kFinLigne);
  };
  ligne("TITLE", faits.titre);
  ligne("JCAMP-DX", "5.01");
  ligne("DATA TYPE", "UV/VIS SPECTRUM");
  for (const TFait& f : faits.description) ligne(f.etiquette, f.valeur);
  ligne("XUNITS", "NANOMETERS");
  ligne("YUNITS", "ABSORBANCE");
  ligne("XFACTOR", "1");
  ligne("YFACTOR", PuissanceDixTexte(exposant));
  ligne("FIRSTX", QString::number(s.premier));
  ligne("LASTX", QString::number(s.dernier));
  ligne("DELTAX", "1");
  ligne("NPOINTS", QString::number(n));
  if (!ValeurManquante(s.spectre[s.premier])) ligne("FIRSTY", TexteValeur(s.precision, s.spectre[s.premier]));
  for (const TFait& f : faits.utilisateur) ligne(f.etiquette, f.valeur);
  ligne("XYDATA", "(X++(Y..Y))");
  QString courante;
  for (int w = s.premier; w <= s.dernier; ++w) {
    const QString y = Entier(s.spectre[w], exposant);
    if (courante.isEmpty()) {
      courante = QString::number(w);
    } else if (courante.size() + 1 + y.size() > kLargeurLigne) {
      t += courante + QLatin1String(kFinLigne);
      courante = QString::number(w);
    }
    courante += QLatin1Char(' ') + y;
  }
  t += courante + QLatin1String(kFinLigne);
  ligne("END", "");
  return t.toUtf8();
}

namespace {

// What a file's block gives before the points become a spectrum or a series:
// the facts, the points (x and y with their factors applied, ValeurIndefinie
// for a missing y), the units, and the labels no fact takes.
struct LectureBrute {
  TFichierSpectre s;
  std::vector<std::pair<double, double>> points;
  UniteX ux = UniteX::Nanometres;  // for a spectrum
  UniteY uy = UniteY::Absorbance;
  bool logEpsilon = false;
  int ligneDonnees = 0;
  QString etiquetteDonnees;
  std::vector<TFait> autres;
  QString erreur;
};

LectureBrute EchecBrut(QString pourquoi) {
  LectureBrute l;
  l.erreur = std::move(pourquoi);
  return l;
}

// `temps`: the abscissa is a time in seconds (a kinetics series), not a
// wavelength.
LectureBrute LitBrut(const QString& texte, bool temps) {
  const Decoupage d = Decoupe(texte);
  if (!d.erreur.isEmpty()) return EchecBrut(d.erreur);
  const std::vector<Enregistrement>& tout = d.enregistrements;
  if (tout.empty() || !Est(tout.front(), "TITLE")) {
    return EchecBrut(
        ErreurLigne(tout.empty() ? 1 : tout.front().ligne, {}, QStringLiteral("un fichier JCAMP-DX commence par ##TITLE=")));
  }
  // Any line of the header will do, as long as it comes before the data.
  const auto jcampdx = std::find_if(tout.begin(), tout.end(), [](const Enregistrement& r) {
    return Est(r, "JCAMPDX") || Est(r, "XYDATA") || Est(r, "XYPOINTS") || Est(r, "PEAKTABLE") || r.bloc != 0;
  });
  if (jcampdx == tout.end() || !Est(*jcampdx, "JCAMPDX")) {
    return EchecBrut(ErreurLigne(jcampdx == tout.end() ? tout.back().ligne : jcampdx->ligne, {},
                                              QStringLiteral("##JCAMP-DX= attendu dans l'en-tête, avant les données")));
  }
  if (!d.fin) return EchecBrut(QStringLiteral("##END= manquant : fichier tronqué"));

  // A link file is read when it holds one spectrum: its block alone.
  std::span<const Enregistrement> e(tout);
  if (d.lien) {
    const auto bloc = [](int n) { return [n](const Enregistrement& r) { return r.bloc == n; }; };
    const auto debut = std::find_if(tout.begin(), tout.end(), bloc(1));
    if (d.blocs != 1) {
      const auto second = std::find_if(tout.begin(), tout.end(), bloc(2));
      return EchecBrut(ErreurLigne(second == tout.end() ? tout.back().ligne : second->ligne, {},
                                                QStringLiteral("fichier de liens à %1 spectres : un seul est lu").arg(d.blocs)));
    }
    e = std::span<const Enregistrement>(&*debut, std::size_t(std::find_if_not(debut, tout.end(), bloc(1)) - debut));
  }

  LectureBrute b;
  TFichierSpectre& s = b.s;
  EnTete t;
  std::optional<UniteX> ux;
  std::optional<UniteY> uy;
  bool logEpsilon = false;
  QString typeDonnees;
  const Enregistrement* donnees = nullptr;
  const Enregistrement* pics = nullptr;
  for (const Enregistrement& r : e) {
    // Data lines and numbers lose their "$$" comments; titles and user
    // labels are kept whole.
    const QString valeur =
        (r.normalisee.startsWith(QLatin1Char('$')) || Est(r, "TITLE") ? r.valeur : SansCommentaire(r.valeur)).toString();
    auto echec = [&r](const QString& pourquoi) { return EchecBrut(ErreurLigne(r.ligne, r.etiquette, pourquoi)); };
    auto nombre = [&](std::optional<double>& champ) {
      champ = Nombre(valeur);
      return champ.has_value();
    };
    if (&r != &e.front() && Est(r, "TITLE")) return echec(QStringLiteral("fichier à plusieurs blocs : un seul spectre est lu"));
    if (Est(r, "BLOCKS") || Est(r, "NTUPLES") || Est(r, "PEAKASSIGNMENTS")) {
      return echec(QStringLiteral("seul un spectre continu (##XYDATA ou ##XYPOINTS) est lu"));
    }
    if (Est(r, "DATATYPE")) {
      if (valeur.contains(QLatin1String("LINK"), Qt::CaseInsensitive)) {
        return echec(QStringLiteral("fichier de liens : un seul spectre est lu"));
      }
      typeDonnees = valeur;
    } else if (Est(r, "XUNITS")) {
      if (temps) {
        if (EtiquetteNormalisee(valeur.trimmed()) != QLatin1String("SECONDS")) {
          return echec(QStringLiteral("unité « %1 » : SECONDS attendu").arg(valeur.trimmed()));
        }
        ux = UniteX::Nanometres;  // seen; the time needs no conversion
      } else {
        ux = UniteXDe(valeur);
        if (!ux) return echec(UniteXRefusee(valeur));
      }
    } else if (Est(r, "YUNITS")) {
      logEpsilon = EstLogEpsilon(valeur);
      uy = logEpsilon ? std::optional(UniteY::Absorbance) : UniteYDe(valeur);
      if (!uy) return echec(UniteYRefusee(valeur));
    } else if (Est(r, "XFACTOR") || Est(r, "YFACTOR")) {
      std::optional<double> f;
      if (!nombre(f) || *f == 0) return echec(QStringLiteral("facteur « %1 » illisible").arg(valeur.trimmed()));
      (Est(r, "XFACTOR") ? t.xfacteur : t.yfacteur) = *f;
    } else if (Est(r, "FIRSTX") || Est(r, "LASTX") || Est(r, "DELTAX")) {
      std::optional<double>& champ = Est(r, "FIRSTX") ? t.firstx : Est(r, "LASTX") ? t.lastx : t.deltax;
      if (!nombre(champ)) return echec(QStringLiteral("« %1 » n'est pas un nombre").arg(valeur.trimmed()));
    } else if (Est(r, "NPOINTS")) {
      std::optional<double> n;
      if (!nombre(n) || *n < 1 || *n != std::floor(*n)) {
        return echec(QStringLiteral("« %1 » n'est pas un nombre de points").arg(valeur.trimmed()));
      }
      if (*n > kPointsMaxJcamp) return echec(QStringLiteral("plus de %1 points").arg(kPointsMaxJcamp));
      t.npoints = static_cast<long>(*n);
    } else if (Est(r, "XYDATA") || Est(r, "XYPOINTS") || Est(r, "PEAKTABLE")) {
      const QString forme = EtiquetteNormalisee(valeur);
      const bool couples = forme == QLatin1String("(XY..XY)");
      const bool ok = couples || (Est(r, "XYDATA") && forme == QLatin1String("(X++(Y..Y))"));
      if (Est(r, "PEAKTABLE")) {
        if (pics == nullptr) pics = &r;
        continue;
      }
      if (donnees != nullptr) return echec(QStringLiteral("un seul tableau de données est lu"));
      if (!ok) return echec(QStringLiteral("forme « %1 » non lue").arg(valeur.trimmed()));
      donnees = &r;
    } else {
      QString erreur;
      if (!AppliqueFait(r.normalisee, valeur, s, erreur)) b.autres.push_back({r.etiquette, valeur});
      if (!erreur.isEmpty()) return echec(erreur);
    }
  }
  // Peaks stand for the curve only when nothing else gives it.
  if (donnees == nullptr && pics != nullptr) {
    const bool couples = EtiquetteNormalisee(SansCommentaire(pics->valeur).toString()) == QLatin1String("(XY..XY)");
    if (!couples || !PicsSontLeSpectre(typeDonnees)) {
      return EchecBrut(ErreurLigne(pics->ligne, pics->etiquette,
                                                QStringLiteral("seul un spectre continu (##XYDATA ou ##XYPOINTS) est lu")));
    }
    donnees = pics;
  }
  const int ligneFin = e.back().ligne;
  if (donnees == nullptr) return EchecBrut(ErreurLigne(ligneFin, {}, QStringLiteral("ni ##XYDATA ni ##XYPOINTS")));
  if (!ux) return EchecBrut(ErreurLigne(donnees->ligne, QStringLiteral("XUNITS"), QStringLiteral("manquant")));
  if (!uy) return EchecBrut(ErreurLigne(donnees->ligne, QStringLiteral("YUNITS"), QStringLiteral("manquant")));

  std::vector<std::pair<double, double>>& points = b.points;
  if (EtiquetteNormalisee(SansCommentaire(donnees->valeur).toString()) == QLatin1String("(XY..XY)")) {
    if (QString err = LitXYPoints(*donnees, t, points); !err.isEmpty()) return EchecBrut(err);
  } else {
    for (const auto& [requis, present] : {std::pair{"FIRSTX", t.firstx.has_value()}, {"LASTX", t.lastx.has_value()}}) {
      if (!present) {
        return EchecBrut(ErreurLigne(donnees->ligne, donnees->etiquette,
                                                  QStringLiteral("##%1= manquant avant les données").arg(requis)));
      }
    }
    LecteurXYData lecteur(t, donnees->etiquette);
    if (QString err = lecteur.Lit(donnees->suite, donnees->ligne + 1); !err.isEmpty()) return EchecBrut(err);
    if (t.npoints && static_cast<long>(lecteur.points.size()) != *t.npoints) {
      return EchecBrut(ErreurLigne(
          donnees->ligne, donnees->etiquette,
          QStringLiteral("##NPOINTS=%1 mais %2 valeurs lues").arg(*t.npoints).arg(lecteur.points.size())));
    }
    t.npoints = static_cast<long>(lecteur.points.size());
    const double pas = Pas(t);
    points = std::move(lecteur.points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      auto& [x, y] = points[i];
      x = *t.firstx + double(i) * pas;
      if (y != ValeurIndefinie) y *= t.yfacteur;
    }
  }
  b.ux = *ux;
  b.uy = *uy;
  b.logEpsilon = logEpsilon;
  b.ligneDonnees = donnees->ligne;
  b.etiquetteDonnees = donnees->etiquette;
  return b;
}

}  // namespace

TLectureSpectre LitJcamp(const QString& texte, const TOptionsLecture& options) {
  LectureBrute b = LitBrut(texte, false);
  if (!b.erreur.isEmpty()) return TLectureSpectre::Echec(b.erreur);
  TLectureSpectre l = PlaceMesures(std::move(b.points), b.ux, b.uy, options, std::move(b.s));
  if (!l.spectre) l.erreur = ErreurLigne(b.ligneDonnees, b.etiquetteDonnees, l.erreur);
  if (l.spectre && b.logEpsilon) {
    l.remarques << QStringLiteral("valeurs en log ε (coefficient d'absorption molaire), pas en absorbance : lues telles quelles");
  }
  return l;
}

TSerieJcamp LitSerieJcamp(const QString& texte) {
  LectureBrute b = LitBrut(texte, true);
  TSerieJcamp serie;
  if (!b.erreur.isEmpty()) {
    serie.erreur = b.erreur;
  } else if (b.uy != UniteY::Absorbance || b.logEpsilon) {
    serie.erreur = ErreurLigne(b.ligneDonnees, QStringLiteral("YUNITS"), QStringLiteral("ABSORBANCE attendu"));
  } else {
    serie.faits = std::move(b.s);
    serie.points = std::move(b.points);
    serie.autres = std::move(b.autres);
  }
  return serie;
}
