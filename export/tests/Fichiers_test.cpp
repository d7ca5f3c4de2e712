// Spectrum files: the hand-written JCAMP-DX fixtures in every form of the
// standard, the round trip of each format, the files refused with their
// reason, and writes that never leave a half-written file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "export/CsvSpectre.h"
#include "export/FichiersSpectre.h"
#include "export/Jcamp.h"
#include "export/TexteSpectre.h"
#include "platform/tests/Environnement.h"

namespace {

// Reads a fixture from the folder named by ZELOR_JCAMP_FIXTURES. If the file cannot be opened, the
// test is marked failed and empty bytes are returned, so the case then fails on its content rather
// than crashing.
QByteArray Fixture(const char* nom) {
  QFile f(QStringLiteral(ZELOR_JCAMP_FIXTURES "/") + QLatin1String(nom));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nom;
  return f.readAll();
}

// The worked example of the standard: 400..410 nm, absorbance x 0.0001.
const std::vector<double> kExemple = {0.1234, 0.1235, 0.1236, 0.1236, 0.1238, 0.1239,
                                      0.1240, 0.1241, 0.1243, 0.1243, 0.1243};

// Pairs wavelengths 400 to 410 with the eleven values of kExemple.
std::vector<std::pair<int, double>> Exemple() {
  std::vector<std::pair<int, double>> v;
  for (std::size_t i = 0; i < kExemple.size(); ++i) v.emplace_back(400 + int(i), kExemple[i]);
  return v;
}

TEST(LectureJcamp, FixturesDeChaqueForme) {
  struct Cas {
    const char* fichier;
    int premier, dernier;
    std::vector<std::pair<int, double>> valeurs;  // ValeurIndefinie: missing
    const char* remarque;                          // expected in the notes, or nullptr
  };
  const Cas cas[] = {
      {"difdup.jdx", 400, 410, Exemple(), nullptr},
      {"affn.jdx", 400, 410, Exemple(), nullptr},
      {"pac.jdx", 400, 410, Exemple(), nullptr},
      {"sqz.jdx", 400, 410, Exemple(), nullptr},
      {"dif.jdx", 400, 410, Exemple(), nullptr},
      {"negatifs.jdx", 500, 502, {{500, 0}, {501, -0.01}, {502, -0.02}}, nullptr},
      {"xypoints.jdx", 400, 403, {{400, 0.1234}, {401, 0.1235}, {402, 0.1235 + 0.0765 / 1.5}, {403, ValeurIndefinie}},
       nullptr},
      {"micrometres-transmittance.jdx", 500, 502, {{500, 0}, {501, 1}, {502, 2}}, "µm"},
      {"transmittance-pourcent.jdx", 500, 502, {{500, 0}, {501, 1}, {502, 2}}, "%"},
      {"nombres-onde.jdx", 400, 500, {{400, 1}, {450, 0.75}, {500, 0.5}}, "1/cm"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.fichier);
    // The one transmittance whose unit does not say, all its values within
    // 0..1, is a fraction: the reader asks to be told.
    const TLectureSpectre l = LitSpectre(Fixture(c.fichier), FormatSpectre::Jcamp, {UniteY::Transmittance});
    ASSERT_TRUE(l.spectre) << l.erreur.toStdString();
    EXPECT_EQ(l.spectre->premier, c.premier);
    EXPECT_EQ(l.spectre->dernier, c.dernier);
    for (const auto& [w, a] : c.valeurs) {
      // A missing value is a sentinel compared exactly; every other value must match within 1e-9.
      if (a == ValeurIndefinie) {
        EXPECT_EQ(l.spectre->spectre[w], ValeurIndefinie) << w;
      } else {
        EXPECT_NEAR(l.spectre->spectre[w], a, 1e-9) << w;
      }
    }
    if (c.remarque != nullptr) {
      // The notes are joined with blanks, and the expected text only has to appear somewhere in
      // them.
      EXPECT_TRUE(l.remarques.join(' ').contains(QString::fromUtf8(c.remarque)));
    }
  }
}

// Re-encodes UTF-8 text as UTF-16 with a byte order mark, so the reader must recognise the
// encoding from the bytes.
QByteArray EnUtf16(const QByteArray& utf8, QStringEncoder::Encoding encodage) {
  QStringEncoder encodeur(encodage, QStringEncoder::Flag::WriteBom);
  return encodeur(QString::fromUtf8(utf8));
}

// Matches only an LF-ended line with the value 11, the number of points in kExemple.
QByteArray SansNPoints(QByteArray jcamp) {
  return jcamp.replace("##NPOINTS=11\n", "");
}

// Files as other programs and spectral databases write them.
TEST(LectureJcamp, FichiersDAutresProgrammes) {
  // A minimal data section; each case puts its own title and version lines in front.
  const QByteArray couples = "##XUNITS=NANOMETERS\n##YUNITS=ABSORBANCE\n##XYPOINTS=(XY..XY)\n400,1;401,2\n##END=\n";
  const std::vector<std::pair<int, double>> unDeux = {{400, 1}, {401, 2}};
  struct Cas {
    const char* nom;
    QByteArray contenu;
    std::optional<FormatSpectre> indice;
    int premier, dernier;
    std::vector<std::pair<int, double>> valeurs;
    const char* remarque;     // expected in the notes, or nullptr
    const char* commentaire;  // expected as the comment, or nullptr
  };
  // A version line after TITLE, DATA TYPE and ORIGIN is accepted, as are units in lower case or
  // with extra blanks such as " logarithm  EPSILON ". A Ctrl+Z is accepted as the last byte only;
  // elsewhere it is refused as binary. A UTF-16 file given with no format hint must still be
  // detected as JCAMP-DX.
  const Cas cas[] = {
      {"lien vers un spectre", Fixture("lien-un-spectre.jdx"), FormatSpectre::Jcamp, 400, 410, Exemple(), nullptr,
       "Un spectre dans un lien"},
      {"##JCAMP-DX en quatrième ligne", "##TITLE=t\n##DATA TYPE=UV/VIS SPECTRUM\n##ORIGIN=o\n##JCAMP-DX=5.01\n" + couples,
       std::nullopt, 400, 401, unDeux, nullptr, nullptr},
      {"sans ##NPOINTS", SansNPoints(Fixture("difdup.jdx")), std::nullopt, 400, 410, Exemple(), nullptr, nullptr},
      {"log epsilon",
       "##TITLE=t\n##JCAMP-DX=5.01\n##XUNITS=nm\n##YUNITS= logarithm  EPSILON \n##XYPOINTS=(XY..XY)\n400,3.5;401,4\n##END=\n",
       std::nullopt, 400, 401, {{400, 3.5}, {401, 4}}, "log ε", nullptr},
      {"Ctrl+Z final, JCAMP-DX", Fixture("difdup.jdx") + "\x1a", FormatSpectre::Jcamp, 400, 410, Exemple(), nullptr, nullptr},
      {"Ctrl+Z final, CSV", "nm,A\r\n400,1\r\n401,2\r\n\x1a", FormatSpectre::Csv, 400, 401, unDeux, nullptr, nullptr},
      {"UTF-16 LE, JCAMP-DX", EnUtf16(Fixture("difdup.jdx"), QStringEncoder::Utf16LE), FormatSpectre::Jcamp, 400, 410,
       Exemple(), nullptr, "DIF et DUP avec contrôles Y"},
      {"UTF-16 BE, JCAMP-DX", EnUtf16(Fixture("difdup.jdx"), QStringEncoder::Utf16BE), std::nullopt, 400, 410, Exemple(),
       nullptr, "DIF et DUP avec contrôles Y"},
      {"UTF-16 LE, CSV, Ctrl+Z final", EnUtf16("lambda;A\r\n400;1\r\n401;2\r\n\x1a", QStringEncoder::Utf16LE), FormatSpectre::Csv, 400, 401,
       unDeux, nullptr, nullptr},
      {"UTF-16 BE, CSV", EnUtf16("lambda;A\n400;1\n401;2\n", QStringEncoder::Utf16BE), FormatSpectre::Csv, 400, 401, unDeux,
       nullptr, nullptr},
      {"base : couples en dixièmes de nm", Fixture("base-uvvis-couples.jdx"), FormatSpectre::Jcamp, 201, 204,
       {{201, 4.1}, {202, 4.3}, {203, 4.5}, {204, 4.3}}, "log ε", nullptr},
      {"base : X++(Y..Y) en dixièmes de nm", Fixture("base-uvvis-facteurs.jdx"), FormatSpectre::Jcamp, 201, 203,
       {{201, 4.1}, {202, 4.3}, {203, 4.5}}, "log ε", nullptr},
      {"base : la courbe sous ##PEAK TABLE", Fixture("base-uvvis-pics.jdx"), FormatSpectre::Jcamp, 220, 250,
       {{220, 4.5}, {225, 4.25}, {240, 3.75}, {250, 3.5}}, "log ε", nullptr},
      {"##XYDATA=(XY..XY)",
       "##TITLE=t\n##JCAMP-DX=5.01\n##XUNITS=NANOMETERS\n##YUNITS=ABSORBANCE\n##XYDATA=(XY..XY)\n400,1 401,2\n##END=\n",
       std::nullopt, 400, 401, unDeux, nullptr, nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Cases with std::nullopt give no format hint, so the format is found from the content.
    const TLectureSpectre l = LitSpectre(c.contenu, c.indice);
    EXPECT_TRUE(l.spectre) << l.erreur.toStdString();
    // A case that gave no spectrum skips the checks below, which would dereference it.
    if (!l.spectre) continue;
    EXPECT_EQ(l.spectre->premier, c.premier);
    EXPECT_EQ(l.spectre->dernier, c.dernier);
    for (const auto& [w, a] : c.valeurs) EXPECT_NEAR(l.spectre->spectre[w], a, 1e-9) << w;
    if (c.remarque != nullptr) {
      EXPECT_TRUE(l.remarques.join(' ').contains(QString::fromUtf8(c.remarque))) << l.remarques.join(' ').toStdString();
    }
    if (c.commentaire != nullptr) {
      EXPECT_EQ(l.spectre->commentaire, QString::fromUtf8(c.commentaire));
    }
  }
}

// A spectrum as a scan leaves it, with every fact a file carries.
TFichierSpectre SpectreComplet() {
  // A scan from 350 to 752 nm: a Gaussian peak at 520 nm with width 60 over a 0.0123 baseline, 403
  // points in all.
  TFichierSpectre s;
  s.premier = 350;
  s.dernier = 752;
  for (int w = s.premier; w <= s.dernier; ++w) s.spectre[w] = 1.2 * std::exp(-std::pow((w - 520) / 60.0, 2)) + 0.0123;
  s.spectre[400] = 0;
  // Exactly 0 at 400 nm must come back exactly 0. With four significant digits, 2.9994 becomes
  // 2.999, inside the 0.0005 tolerance.
  s.spectre[401] = 2.9994;
  s.commentaire = QStringLiteral("Échantillon n°3, λ max à 520 nm ; « test »");
  s.nomParam = QStringLiteral("c");
  s.uniteParam = QStringLiteral("mol/L");
  s.valeurParam = 0.0125;
  s.appareil = {QStringLiteral("ZELOR 1000"), QStringLiteral("12345"), QStringLiteral("2.10")};
  s.balayage = {350, 752};
  s.blanc = {340, 760};
  s.date = QDateTime(QDate(2026, 12, 11), QTime(15, 4, 5));
  s.proprietaire = QStringLiteral("labo");
  return s;
}

TEST(FichiersSpectre, AllerRetourDeChaqueFormat) {
  const TFichierSpectre s = SpectreComplet();
  // Program path, date text and decimal separator for the export text; here the separator is a
  // comma.
  const TContexteExport contexte{"/opt/zelor/zelor", "11/12/2026 15:04:05", ','};
  struct Cas {
    FormatSpectre format;
    bool faitsComplets;  // the export text carries no ranges nor instrument
  };
  // The Texte case stops after the common checks, because its faitsComplets is false.
  for (const Cas c : {Cas{FormatSpectre::Jcamp, true}, Cas{FormatSpectre::Csv, true}, Cas{FormatSpectre::Texte, false}}) {
    SCOPED_TRACE(SuffixeFormat(c.format).toStdString());
    const TLectureSpectre l = LitSpectre(ContenuSpectre(s, c.format, contexte), std::nullopt);
    ASSERT_TRUE(l.spectre) << l.erreur.toStdString();
    const TFichierSpectre& r = *l.spectre;
    // A file written by the program must read back without any conversion note.
    EXPECT_TRUE(l.remarques.isEmpty()) << l.remarques.join(' ').toStdString();
    EXPECT_EQ(r.premier, s.premier);
    EXPECT_EQ(r.dernier, s.dernier);
    for (int w = s.premier; w <= s.dernier; ++w) {
      // Four significant digits; the JCAMP-DX integers keep 0.001 here.
      const double tolerance = c.format == FormatSpectre::Jcamp ? 0.0005 : 0.0005 * std::abs(s.spectre[w]) + 1e-12;
      // For CSV and Texte the tolerance is relative: 0.0005·|a|, plus 1e-12 so that a value of
      // exactly 0 still has a positive bound.
      ASSERT_NEAR(r.spectre[w], s.spectre[w], tolerance) << w;
    }
    EXPECT_EQ(r.spectre[400], 0);
    EXPECT_EQ(r.commentaire, s.commentaire);
    EXPECT_EQ(r.nomParam, s.nomParam);
    EXPECT_EQ(r.uniteParam, s.uniteParam);
    EXPECT_DOUBLE_EQ(r.valeurParam, s.valeurParam);
    if (!c.faitsComplets) continue;
    EXPECT_EQ(r.appareil.nom, s.appareil.nom);
    EXPECT_EQ(r.appareil.numero, s.appareil.numero);
    EXPECT_EQ(r.appareil.version, s.appareil.version);
    EXPECT_EQ(r.balayage.debut, 350);
    EXPECT_EQ(r.balayage.fin, 752);
    EXPECT_EQ(r.blanc.debut, 340);
    EXPECT_EQ(r.blanc.fin, 760);
    EXPECT_EQ(r.date, s.date);
    EXPECT_EQ(r.proprietaire, s.proprietaire);
  }
}

TEST(EcritureJcamp, EnTeteEtDonnees) {
  TFichierSpectre s = SpectreComplet();
  // A missing reading inside the data, which the reader must keep missing.
  s.spectre[360] = ValeurIndefinie;
  const QString t = QString::fromUtf8(EcritJcamp(s));
  // Lines end in CR LF, so the empty element left after the last one puts ##END= second to last.
  const QStringList lignes = t.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lignes[0], QStringLiteral("##TITLE=") + s.commentaire);
  EXPECT_EQ(lignes[1], "##JCAMP-DX=5.01");
  EXPECT_EQ(lignes[2], "##DATA TYPE=UV/VIS SPECTRUM");
  // NPOINTS=403 is 752 − 350 + 1. With YFACTOR=0.001, values go out as integer thousandths.
  for (const char* attendu :
       {"##LONGDATE=2026/12/11 15:04:05", "##SPECTROMETER/DATA SYSTEM=ZELOR 1000, No 12345, version 2.10",
        "##XUNITS=NANOMETERS", "##YUNITS=ABSORBANCE", "##XFACTOR=1", "##YFACTOR=0.001", "##FIRSTX=350",
        "##LASTX=752", "##DELTAX=1", "##NPOINTS=403", "##$ZELOR SCAN RANGE=350,752",
        "##$ZELOR PARAMETER VALUE=0.0125", "##XYDATA=(X++(Y..Y))"}) {
    EXPECT_TRUE(lignes.contains(QString::fromUtf8(attendu))) << attendu;
  }
  // FIRSTY is the first value written with TexteValeur to four significant digits.
  EXPECT_TRUE(lignes.contains(QStringLiteral("##FIRSTY=") + TexteValeur(4, s.spectre[350])));
  EXPECT_EQ(lignes[lignes.size() - 2], "##END=");
  // Every line, header lines included, must stay within 120 bytes of UTF-8.
  for (const QString& l : lignes) EXPECT_LE(l.toUtf8().size(), 80 + 40) << l.toStdString();
  // The missing reading goes out as "?" and comes back missing.
  const TLectureSpectre r = LitJcamp(t);
  ASSERT_TRUE(r.spectre);
  EXPECT_EQ(r.spectre->spectre[360], ValeurIndefinie);
  // The neighbour of the "?" still decodes within 0.0005, so the missing point does not shift the
  // values after it.
  EXPECT_NEAR(r.spectre->spectre[361], s.spectre[361], 0.0005);
}

// What other JCAMP-DX readers need of the header: OWNER always there, ASCII
// for the instrument, no "$$" (their comment mark) inside a value.
TEST(EcritureJcamp, EnTeteLisibleParLesAutres) {
  struct Cas {
    const char* nom;
    QString commentaire;
    QString proprietaire;
    const char* attendu;
  };
  // A run of "$" is broken with blanks, so "Cu$$" becomes "Cu$ $" and "$$$" becomes "$ $ $". An
  // empty or blank owner is written as "unknown".
  const Cas cas[] = {
      {"sans propriétaire", QStringLiteral("essai"), QString(), "##OWNER=unknown"},
      {"propriétaire en blancs", QStringLiteral("essai"), QStringLiteral("  "), "##OWNER=unknown"},
      {"titre avec $$", QStringLiteral("Cu$$ 2 mM"), QStringLiteral("labo"), "##TITLE=Cu$ $ 2 mM"},
      {"commentaire avec $$$", QStringLiteral("a$$$b"), QStringLiteral("labo"), "##$ZELOR COMMENT=a$ $ $b"},
      {"appareil en ASCII", QStringLiteral("essai"), QStringLiteral("labo"),
       "##SPECTROMETER/DATA SYSTEM=ZELOR 1000, No 12345, version 2.10"},
  };
  for (const Cas& c : cas) {
    TFichierSpectre s = SpectreComplet();
    s.commentaire = c.commentaire;
    s.proprietaire = c.proprietaire;
    const QByteArray octets = EcritJcamp(s);
    const QStringList lignes = QString::fromUtf8(octets).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lignes.contains(QString::fromUtf8(c.attendu))) << c.nom;
    // Besides the expected line, no line of the file may contain "$$" anywhere.
    for (const QString& l : lignes) EXPECT_FALSE(l.contains(QLatin1String("$$"))) << c.nom << " : " << l.toStdString();
  }
}

// Files written before kept "N°" in the instrument's line: still read.
TEST(LectureJcamp, AppareilAncienneForme) {
  TFichierSpectre s = SpectreComplet();
  QString texte = QString::fromUtf8(EcritJcamp(s));
  // The written text is changed to the older separator before it is read, and all three parts of
  // the instrument must still come out.
  texte.replace(QStringLiteral(", No "), QString::fromUtf8(", N° "));
  const TLectureSpectre r = LitJcamp(texte);
  ASSERT_TRUE(r.spectre) << r.erreur.toStdString();
  EXPECT_EQ(r.spectre->appareil.nom, s.appareil.nom);
  EXPECT_EQ(r.spectre->appareil.numero, s.appareil.numero);
  EXPECT_EQ(r.spectre->appareil.version, s.appareil.version);
}

// OWNER comes from the account: USER where it is set (Linux), USERNAME
// (Windows), else the system's account entry; never empty.
TEST(Provenance, NomDuCompte) {
  {
    // With USER and LOGNAME unset, USERNAME gives the name.
    const Environnement env{{"USER", nullptr}, {"LOGNAME", nullptr}, {"USERNAME", "marie"}};
    EXPECT_EQ(NomDuCompte(), QStringLiteral("marie"));
  }
  {
    // Once USER is set, it is taken over USERNAME.
    const Environnement env{{"USER", "paul"}, {"LOGNAME", nullptr}, {"USERNAME", "marie"}};
    EXPECT_EQ(NomDuCompte(), QStringLiteral("paul"));
  }
  // With all three variables unset, the system's account entry must still give a non-empty name.
  const Environnement env{{"USER", nullptr}, {"LOGNAME", nullptr}, {"USERNAME", nullptr}};
  EXPECT_FALSE(NomDuCompte().isEmpty());
}

TEST(TexteExportFichier, OctetsDeVersMesurial) {
  TFichierSpectre s;
  s.premier = 500;
  s.dernier = 502;
  s.spectre[500] = 0.1234;
  s.spectre[501] = 0.1242;
  s.spectre[502] = 0.125;
  s.commentaire = QStringLiteral("λ été");
  s.nomParam = QStringLiteral("c");
  s.uniteParam = QStringLiteral("mol/L");
  s.valeurParam = 0.01;
  // Expected bytes, each line ending in CR LF: program path, title with the context's date text,
  // comment, column header, unit line, then rows using the context's comma as decimal separator
  // ("0,125" with no trailing zero). A blank line follows, then the parameter's name, unit and
  // value, then the "&1" label and value pairs.
  const QByteArray attendu =
      "/chemin/zelor\r\nSpectre Zelor 11/12/2026\r\n\x88 \xe9t\xe9\r\n\x88\tA\r\nnm\t\r\n"
      "500\t0,1234\r\n501\t0,1242\r\n502\t0,125\r\n\r\nc\r\nmol/L\r\n0,01\r\n"
      "&1 NOMX\r\n\x88\r\n&1 NOMY\r\nA\r\n&1 ZEROX\r\n1\r\n";
  EXPECT_EQ(EcritTexteExport(s, {"/chemin/zelor", "11/12/2026", ','}), attendu);
}

// Line ends typed in the comment or the parameter's texts go out as blanks:
// every text keeps its one line, so the .txt file (and the same text sent to
// Mesurial) is read back.
TEST(TexteExportFichier, FinsDeLigneDesTextesDevenuesBlancs) {
  // Each form of line end, CR LF included, becomes exactly one blank, which is why "a b" is
  // expected rather than "a  b".
  const std::pair<const char*, QString> fins[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
  for (const auto& [nom, fin] : fins) {
    SCOPED_TRACE(nom);
    TFichierSpectre s;
    s.premier = 500;
    s.dernier = 501;
    s.spectre[500] = 0.5;
    s.spectre[501] = 0.25;
    s.commentaire = "a" + fin + "b";
    s.nomParam = "nom" + fin + "2";
    s.uniteParam = "mol" + fin + "L";
    s.valeurParam = 0.01;
    const QByteArray texte = EcritTexteExport(s, {"/z", "d", ','});
    const TLectureSpectre l = LitSpectre(texte, FormatSpectre::Texte);
    ASSERT_TRUE(l.spectre) << l.erreur.toStdString() << "\n" << texte.toStdString();
    EXPECT_EQ(l.spectre->commentaire, "a b");
    EXPECT_EQ(l.spectre->nomParam, "nom 2");
    EXPECT_EQ(l.spectre->uniteParam, "mol L");
    EXPECT_DOUBLE_EQ(l.spectre->valeurParam, 0.01);
    EXPECT_DOUBLE_EQ(l.spectre->spectre[501], 0.25);
  }
}

TEST(FichiersSpectre, DonneesHorsTableCoupeesEtDites) {
  // Readings at 1000 nm and 1100 nm; everything above the table's last wavelength is cut, and a
  // note says so.
  const TLectureSpectre l = LitSpectre("# Spectre\r\nnm,A\r\n1000,0.5\r\n1100,1.5\r\n", FormatSpectre::Csv);
  ASSERT_TRUE(l.spectre) << l.erreur.toStdString();
  EXPECT_EQ(l.spectre->premier, 1000);
  EXPECT_EQ(l.spectre->dernier, LambdaMaxTable);
  // A straight line from 0.5 at 1000 nm to 1.5 at 1100 nm gives 0.5 + 24·0.01 = 0.74 at 1024 nm,
  // the top of the table that the refusal message "entre 0 et 1024 nm" names.
  EXPECT_NEAR(l.spectre->spectre[LambdaMaxTable], 0.74, 1e-9);
  EXPECT_TRUE(l.remarques.join(' ').contains(QStringLiteral("coupées")));
}

TEST(FichiersSpectre, CsvEnTableurFrancais) {
  // A semicolon separator with a decimal comma; the empty field at 501 nm becomes a missing value.
  const TLectureSpectre l = LitSpectre("lambda;A\n500;0,5\n501;\n502;1,5\n", FormatSpectre::Csv);
  ASSERT_TRUE(l.spectre) << l.erreur.toStdString();
  EXPECT_DOUBLE_EQ(l.spectre->spectre[500], 0.5);
  EXPECT_EQ(l.spectre->spectre[501], ValeurIndefinie);
  EXPECT_DOUBLE_EQ(l.spectre->spectre[502], 1.5);
}

// CSV as spreadsheets and scripts write it: the separator chosen from the
// data lines, quoted fields, several header lines, any line end.
TEST(LectureCsv, SeparateursGuillemetsEtEnTetes) {
  struct Cas {
    const char* nom;
    QByteArray contenu;
    std::vector<std::pair<int, double>> valeurs;  // ValeurIndefinie: missing
  };
  // Quoted fields may hold the decimal comma or doubled quotes. The separator is taken from the
  // data lines, so a header using another separator, or two header lines, does not mislead it.
  // Blanks may separate columns, even mixed with a tab.
  const Cas cas[] = {
      {"virgule décimale entre guillemets", "nm,A\n400,\"0,123\"\n401,\"0,5\"\n", {{400, 0.123}, {401, 0.5}}},
      {"tout entre guillemets",
       "\"nm\";\"A\"\n\"400\";\"0,25\"\n\"401\" ; \"0,5\"\n",
       {{400, 0.25}, {401, 0.5}}},
      {"guillemets doublés dans un nom",
       "\"longueur \"\"λ\"\", nm\",\"A\"\n400,0.1\n401,0.2\n",
       {{400, 0.1}, {401, 0.2}}},
      {"tabulations et virgule décimale sans en-tête", "400\t0,123\n401\t0,5\n", {{400, 0.123}, {401, 0.5}}},
      {"tabulations et point décimal sans en-tête", "400\t0.1\n401\t0.2\n", {{400, 0.1}, {401, 0.2}}},
      {"point-virgule et virgule décimale sans en-tête", "400;0,5\n401;0,25\n", {{400, 0.5}, {401, 0.25}}},
      {"virgule et point décimal sans en-tête", "400,0.5\n401,0.25\n", {{400, 0.5}, {401, 0.25}}},
      {"deux lignes d'en-tête", "Spectre du 12/12\nlambda,A\n400,0.1\n401,0.2\n", {{400, 0.1}, {401, 0.2}}},
      {"en-tête à point-virgule, données à tabulations",
       "titre; essai\nnm\tA\n400\t0,5\n401\t0,25\n",
       {{400, 0.5}, {401, 0.25}}},
      {"fins de ligne CR", "nm,A\r400,0.1\r401,0.2\r", {{400, 0.1}, {401, 0.2}}},
      {"colonnes séparées par des blancs", "  400   0.1\n401 \t 0.2\n", {{400, 0.1}, {401, 0.2}}},
      {"blancs et virgule décimale", "lambda A\n400 0,5\n401 0,25\n", {{400, 0.5}, {401, 0.25}}},
      {"virgule suivie d'un blanc", "400, 0.5\n401, 0.25\n", {{400, 0.5}, {401, 0.25}}},
      {"valeur manquante en fin de ligne à tabulations",
       "400\t0.5\n401\t\n402\t0.7\n",
       {{400, 0.5}, {401, ValeurIndefinie}, {402, 0.7}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TLectureSpectre l = LitSpectre(c.contenu, FormatSpectre::Csv);
    EXPECT_TRUE(l.spectre) << l.erreur.toStdString();
    if (!l.spectre) continue;
    EXPECT_EQ(l.spectre->premier, c.valeurs.front().first);
    EXPECT_EQ(l.spectre->dernier, c.valeurs.back().first);
    for (const auto& [w, a] : c.valeurs) {
      if (a == ValeurIndefinie) {
        EXPECT_EQ(l.spectre->spectre[w], ValeurIndefinie) << w;
      } else {
        EXPECT_DOUBLE_EQ(l.spectre->spectre[w], a) << w;
      }
    }
  }
}

// Between two readings near the largest doubles every nanometre still gets
// a value: their difference overflows, their mean does not.
TEST(LectureCsv, InterpolationAuxLimitesDuDouble) {
  // 1.7e308 − (−1.7e308) = 3.4e308 is past the largest double, about 1.8e308, while the mean of
  // the two is 0.
  const TLectureSpectre l = LitSpectre("400,1.7e308\n402,-1.7e308\n404,1.7e308\n", FormatSpectre::Csv);
  ASSERT_TRUE(l.spectre) << l.erreur.toStdString();
  for (int w = 400; w <= 404; ++w) EXPECT_TRUE(std::isfinite(l.spectre->spectre[w])) << w;
  // The tolerance of 1e292 only asks that the interpolated value sit near the mean of its
  // neighbours.
  EXPECT_NEAR(l.spectre->spectre[401], 0, 1e292);
}

// Once the data started, a line that is not data is an error at its line.
TEST(LectureCsv, LigneNonNumeriqueApresLesDonnees) {
  struct Cas {
    const char* nom;
    QByteArray contenu;
    const char* raison;
  };
  const Cas cas[] = {
      {"texte au milieu", "nm,A\n400,0.1\nremarque,x\n401,0.2\n",
       "ligne 3 : « remarque » n'est pas une longueur d'onde"},
      {"en-tête répété", "nm;A\n400;0,1\n\nnm;A\n401;0,2\n",
       "ligne 4 : « nm » n'est pas une longueur d'onde"},
      {"valeur entre guillemets illisible", "nm,A\n400,\"0,1\"\n401,\"zéro\"\n",
       "ligne 3 : « zéro » n'est pas un nombre"},
      {"en-tête seul", "nm,A\nlongueur,absorbance\n", "aucune ligne de données"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TLectureSpectre l = LitSpectre(c.contenu, FormatSpectre::Csv);
    EXPECT_FALSE(l.spectre);
    EXPECT_TRUE(l.erreur.contains(QString::fromUtf8(c.raison))) << l.erreur.toStdString();
  }
}

// CSV whose unit is given on a "# YUNITS=" comment line, followed by a semicolon column header.
QByteArray CsvTransmittance(const char* unite, const char* valeurs) {
  return QByteArray("# YUNITS=") + unite + "\nnm;T\n" + valeurs;
}

// A minimal JCAMP-DX file whose Y unit is set by the caller.
QByteArray JcampTransmittance(const char* unite, const char* points) {
  return QByteArray("##TITLE=t\n##JCAMP-DX=5.01\n##XUNITS=NANOMETERS\n##YUNITS=") + unite +
         "\n##XYPOINTS=(XY..XY)\n" + points + "\n##END=\n";
}

// Transmittance whose unit does not say % is read from all its values: a
// dark sample in percent is not taken for a fraction, and where both
// readings fit the reader does not guess but says so, until told.
TEST(LectureTransmittance, FractionOuPourcent) {
  constexpr auto F = UniteY::Transmittance;
  constexpr auto P = UniteY::TransmittancePourcent;
  struct Cas {
    const char* nom;
    QByteArray contenu;
    std::optional<UniteY> choix;
    std::vector<std::pair<int, double>> valeurs;  // empty: ambiguous; ValeurIndefinie: missing
  };
  // A percent transmittance gives A = 2 − log10(T), so 0.1 % gives 3. A fraction gives A =
  // −log10(T), so 50 read as a fraction gives about −1.699. A value of 1.08 fits both readings and
  // is ambiguous. Zero, negative or empty readings are missing under either reading, so they
  // settle nothing.
  const Cas cas[] = {
      {"échantillon sombre en pourcent",
       CsvTransmittance("TRANSMITTANCE", "400;1,2\n401;0,5\n402;0,1\n"),
       {},
       {{400, 2 - std::log10(1.2)}, {401, 2 - std::log10(0.5)}, {402, 3}}},
      {"échantillon sombre en pourcent, JCAMP-DX",
       JcampTransmittance("TRANSMITTANCE", "400,1.3; 401,1; 402,0.01"),
       {},
       {{400, 2 - std::log10(1.3)}, {401, 2}, {402, 4}}},
      {"fraction : ambiguë", Fixture("micrometres-transmittance.jdx"), {}, {}},
      {"fraction choisie", Fixture("micrometres-transmittance.jdx"), F, {{500, 0}, {501, 1}, {502, 2}}},
      {"pourcent choisi", Fixture("micrometres-transmittance.jdx"), P, {{500, 2}, {501, 3}, {502, 4}}},
      {"au-dessus de 1 par le bruit : ambiguë",
       CsvTransmittance("TRANSMITTANCE", "400;1,08\n401;0,5\n"),
       {},
       {}},
      {"sans lumière : les deux lectures donnent la même",
       CsvTransmittance("T", "400;0\n401;-0,001\n402;\n"),
       {},
       {{400, ValeurIndefinie}, {401, ValeurIndefinie}, {402, ValeurIndefinie}}},
      {"unité avec %",
       CsvTransmittance("%T", "400;0,5\n401;0,1\n"),
       F,
       {{400, 2 - std::log10(0.5)}, {401, 3}}},
      {"unité PERCENT",
       JcampTransmittance("PERCENT TRANSMITTANCE", "400,0.5; 401,0.1"),
       {},
       {{400, 2 - std::log10(0.5)}, {401, 3}}},
      {"le choix prime sur les valeurs",
       CsvTransmittance("TRANSMITTANCE", "400;50\n401;10\n"),
       F,
       {{400, -std::log10(50.0)}, {401, -1}}},
      {"absorbance : le choix n'y change rien",
       CsvTransmittance("ABSORBANCE", "400;0,5\n401;0,1\n"),
       P,
       {{400, 0.5}, {401, 0.1}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The third argument carries the caller's choice of unit, or none.
    const TLectureSpectre l = LitSpectre(c.contenu, std::nullopt, {c.choix});
    // An empty list of expected values marks a case with no spectrum, the ambiguity flag set, and
    // a message naming both ranges.
    if (c.valeurs.empty()) {
      EXPECT_FALSE(l.spectre);
      EXPECT_TRUE(l.transmittanceAmbigue);
      EXPECT_TRUE(l.erreur.contains(QStringLiteral("fraction (0–1) qu'en pourcentage (0–100)")))
          << l.erreur.toStdString();
      continue;
    }
    EXPECT_FALSE(l.transmittanceAmbigue);
    EXPECT_TRUE(l.spectre) << l.erreur.toStdString();
    if (!l.spectre) continue;
    for (const auto& [w, a] : c.valeurs) {
      if (a == ValeurIndefinie) {
        EXPECT_EQ(l.spectre->spectre[w], ValeurIndefinie) << w;
      } else {
        EXPECT_NEAR(l.spectre->spectre[w], a, 1e-9) << w;
      }
    }
  }
}

QByteArray Tronque(const QByteArray& t, double part) {
  // Keeps the given fraction of the bytes from the start, so 0.5 keeps the first half.
  return t.left(static_cast<qsizetype>(t.size() * part));
}

TEST(FichiersSpectre, FichiersRefusesAvecLeurRaison) {
  const TFichierSpectre s = SpectreComplet();
  // This export text uses a point as decimal separator.
  const TContexteExport contexte{"/z", "d", '.'};
  const QByteArray jcamp = EcritJcamp(s);
  const QByteArray entete = "##TITLE=t\n##JCAMP-DX=5.01\n##XUNITS=NANOMETERS\n##YUNITS=ABSORBANCE\n";
  const QByteArray texte = "p\r\nSpectre Zelor\r\nc\r\nlambda\tA\r\nnm\t\r\n";
  const QByteArray bloc = "##TITLE=b\n##XUNITS=NANOMETERS\n##YUNITS=ABSORBANCE\n##XYPOINTS=(XY..XY)\n400,1\n##END=\n";
  struct Cas {
    const char* nom;
    QByteArray contenu;
    std::optional<FormatSpectre> indice;
    const char* raison;
  };
  const Cas cas[] = {
      {"vide", "", std::nullopt, "vide"},
      {"blancs seuls", " \r\n\r\n", FormatSpectre::Csv, "vide"},
      {"binaire", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt, "binaire"},
      {"JCAMP-DX tronqué", Tronque(jcamp, 0.5), FormatSpectre::Jcamp, "tronqué"},
      {"CSV tronqué avant ses données", Tronque(EcritCsv(s), 0.05), FormatSpectre::Csv, "aucune ligne de données"},
      {"texte tronqué", Tronque(EcritTexteExport(s, contexte), 0.9), FormatSpectre::Texte, "tronqué"},
      {"unité X", entete + "##XUNITS=SECONDS\n##XYPOINTS=(XY..XY)\n1,2\n##END=\n", std::nullopt,
       "ligne 5 (##XUNITS) : unité « SECONDS »"},
      {"unité Y", entete + "##YUNITS=COUNTS\n##XYPOINTS=(XY..XY)\n1,2\n##END=\n", std::nullopt,
       "ligne 5 (##YUNITS) : unité « COUNTS »"},
      {"lettre inconnue", entete + "##FIRSTX=400\n##LASTX=401\n##NPOINTS=2\n##XYDATA=(X++(Y..Y))\n400 12 1x\n##END=\n",
       std::nullopt, "ligne 9 (##XYDATA) : caractère « x » inattendu"},
      {"nombre d'en-tête", entete + "##FIRSTX=quatre cents\n##XYDATA=(X++(Y..Y))\n##END=\n", std::nullopt,
       "ligne 5 (##FIRSTX)"},
      {"trop peu de points", entete + "##FIRSTX=400\n##LASTX=402\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n400 1 2\n##END=\n",
       std::nullopt, "##NPOINTS=3 mais 2 valeurs lues"},
      {"abscisse décalée", entete + "##FIRSTX=400\n##LASTX=403\n##NPOINTS=4\n##XYDATA=(X++(Y..Y))\n400 1 2\n405 3 4\n##END=\n",
       std::nullopt, "ligne 10 (##XYDATA) : abscisse 405 au lieu de 402"},
      {"contrôle Y faux", Fixture("controle-faux.jdx"), std::nullopt, "ligne 16 (##XYDATA) : contrôle Y faux : 1239 lu, 1238 attendu"},
      {"NPOINTS énorme", entete + "##FIRSTX=1\n##LASTX=2\n##NPOINTS=999999999\n##XYDATA=(X++(Y..Y))\n##END=\n",
       std::nullopt, "plus de 1000000 points"},
      {"répétition énorme", entete + "##FIRSTX=400\n##LASTX=401\n##NPOINTS=2\n##XYDATA=(X++(Y..Y))\n400 1s99999999\n##END=\n",
       std::nullopt, "hors limites"},
      {"tableau de pics", entete + "##PEAK TABLE=(XY..XY)\n400,1\n##END=\n", std::nullopt, "continu"},
      {"sans données", entete + "##END=\n", std::nullopt, "ni ##XYDATA ni ##XYPOINTS"},
      {"hors de la table", entete + "##XYPOINTS=(XY..XY)\n2000,1; 2100,1\n##END=\n", std::nullopt,
       "aucune donnée entre 0 et 1024 nm"},
      {"CSV non numérique", "nm,A\n400,0.1\n401,abc\n", FormatSpectre::Csv, "ligne 3 : « abc » n'est pas un nombre"},
      {"CSV une colonne", "400\n401\n", FormatSpectre::Csv, "deux colonnes"},
      {"pas un JCAMP-DX", "bonjour\n", FormatSpectre::Jcamp, "##TITLE="},
      {"texte sans en-tête", "a\nb\nc\n", FormatSpectre::Texte, "Spectre Zelor"},
      {"texte, paramètre incomplet", texte + "500\t0.1\r\n\r\nc\r\n", FormatSpectre::Texte,
       "ligne 7 : paramètre incomplet"},
      {"texte, ligne sans tabulation", texte + "500 0.1\r\n&1 NOMX\r\n", FormatSpectre::Texte,
       "ligne 6 : « longueur d'onde TAB absorbance »"},
      {"texte sans sa fin", texte + "500\t0.1\r\n", FormatSpectre::Texte, "ligne 7 : « &1 NOMX » attendu"},
      {"lien vers deux spectres", "##TITLE=l\n##JCAMP-DX=5.01\n##DATA TYPE=LINK\n##BLOCKS=2\n" + bloc + bloc + "##END=\n",
       std::nullopt, "ligne 11 : fichier de liens à 2 spectres"},
      {"##JCAMP-DX après les données", "##TITLE=t\n##XUNITS=NANOMETERS\n##YUNITS=ABSORBANCE\n##XYPOINTS=(XY..XY)\n400,1\n##JCAMP-DX=5\n##END=\n",
       std::nullopt, "ligne 4 : ##JCAMP-DX= attendu"},
      {"sans ##NPOINTS, abscisse décalée", entete + "##FIRSTX=400\n##LASTX=403\n##XYDATA=(X++(Y..Y))\n400 1 2\n403 3 4\n##END=\n",
       std::nullopt, "ligne 9 (##XYDATA) : abscisse 403 au lieu de 402"},
      {"pics d'un autre type", entete + "##DATA TYPE=UV/VIS PEAK TABLE\n##PEAK TABLE=(XY..XY)\n400,1\n##END=\n",
       std::nullopt, "continu"},
      {"Ctrl+Z ailleurs qu'à la fin", "nm,A\n400,1\x1a\n401,2\n", FormatSpectre::Csv, "binaire"},
      {"d'innombrables étiquettes", entete + QByteArray("##A=1\n").repeated(20000) + "##END=\n", std::nullopt,
       "ligne 10001 : plus de 10000 étiquettes"},
      {"une valeur démesurée", "##TITLE=" + QByteArray(70000, 'x') + "\n" + entete + "##END=\n", std::nullopt,
       "ligne 1 (##TITLE) : valeur de plus de 65536 caractères"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TLectureSpectre l = LitSpectre(c.contenu, c.indice);
    EXPECT_FALSE(l.spectre);
    EXPECT_TRUE(l.erreur.contains(QString::fromUtf8(c.raison))) << l.erreur.toStdString();
  }
}

TEST(FichiersSpectre, FichierTropGrosNonLu) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath("gros.csv");
  QFile f(chemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray ligne(1024 * 1024, ' ');
  // Loop runs from n = 0 to limit / 1 MiB inclusive, so one more mebibyte than fits is written and
  // the file is past kTailleMaxFichierSpectre.
  for (qint64 n = 0; n <= kTailleMaxFichierSpectre / ligne.size(); ++n) f.write(ligne);
  f.close();
  const TLectureSpectre l = OuvreSpectre(chemin);
  EXPECT_FALSE(l.spectre);
  EXPECT_TRUE(l.erreur.contains(QStringLiteral("trop gros"))) << l.erreur.toStdString();
}

TEST(EcritureAtomique, RemplaceEntierOuLaisseIntact) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath("spectre.jdx");
  QString erreur;
  // A file already exists, so the save that follows replaces it.
  ASSERT_TRUE(EcritFichierAtomique(chemin, "ancien", erreur));
  ASSERT_TRUE(EnregistreSpectre(chemin, SpectreComplet(), FormatSpectre::Jcamp, {}, erreur)) << erreur.toStdString();
  // Only the target file remains afterwards, so the write left no temporary file.
  EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{"spectre.jdx"});
  ASSERT_TRUE(OuvreSpectre(chemin).spectre);

  // An empty spectrum, a missing folder, a folder in the way: nothing
  // written, the old file whole, a reason given.
  EXPECT_FALSE(EnregistreSpectre(chemin, TFichierSpectre{}, FormatSpectre::Csv, {}, erreur));
  EXPECT_TRUE(erreur.contains(QStringLiteral("vide")));
  ASSERT_TRUE(OuvreSpectre(chemin).spectre);
  erreur.clear();
  // The parent folder does not exist.
  EXPECT_FALSE(EcritFichierAtomique(dossier.filePath("absent/s.csv"), "x", erreur));
  EXPECT_FALSE(erreur.isEmpty());
  ASSERT_TRUE(QDir(dossier.path()).mkdir("dossier"));
  erreur.clear();
  // The target path is a folder.
  EXPECT_FALSE(EcritFichierAtomique(dossier.filePath("dossier"), "x", erreur));
  EXPECT_FALSE(erreur.isEmpty());
  EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{"spectre.jdx"});
}

TEST(FichiersSpectre, FormatDuNom) {
  // The extension decides, in any letter case, and the folders in the path do not matter. ".dx" is
  // JCAMP-DX too, and an unknown extension gives std::nullopt.
  EXPECT_EQ(FormatDuNom("a/b.JDX"), FormatSpectre::Jcamp);
  EXPECT_EQ(FormatDuNom("b.dx"), FormatSpectre::Jcamp);
  EXPECT_EQ(FormatDuNom("b.Csv"), FormatSpectre::Csv);
  EXPECT_EQ(FormatDuNom("b.txt"), FormatSpectre::Texte);
  EXPECT_EQ(FormatDuNom("b.png"), std::nullopt);
}

// Damaged files of every format never read past the tables: each either
// gives a spectrum inside 0..1024 nm or a reason.
TEST(FichiersSpectre, FichiersAbimesJamaisHorsDesTables) {
  const TFichierSpectre s = SpectreComplet();
  // Three inputs written by the program and three fixtures, each damaged 300 times below.
  const std::vector<QByteArray> sains = {EcritJcamp(s), EcritCsv(s), EcritTexteExport(s, {"/z", "d", ','}),
                                         Fixture("difdup.jdx"), Fixture("xypoints.jdx"), Fixture("nombres-onde.jdx")};
  // Characters that mean something to one format or another.
  const QByteArray alphabet = "0123456789.,;+-?#$%@AJSsjaeE= \t\r\n";
  // A fixed seed makes every damaged file the same on each run.
  std::mt19937 hasard(1234);
  for (const QByteArray& sain : sains) {
    for (int essai = 0; essai < 300; ++essai) {
      QByteArray abime = sain;
      // One to eight changes per file. Each one replaces a byte with one from the alphabet,
      // removes up to 19 bytes, or inserts a copy of up to 30 bytes taken from a random position.
      const int changements = 1 + int(hasard() % 8);
      for (int k = 0; k < changements; ++k) {
        const qsizetype i = qsizetype(hasard() % std::uint32_t(abime.size()));
        switch (hasard() % 3) {
          case 0: abime[i] = alphabet[qsizetype(hasard() % std::uint32_t(alphabet.size()))]; break;
          case 1: abime.remove(i, qsizetype(hasard() % 20)); break;
          default: abime.insert(i, abime.mid(qsizetype(hasard() % std::uint32_t(abime.size())), 30)); break;
        }
      }
      // No format hint, so format detection runs on the damaged bytes as well.
      const TLectureSpectre l = LitSpectre(abime, std::nullopt);
      if (l.spectre) {
        EXPECT_GE(l.spectre->premier, 0);
        EXPECT_LE(l.spectre->dernier, LambdaMaxTable);
        EXPECT_LE(l.spectre->premier, l.spectre->dernier);
      } else {
        EXPECT_FALSE(l.erreur.isEmpty());
      }
    }
  }
}

}  // namespace
