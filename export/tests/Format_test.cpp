/*
 * Checks the text export helpers against exact expected strings. ReelVersTexte must turn a double
 * into at most 14 characters with the requested decimal separator, whatever the C numeric locale.
 * TexteExport must build the CRLF byte text of a SpectreExport: a header, tab-separated data
 * lines, an optional parameter block and a closing block that is always written. DateHeureExport
 * and FormatHeureExport must produce the time stamp, the latter stripping time-zone parts from any
 * locale's long time format. The fixture supplies a three-point spectrum that each fixture test
 * then adjusts.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QLocale>
#include <array>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "export/FormatExport.h"
#include "export/ReelVersTexte.h"

namespace {

TEST(ReelVersTexte, NotationsCoupeEtSeparateur) {
  struct Cas {
    int P;
    double x;
    char sep;
    const char* texte;
  };
  const Cas cas[] = {
      {4, 0.5, '.', "0.5"},
      {4, 2, '.', "2"},
      {4, 0, '.', "0"},
      {4, 1.23456, '.', "1.235"},
      {4, -0.0123, '.', "-0.0123"},
      {4, 0.0001, '.', "0.0001"},
      {4, 0.00009, '.', "9E-05"},
      {4, 0.000123, '.', "0.000123"},
      {4, 0.0000123, '.', "1.23E-05"},
      {4, 12345.6, '.', "1.235E04"},
      {4, 1200, '.', "1200"},
      {4, 1.5e120, '.', "1.5E120"},
      {1, 1.23456, '.', "1.2"},
      {0, 1.23456, '.', "1.2"},
      {25, 1.0 / 3, '.', "0.333333333333"},
      {15, -0.000123456789012345, '.', "-0.00012345678"},
      {4, 0.1234, ',', "0,1234"},
      {4, 0.0000123, ',', "1,23E-05"},
      {4, -1.5, ',', "-1,5"},
      {4, 0, ',', "0"},
      // Too long for 14 characters: the exponent stays, the mantissa is rounded.
      {10, 3.703703704e-5, '.', "3.7037037E-05"},
      {10, -3.703703704e-5, ',', "-3,7037037E-05"},
      {18, 1.234567890123456e-100, '.', "1.2345679E-100"},
      {18, 9.99999999999999e-5, '.', "1E-04"},
      // Integer digits are never cut away either.
      {18, 1.5e17, '.', "1.5E17"},
      {18, 123456789012345.6, '.', "1.23456789E14"},
      {18, 1234567890123.25, '.', "1234567890123."},
      {4, std::numeric_limits<double>::quiet_NaN(), '.', "NAN"},
      {4, -std::numeric_limits<double>::infinity(), '.', "-INF"},
  };
  // The same texts whatever the C library's numeric locale: "C", then one
  // whose decimal point is ",".
  const std::string avant = std::setlocale(LC_NUMERIC, nullptr);
#ifdef _WIN32
  const char* const francais = "French_France.1252";
#else
  const char* const francais = "fr_FR.UTF-8";
#endif
  for (const char* numerique : {"C", francais}) {
    // setlocale returns null when the locale is not installed; that locale is reported as a
    // failure and skipped, and the other one is still checked.
    if (std::setlocale(LC_NUMERIC, numerique) == nullptr) {
      ADD_FAILURE() << "locale absente : " << numerique;
      continue;
    }
    for (const Cas& c : cas) {
      const std::string t = ReelVersTexte(c.P, c.x, c.sep);
      EXPECT_EQ(t, c.texte) << numerique << " P=" << c.P << " x=" << c.x;
      // The length limit is checked on every result, not only on the rows that mention it.
      EXPECT_LE(t.size(), 14u);
    }
  }
  // Restores the saved numeric locale so later tests run under the one they started with.
  std::setlocale(LC_NUMERIC, avant.c_str());
}

// A small spectrum from 500 to 502 nm as the scan leaves it.
class TexteExportFixture : public ::testing::Test {
 protected:
  // Only slots 500 to 502 hold values. With precision 4, 0.12344 is written "0.1234", and 0.125
  // keeps its three digits.
  TexteExportFixture() {
    spectre_[500] = 0.12344;
    spectre_[501] = 0.1242;
    spectre_[502] = 0.125;
    s_.cheminExecutable = "/opt/zelor/zelor";
    s_.dateHeure = "01/02/2024 10:11:12";
    s_.premier = 500;
    s_.dernier = 502;
    s_.spectre = spectre_;
    s_.precision = 4;
    s_.separateur = '.';
  }
  // Indices run from 0 to 1024 and start at zero, which is why the row reading 1020–2000 ends with
  // "1024\t0".
  std::array<double, 1025> spectre_{};
  SpectreExport s_;
};

// The four rows cover both separators, each with and without the parameter block. That block sits
// between the data and the "&1 NOMX" trailer: a blank line, then the name, unit and value. The
// separator changes both the data and the parameter value.
TEST_F(TexteExportFixture, TexteExactOctetParOctet) {
  struct Cas {
    char sep;
    bool parametre;
    const char* texte;
  };
  const Cas cas[] = {
      {',', true,
       "/opt/zelor/zelor\r\nSpectre Zelor 01/02/2024 10:11:12\r\n\r\n\x88\tA\r\nnm\t\r\n"
       "500\t0,1234\r\n501\t0,1242\r\n502\t0,125\r\n"
       "\r\nc\r\nmol/L\r\n0,01\r\n"
       "&1 NOMX\r\n\x88\r\n&1 NOMY\r\nA\r\n&1 ZEROX\r\n1\r\n"},
      {'.', true,
       "/opt/zelor/zelor\r\nSpectre Zelor 01/02/2024 10:11:12\r\n\r\n\x88\tA\r\nnm\t\r\n"
       "500\t0.1234\r\n501\t0.1242\r\n502\t0.125\r\n"
       "\r\nc\r\nmol/L\r\n0.01\r\n"
       "&1 NOMX\r\n\x88\r\n&1 NOMY\r\nA\r\n&1 ZEROX\r\n1\r\n"},
      {',', false,
       "/opt/zelor/zelor\r\nSpectre Zelor 01/02/2024 10:11:12\r\n\r\n\x88\tA\r\nnm\t\r\n"
       "500\t0,1234\r\n501\t0,1242\r\n502\t0,125\r\n"
       "&1 NOMX\r\n\x88\r\n&1 NOMY\r\nA\r\n&1 ZEROX\r\n1\r\n"},
      {'.', false,
       "/opt/zelor/zelor\r\nSpectre Zelor 01/02/2024 10:11:12\r\n\r\n\x88\tA\r\nnm\t\r\n"
       "500\t0.1234\r\n501\t0.1242\r\n502\t0.125\r\n"
       "&1 NOMX\r\n\x88\r\n&1 NOMY\r\nA\r\n&1 ZEROX\r\n1\r\n"},
  };
  for (const Cas& c : cas) {
    s_.separateur = c.sep;
    s_.nomParam = "c";
    s_.uniteParam = "mol/L";
    // ValeurIndefinie marks "no parameter", and the expected text then has no block at all.
    s_.valeurParam = c.parametre ? 0.01 : ValeurIndefinie;
    EXPECT_EQ(TexteExport(s_), QByteArray(c.texte)) << c.sep << c.parametre;
  }
}

// When premier is greater than dernier, no data lines are written but the block stays. An empty
// name, ValeurIndefinie or NaN each drop the block. A name made only of spaces with an empty unit
// still writes it.
TEST_F(TexteExportFixture, LignesDeDonneesEtBlocParametre) {
  struct Cas {
    std::uint16_t premier, dernier;
    QByteArray nom, unite;
    double valeur;
    int lignesDonnees;
    QByteArray dernierMot;  // last data line, or "" when none
    QByteArray bloc;        // parameter block, or "" when absent
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Cas cas[] = {
      {501, 501, "c", "mol/L", 2.5, 1, "501\t0.1242", "\r\n\r\nc\r\nmol/L\r\n2.5\r\n"},
      {502, 500, "c", "mol/L", 2.5, 0, "", "\r\n\r\nc\r\nmol/L\r\n2.5\r\n"},
      {500, 502, "", "mol/L", 2.5, 3, "502\t0.125", ""},
      {500, 502, "c", "mol/L", ValeurIndefinie, 3, "502\t0.125", ""},
      {500, 502, "c", "mol/L", nan, 3, "502\t0.125", ""},
      {500, 502, "  ", "", 2.5, 3, "502\t0.125", "\r\n\r\n  \r\n\r\n2.5\r\n"},
      // Past the last slot of the table nothing is read.
      {1020, 2000, "", "", 0, 5, "1024\t0", ""},
      {1500, 2000, "", "", 0, 0, "", ""},
  };
  for (const Cas& c : cas) {
    s_.premier = c.premier;
    s_.dernier = c.dernier;
    s_.nomParam = c.nom;
    s_.uniteParam = c.unite;
    s_.valeurParam = c.valeur;
    const QList<QByteArray> lignes = TexteExport(s_).split('\n');
    const QByteArray texte = TexteExport(s_);
    int donnees = 0;
    QByteArray derniere;
    for (const QByteArray& l : lignes) {
      const QByteArray sans = l.chopped(l.endsWith('\r') ? 1 : 0);
      // A data line starts with a digit and holds a tab. The block's value line "2.5" starts with
      // a digit but has no tab, so it is not counted.
      if (!sans.isEmpty() && std::isdigit(static_cast<unsigned char>(sans[0])) && sans.contains('\t')) {
        ++donnees;
        derniere = sans;
      }
    }
    EXPECT_EQ(donnees, c.lignesDonnees) << c.premier << "-" << c.dernier;
    EXPECT_EQ(derniere, c.dernierMot) << c.premier << "-" << c.dernier;
    if (c.bloc.isEmpty()) {
      // With no block, no blank line comes right before "&1 NOMX" and "mol/L" appears nowhere.
      EXPECT_FALSE(texte.contains("\r\n\r\n&1 NOMX")) << c.premier;
      EXPECT_FALSE(texte.contains("mol/L"));
    } else {
      EXPECT_TRUE(texte.contains(c.bloc + "&1 NOMX")) << texte.toStdString();
    }
    // Whatever the range or parameter, the text must end with the same trailer.
    EXPECT_TRUE(texte.endsWith("&1 ZEROX\r\n1\r\n"));
  }
}

// When explicit columns are given, the spectrum table is not read. The nullopt reading at 2.5 s
// drops its whole line. nomX and uniteX replace the heading and also the NOMX value in the
// trailer. With ',' as separator, 3600.25 is written "3600,25".
TEST_F(TexteExportFixture, MesureAUneLongueurDOndeEnDeuxColonnesSansLesLecturesManquantes) {
  // A kinetics run: time in s against A; the spectrum table is not read.
  const std::array<double, 4> t{0, 2.5, 5.0, 3600.25};
  const std::array<std::optional<double>, 4> a{0.81234, std::nullopt, 0.5, 0.1};
  s_.colonneX = t;
  s_.colonneY = a;
  s_.nomX = "t";
  s_.uniteX = "s";
  s_.separateur = ',';
  EXPECT_EQ(TexteExport(s_), QByteArray("/opt/zelor/zelor\r\nSpectre Zelor 01/02/2024 10:11:12\r\n\r\nt\tA\r\ns\t\r\n"
                                        "0\t0,8123\r\n5\t0,5\r\n3600,25\t0,1\r\n"
                                        "&1 NOMX\r\nt\r\n&1 NOMY\r\nA\r\n&1 ZEROX\r\n1\r\n"));
}

TEST(DateHeureExport, HeureOmiseAMinuit) {
  const QLocale fr(QLocale::French, QLocale::France);
  // At exactly midnight only the date is written.
  EXPECT_EQ(DateHeureExport(QDateTime(QDate(2024, 2, 1), QTime(0, 0)), fr), "01/02/2024");
  EXPECT_EQ(DateHeureExport(QDateTime(QDate(2024, 2, 1), QTime(10, 11, 12)), fr), "01/02/2024 10:11:12");
}

TEST(FormatHeureExport, FuseauRetireAvecSesCrochetsEtSesEspacesPeriodeDuJourEcrite) {
  // Rows show that a "t" or "tttt" zone field is removed together with its parentheses or brackets
  // and the spaces around it, whether it comes first or last. Quoted literal text is kept. The
  // last row shows "B" being rewritten as "AP".
  const std::pair<const char*, const char*> cas[] = {
      {"H:mm:ss (t)", "H:mm:ss"},
      {"HH:mm:ss t", "HH:mm:ss"},
      {"h:mm:ss AP tttt", "h:mm:ss AP"},
      {"t HH:mm:ss", "HH:mm:ss"},
      {"HH:mm:ss [t]", "HH:mm:ss"},
      {"HH:mm:ss", "HH:mm:ss"},
      {"HH 'h' mm 'et' ss t", "HH 'h' mm 'et' ss"},  // quoted letters stay
      {"AP h:mm:ss t", "AP h:mm:ss"},
      {"Bh:mm:ss [t]", "APh:mm:ss"},  // a day period the toolkit does not write
  };
  for (const auto& [format, attendu] : cas) EXPECT_EQ(FormatHeureExport(format), attendu) << format;
}

// Latin letters of a time written with `format`: only those of its quoted
// texts and of the morning and afternoon markers (in either case) may show;
// letters of other scripts are the locale's own unit words.
QString LettresEtrangeres(const QString& rendu, const QString& format, const QLocale& locale) {
  // The allowed letters are the locale's AM and PM texts plus every character inside quotes. The
  // quote flag toggles at each apostrophe. The comparison ignores case, and only ASCII letters
  // that are not allowed are returned.
  QString permises = locale.amText() + locale.pmText();
  bool cite = false;
  for (QChar c : format) {
    if (c == QLatin1Char('\'')) {
      cite = !cite;
    } else if (cite) {
      permises += c;
    }
  }
  permises = permises.toLower();
  QString etrangeres;
  for (QChar c : rendu) {
    if (c.isLetter() && c.unicode() < 0x80 && !permises.contains(c.toLower())) etrangeres += c;
  }
  return etrangeres;
}

TEST(FormatHeureExport, AucuneLocaleNeGardeDeCrochetsNiDeLettres) {
  const QTime heure(10, 11, 12);
  // The check runs over every locale Qt knows, formatting 10:11:12 with the cleaned long format.
  // It fails on empty "()" or "[]", stray Latin letters, "UTC" or "GMT", or leading or trailing
  // blanks.
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const QString format = FormatHeureExport(locale.timeFormat(QLocale::LongFormat));
    const QString rendu = locale.toString(heure, format);
    SCOPED_TRACE(locale.name().toStdString() + " " + locale.timeFormat(QLocale::LongFormat).toStdString());
    EXPECT_FALSE(rendu.contains(QLatin1String("()")) || rendu.contains(QLatin1String("[]")))
        << rendu.toStdString();
    EXPECT_EQ(LettresEtrangeres(rendu, format, locale), QString()) << rendu.toStdString();
    EXPECT_FALSE(rendu.contains(QLatin1String("UTC")) || rendu.contains(QLatin1String("GMT")))
        << rendu.toStdString();
    EXPECT_EQ(rendu, rendu.trimmed());
  }
}

}  // namespace
