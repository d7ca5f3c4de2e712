/*
 * Tests the kinetics file, a series of timed absorbance readings at one wavelength. SerieComplete
 * builds a series with missing, negative and very large readings and every descriptive field set.
 * The round-trip test saves it with EnregistreCinetique in CSV and JCAMP-DX, reads it back from
 * disk with OuvreCinetique, and compares each field and each reading within the digits written.
 * Two tests fix the exact lines ContenuCinetique produces for each format. The last feeds
 * LitCinetique broken contents, expects the reason in the error, and checks that refused saves
 * leave no file.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "export/FichierCinetique.h"
#include "export/Jcamp.h"

namespace {

// Times go out to the millisecond.
constexpr double kEcartTemps = 0.0005;

// Eight readings at uneven times: readings 0 and 3 are missing, reading 5 is negative and reading
// 6 is large enough to need an exponent. Every descriptive field is filled so the round trip can
// compare each one.
TFichierCinetique SerieComplete() {
  TFichierCinetique c;
  c.lambda = 520;
  // Uneven times, missing readings among them (the first one too).
  const double temps[] = {0, 0.512, 1.007, 2.5, 2.999, 4.25, 60.125, 61.6};
  for (std::size_t i = 0; i < std::size(temps); ++i) {
    // Absorbance 0.9·exp(−0.02·t) + 0.05, so t = 0.512 gives 0.94083, which the CSV test below
    // expects written as 0.9408.
    TLectureCinetique l{temps[i], 0.9 * std::exp(-0.02 * temps[i]) + 0.05};
    if (i == 0 || i == 3) l.absorbance.reset();
    c.lectures.push_back(l);
  }
  c.lectures[5].absorbance = -0.0123;  // below the blank
  c.lectures[6].absorbance = 79500;    // past the decimal forms: an exponent
  c.faits.commentaire = QStringLiteral("Réaction n°2 ; « essai »");
  c.faits.nomParam = QStringLiteral("T");
  c.faits.uniteParam = QStringLiteral("°C");
  c.faits.valeurParam = 25;
  c.faits.appareil = {QStringLiteral("ZELOR 1000"), QStringLiteral("12345"), QStringLiteral("2.10")};
  c.faits.date = QDateTime(QDate(2026, 12, 11), QTime(15, 4, 5));
  c.faits.proprietaire = QStringLiteral("labo");
  return c;
}

TEST(FichierCinetique, AllerRetourDesDeuxFormats) {
  const TFichierCinetique c = SerieComplete();
  QTemporaryDir dossier;
  // Each format goes to its own file named with SuffixeFormat and is then opened from disk, so
  // both the writer and the file-level reader are exercised.
  for (const FormatSpectre format : {FormatSpectre::Csv, FormatSpectre::Jcamp}) {
    const QString chemin = dossier.filePath(QStringLiteral("serie") + SuffixeFormat(format));
    SCOPED_TRACE(chemin.toStdString());
    QString erreur;
    ASSERT_TRUE(EnregistreCinetique(chemin, c, format, erreur)) << erreur.toStdString();
    const TLectureCinetiqueFichier l = OuvreCinetique(chemin);
    ASSERT_TRUE(l.cinetique) << l.erreur.toStdString();
    const TFichierCinetique& r = *l.cinetique;
    EXPECT_EQ(r.lambda, 520);
    EXPECT_EQ(r.faits.commentaire, c.faits.commentaire);
    EXPECT_EQ(r.faits.nomParam, c.faits.nomParam);
    EXPECT_EQ(r.faits.uniteParam, c.faits.uniteParam);
    EXPECT_DOUBLE_EQ(r.faits.valeurParam, 25);
    EXPECT_EQ(r.faits.appareil.numero, c.faits.appareil.numero);
    EXPECT_EQ(r.faits.date, c.faits.date);
    EXPECT_EQ(r.faits.proprietaire, c.faits.proprietaire);
    ASSERT_EQ(r.lectures.size(), c.lectures.size());
    // Half a unit of the last significant digit written, at least of the
    // digit after the point of a value below 1.
    auto demiUnite = [&](double a) { return 0.5 * std::pow(10.0, -(c.faits.precision - 1)) * std::max(1.0, std::abs(a)); };
    // As an example, a precision of 4 gives a tolerance of 0.0005 for 0.94 or −0.0123 but 39.75
    // for 79500.
    for (std::size_t i = 0; i < r.lectures.size(); ++i) {
      EXPECT_NEAR(r.lectures[i].t, c.lectures[i].t, kEcartTemps) << i;
      // Presence is asserted before the value, so a missing reading that comes back present, or
      // the reverse, stops the case before the optional is dereferenced.
      ASSERT_EQ(r.lectures[i].absorbance.has_value(), c.lectures[i].absorbance.has_value()) << i;
      if (c.lectures[i].absorbance) {
        EXPECT_NEAR(*r.lectures[i].absorbance, *c.lectures[i].absorbance, demiUnite(*c.lectures[i].absorbance)) << i;
      }
    }
  }
}

TEST(FichierCinetique, JcampEnTeteEtPoints) {
  // Lines end in CR LF. After the final one, split leaves an empty last element, which is why
  // ##END= is checked second to last.
  const QStringList lignes = QString::fromUtf8(ContenuCinetique(SerieComplete(), FormatSpectre::Jcamp)).split("\r\n");
  ASSERT_GT(lignes.size(), 3);
  EXPECT_EQ(lignes[0], QStringLiteral("##TITLE=Réaction n°2 ; « essai »"));
  EXPECT_EQ(lignes[1], QStringLiteral("##JCAMP-DX=5.01"));
  // Eight points give NPOINTS=8. FIRSTX and LASTX carry three decimals, and the missing readings
  // at 0 s and 2.5 s are written as "?".
  for (const char* attendue : {"##XUNITS=SECONDS", "##YUNITS=ABSORBANCE", "##NPOINTS=8", "##FIRSTX=0.000",
                               "##LASTX=61.600", "##$ZELOR WAVELENGTH NM=520", "##XYPOINTS=(XY..XY)", "0.000, ?",
                               "2.500, ?", "##ORIGIN=zelor (Zelor 1000)"}) {
    EXPECT_TRUE(lignes.contains(QString::fromUtf8(attendue))) << attendue;
  }
  EXPECT_TRUE(lignes.filter(QStringLiteral("##FIRSTY")).isEmpty()) << "the first reading is missing";
  // The negative reading keeps its sign and its four significant digits.
  EXPECT_TRUE(lignes.contains(QStringLiteral("4.250, -0.0123")));
  EXPECT_EQ(lignes[lignes.size() - 2], QStringLiteral("##END="));
  // The spectrum reader does not take a time series for a spectrum.
  const TLectureSpectre spectre = LitJcamp(QString::fromUtf8(ContenuCinetique(SerieComplete(), FormatSpectre::Jcamp)));
  EXPECT_FALSE(spectre.spectre);
  EXPECT_TRUE(spectre.erreur.contains(QStringLiteral("SECONDS"))) << spectre.erreur.toStdString();
}

TEST(FichierCinetique, CsvColonnesEtManquantesVides) {
  const QStringList lignes = QString::fromUtf8(ContenuCinetique(SerieComplete(), FormatSpectre::Csv)).split("\r\n");
  ASSERT_FALSE(lignes.isEmpty());
  EXPECT_EQ(lignes[0], QStringLiteral("# Cinétique Zelor"));
  // The column header must be present and must follow at least one comment line, here the title at
  // index 0.
  const qsizetype colonnes = lignes.indexOf(QString::fromLatin1(kEnteteColonnesCinetique));
  ASSERT_GT(colonnes, 0);
  // A missing reading leaves the absorbance field empty after the comma. The next two values
  // follow from the formula in SerieComplete.
  EXPECT_EQ(lignes.mid(colonnes + 1, 3), (QStringList{"0.000,", "0.512,0.9408", "1.007,0.9321"}));
  EXPECT_TRUE(lignes.contains(QStringLiteral("# XUNITS=SECONDS")));
  EXPECT_TRUE(lignes.contains(QStringLiteral("# $ZELOR WAVELENGTH NM=520")));
}

TEST(FichierCinetique, FichiersRefuses) {
  const QByteArray jcamp = ContenuCinetique(SerieComplete(), FormatSpectre::Jcamp);
  struct Cas {
    const char* nom;
    QByteArray contenu;
    const char* message;
  };
  // Each refused JCAMP-DX variant is the valid file changed in one place. The truncated one loses
  // exactly its final "##END=" line and its line end.
  QByteArray enNanometres = jcamp;
  enNanometres.replace("##XUNITS=SECONDS", "##XUNITS=NANOMETERS");
  QByteArray enTransmittance = jcamp;
  enTransmittance.replace("##YUNITS=ABSORBANCE", "##YUNITS=TRANSMITTANCE");
  QByteArray tronque = jcamp;
  tronque.chop(QByteArray("##END=\r\n").size());
  const std::vector<Cas> cas = {
      {"vide", "", "vide"},
      {"binaire", QByteArray("0,1\n\0", 5), "binaire"},
      {"jcampNanometres", enNanometres, "SECONDS attendu"},
      {"jcampTransmittance", enTransmittance, "ABSORBANCE attendu"},
      {"jcampTronque", tronque, "##END= manquant"},
      {"csvNanometres", "# XUNITS=NANOMETERS\n0,0.1\n", "ligne 1 (##XUNITS) : unité « NANOMETERS »"},
      {"csvTempsDecroissant", "temps_s,absorbance\n0,0.1\n2,0.2\n1,0.3\n", "temps 1.000 s avant le précédent"},
      {"csvAbsorbance", "temps_s,absorbance\n0,0.1\n2,abc\n", "ligne 3 : « abc » n'est pas un nombre"},
      {"csvTroisColonnes", "0,0.1,5\n", "ligne 1 : deux colonnes"},
      {"csvLambda", "# $ZELOR WAVELENGTH NM=x\n0,0.1\n", "ligne 1 (##$ZELOR WAVELENGTH NM)"},
      {"csvSansMesure", "temps_s,absorbance\n", "aucune mesure"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // LitCinetique works on the bytes alone, and each expected message is checked as a substring
    // of the error.
    const TLectureCinetiqueFichier l = LitCinetique(c.contenu);
    EXPECT_FALSE(l.cinetique);
    EXPECT_TRUE(l.erreur.contains(QString::fromUtf8(c.message))) << l.erreur.toStdString();
  }
  QString erreur;
  QTemporaryDir dossier;
  // An empty series is refused with "vide", and the Texte format is refused for a series. The
  // folder is empty afterwards, so neither failed attempt left a file.
  EXPECT_FALSE(EnregistreCinetique(dossier.filePath("v.csv"), TFichierCinetique{}, FormatSpectre::Csv, erreur));
  EXPECT_TRUE(erreur.contains(QStringLiteral("vide")));
  EXPECT_FALSE(EnregistreCinetique(dossier.filePath("v.txt"), SerieComplete(), FormatSpectre::Texte, erreur));
  EXPECT_TRUE(QDir(dossier.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
