/*
 * Tests the calibration file, a list of standards at one wavelength plus the fitted line. Exemple
 * builds four standards whose values have no short decimal form. The round trip through
 * EnregistreEtalonnage and OuvreEtalonnage must give back every double bit for bit, and a line
 * equal to AjusteDroite on the originals. EcritEtalonnage's exact output is fixed for a small
 * case. Malformed contents given to LitEtalonnage must fail with their line and reason, as must
 * too many standards or a file over the size limit. A refused save must leave the earlier file
 * whole.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "export/FichierEtalonnage.h"
#include "export/FichiersSpectre.h"

namespace {

TFichierEtalonnage Exemple() {
  TFichierEtalonnage e;
  e.lambda = 520;
  e.unite = QStringLiteral("µmol/L");
  e.modele = TModeleDroite::AvecOrdonnee;
  // Values with no short decimal form: the round trip must keep every bit.
  e.etalons = {{1, 0.1 + 0.2, 0.0013, 3}, {2.5, 0.6117, 0, 1}, {4, 1.0 / 3, 0.002, 5}, {7.25, 1.4021, 0.01, 3}};
  return e;
}

TEST(FichierEtalonnage, AllerRetourExact) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath("etalonnage.csv");
  QString erreur;
  ASSERT_TRUE(EnregistreEtalonnage(chemin, Exemple(), erreur)) << erreur.toStdString();
  const TLectureEtalonnage l = OuvreEtalonnage(chemin);
  ASSERT_TRUE(l.etalonnage) << l.erreur.toStdString();
  const TFichierEtalonnage& e = *l.etalonnage;
  EXPECT_EQ(e.lambda, 520);
  EXPECT_EQ(e.unite, QStringLiteral("µmol/L"));
  EXPECT_EQ(e.modele, TModeleDroite::AvecOrdonnee);
  ASSERT_EQ(e.etalons.size(), Exemple().etalons.size());
  for (std::size_t i = 0; i < e.etalons.size(); ++i) {
    EXPECT_EQ(e.etalons[i].concentration, Exemple().etalons[i].concentration);
    EXPECT_EQ(e.etalons[i].absorbance, Exemple().etalons[i].absorbance);
    EXPECT_EQ(e.etalons[i].ecartType, Exemple().etalons[i].ecartType);
    EXPECT_EQ(e.etalons[i].lectures, Exemple().etalons[i].lectures);
  }
  // The line read back is compared exactly with the fit of the original standards. This holds only
  // if the standards came back bit for bit and the file's line agrees with them.
  const TDroiteEtalonnage d = AjusteDroite(Exemple().etalons, TModeleDroite::AvecOrdonnee);
  ASSERT_TRUE(l.droite.ok);
  EXPECT_EQ(l.droite.pente, d.pente);
  EXPECT_EQ(l.droite.ordonnee, d.ordonnee);
}

TEST(FichierEtalonnage, TexteEcrit) {
  TFichierEtalonnage e;
  e.lambda = 600;
  e.unite = QStringLiteral("mg/L\nx");  // a line end typed in the unit stays on its line
  // No model is set here, and the writer emits DROITE=ORIGINE. Through (1, 0.2) and (2, 0.4) the
  // slope is 0.2, the intercept 0 and R² 1, each written in its shortest form.
  e.etalons = {{1, 0.2, 0, 3}, {2, 0.4, 0.001, 3}};
  const QString texte = QString::fromUtf8(EcritEtalonnage(e));
  EXPECT_EQ(texte, QStringLiteral("# Étalonnage Zelor\r\n"
                                  "# LAMBDA_NM=600\r\n"
                                  "# UNITE_CONCENTRATION=mg/L x\r\n"
                                  "# DROITE=ORIGINE\r\n"
                                  "# PENTE=0.2\r\n"
                                  "# ORDONNEE=0\r\n"
                                  "# R2=1\r\n"
                                  "concentration,absorbance,ecart_type,lectures\r\n"
                                  "1,0.2,0,3\r\n"
                                  "2,0.4,0.001,3\r\n"));
}

TEST(FichierEtalonnage, FichiersRefusesAvecLigneEtRaison) {
  const QByteArray debut = "# Étalonnage Zelor\n# LAMBDA_NM=520\n# DROITE=ORIGINE\n";
  const QByteArray colonnes = "concentration,absorbance,ecart_type,lectures\n";
  struct Cas {
    const char* nom;
    QByteArray contenu;
    const char* message;
  };
  const std::vector<Cas> cas = {
      {"vide", "  \n", "vide"},
      {"binaire", debut + QByteArray("\0\1", 2), "binaire"},
      {"spectre", "# Spectre Zelor\nlongueur_onde_nm,absorbance\n500,0.1\n", "ligne 1"},
      {"lambda", "# Étalonnage Zelor\n# LAMBDA_NM=abc\n", "ligne 2 (LAMBDA_NM)"},
      {"lambdaAbsente", "# Étalonnage Zelor\n# DROITE=ORIGINE\n" + colonnes + "1,0.1\n2,0.2\n", "LAMBDA_NM"},
      {"modele", "# Étalonnage Zelor\n# LAMBDA_NM=520\n# DROITE=COURBE\n", "ligne 3 (DROITE)"},
      {"modeleAbsent", "# Étalonnage Zelor\n# LAMBDA_NM=520\n" + colonnes + "1,0.1\n2,0.2\n", "DROITE"},
      {"enTete", debut + "c,a\n1,0.1\n", "ligne 4"},
      {"absorbance", debut + colonnes + "1,0.1\n2,abc\n", "ligne 6 : absorbance"},
      {"negative", debut + colonnes + "-1,0.1\n", "ligne 5 : concentration négative"},
      {"champs", debut + colonnes + "1\n", "ligne 5 : 2 à 4 champs"},
      {"lectures", debut + colonnes + "1,0.1,0,0\n", "ligne 5 : nombre de lectures"},
      {"ecartType", debut + colonnes + "1,0.1,-1,3\n", "ligne 5 : écart type"},
      {"aucunEtalon", debut + colonnes, "aucun étalon"},
      {"uneConcentration", debut + colonnes + "1,0.1\n1,0.12\n", "deux concentrations"},
      {"penteModifiee", "# Étalonnage Zelor\n# LAMBDA_NM=520\n# DROITE=ORIGINE\n# PENTE=0.3\n" + colonnes +
                            "1,0.1\n2,0.2\n", "ligne 4 (PENTE)"},
      {"ligneLongue", debut + colonnes + "1," + QByteArray(5000, '1') + "\n", "ligne 5 : ligne de plus"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TLectureEtalonnage l = LitEtalonnage(c.contenu);
    EXPECT_FALSE(l.etalonnage);
    EXPECT_TRUE(l.erreur.contains(QString::fromUtf8(c.message))) << l.erreur.toStdString();
  }
}

TEST(FichierEtalonnage, TropDEtalonsEtTropGros) {
  QByteArray trop = "# Étalonnage Zelor\n# LAMBDA_NM=520\n# DROITE=ORIGINE\nconcentration,absorbance,ecart_type,lectures\n";
  // Rows 0 to kEtalonsMax give kEtalonsMax + 1 standards with distinct concentrations, one more
  // than allowed.
  for (int i = 0; i <= kEtalonsMax; ++i) trop += QByteArray::number(i) + ",0.1\n";
  const TLectureEtalonnage l = LitEtalonnage(trop);
  EXPECT_FALSE(l.etalonnage);
  EXPECT_TRUE(l.erreur.contains(QStringLiteral("plus de %1 étalons").arg(kEtalonsMax))) << l.erreur.toStdString();

  QTemporaryDir dossier;
  const QString chemin = dossier.filePath("gros.csv");
  QFile f(chemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file is only grown to one byte over kTailleMaxFichierSpectre; nothing is written into it.
  ASSERT_TRUE(f.resize(kTailleMaxFichierSpectre + 1));
  f.close();
  EXPECT_TRUE(OuvreEtalonnage(chemin).erreur.contains(QStringLiteral("trop gros")));
}

TEST(FichierEtalonnage, DroiteRefuseeRienEcrit) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath("e.csv");
  QString erreur;
  ASSERT_TRUE(EnregistreEtalonnage(chemin, Exemple(), erreur));
  TFichierEtalonnage seul = Exemple();
  seul.etalons.resize(1);
  // A single standard cannot define a line, so the save fails with that reason. The earlier file
  // must still open with its four standards, and no other file may be left in the folder.
  EXPECT_FALSE(EnregistreEtalonnage(chemin, seul, erreur));
  EXPECT_TRUE(erreur.contains(QStringLiteral("deux concentrations"))) << erreur.toStdString();
  const TLectureEtalonnage l = OuvreEtalonnage(chemin);
  ASSERT_TRUE(l.etalonnage);
  EXPECT_EQ(l.etalonnage->etalons.size(), Exemple().etalons.size());
  EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{"e.csv"});
}

}  // namespace
