// The command line of zelor-scan: what each command accepts, and the French
// message of every refusal.
#include <gtest/gtest.h>

#include "tools/zelor-scan/LigneCommande.h"

namespace {

// One row of the table that AnalyseLigne is checked against: a whole command line written as one
// string, and the text its refusal must contain.
struct CasLigne {
  const char* ligne;
  const char* erreur;  // part of the message; empty: accepted
};

// Splits at single spaces and drops empty pieces, so "" gives an empty list (the "commande
// manquante" row) and no word can hold a space; "0,5" stays one word.
QStringList Mots(const char* ligne) {
  return QString::fromUtf8(ligne).split(' ', Qt::SkipEmptyParts);
}

// Each row goes through AnalyseLigne on its own, so the rows do not depend on each other and their
// order does not matter.
TEST(LigneCommande, AccepteOuRefuseAvecUnMessage) {
  // Rows put an accepted form beside refusals at each limit: --intervalle 0.49 is refused and 3600
  // accepted; with --duree, 604800 s at 0,5 s makes 1209600 readings, over 100000 and refused,
  // while at 10 s it makes 60480 and passes.
  const CasLigne cas[] = {
      {"identify", ""},
      {"identify --port COM7 --json --quiet --ini /tmp/z.INI", ""},
      {"blanc --from 325 --to 999", ""},
      {"blanc --from=325 --to=999", ""},
      {"spectre --from 400 --to 700 -o a.jdx --comment essai --param C mol/L 0,5", ""},
      {"aller 500", ""},
      {"lire --port com3", ""},
      {"lire --lambda 500", ""},
      {"lire --lambda=420 --n 10 --brut --json --attente 5", ""},
      {"lire --lambda 500 --n 0", "--n attend un nombre de lectures de 1 à 1000"},
      {"lire --lambda 500 --n 1001", "--n attend un nombre de lectures"},
      {"lire --lambda 500 --n trois", "--n attend un nombre de lectures"},
      {"lire --lambda cinq", "--lambda attend une longueur d'onde"},
      {"lire --lambda", "attend 1 valeur(s)"},
      {"lire --n 3", "--n et --brut vont avec --lambda N"},
      {"lire --brut", "--n et --brut vont avec --lambda N"},
      {"spectre -o a.jdx --lambda 500", "ne s'applique pas à « spectre »"},
      {"aller 500 --brut", "ne s'applique pas à « aller »"},
      {"", "commande manquante"},
      {"balaye", "commande inconnue « balaye »"},
      {"spectre --from 400 --to 700", "-o echantillon.jdx"},
      {"spectre -o a.jdx --from 700 --to 400", "bornes inversées"},
      {"spectre -o a.jdx --from quatre", "--from attend une longueur d'onde"},
      {"spectre -o a.jdx --param C mol/L beaucoup", "n'est pas un nombre"},
      {"spectre -o a.jdx --param C mol/L", "attend 3 valeur(s)"},
      {"spectre -o", "attend 1 valeur(s)"},
      {"lire --from 400", "ne s'applique pas à « lire »"},
      {"identify -o a.jdx", "ne s'applique pas"},
      {"aller", "attend une longueur d'onde"},
      {"aller 500 600", "attend une longueur d'onde"},
      {"lire 500", "argument en trop"},
      {"identify --port 7", "--port attend un port COMn"},
      {"identify --port COM0", "--port attend un port COMn"},
      {"identify --verbeux", "option inconnue « --verbeux »"},
      {"identify --json=oui", "ne prend pas de valeur"},
      {"blanc --attente 0", "--attente attend"},
      {"cinetique --lambda 500 --intervalle 2 --duree 60 -o k.csv", ""},
      {"cinetique --lambda 500 --intervalle 0,5 --nombre 20 -o k.jdx --brut --comment essai --param T °C 25", ""},
      {"cinetique --lambda 500 --intervalle=3600 --nombre=1 -o k.csv --json --quiet --attente 5", ""},
      {"cinetique --lambda 500 --intervalle 0.49 --nombre 20 -o k.csv", "--intervalle attend un nombre de secondes de 0,5 à 3600"},
      {"cinetique --lambda 500 --intervalle 3601 --nombre 20 -o k.csv", "--intervalle attend"},
      {"cinetique --lambda 500 --intervalle 0 --nombre 20 -o k.csv", "--intervalle attend"},
      {"cinetique --lambda 500 --intervalle deux --nombre 20 -o k.csv", "pas « deux »"},
      {"cinetique --lambda 500 --intervalle nan --nombre 20 -o k.csv", "--intervalle attend"},
      {"cinetique --lambda 500 --intervalle 2 -o k.csv", "soit --duree S, soit --nombre K"},
      {"cinetique --lambda 500 --intervalle 2 --duree 60 --nombre 20 -o k.csv", "soit --duree S, soit --nombre K"},
      {"cinetique --lambda 500 --intervalle 2 --duree 0 -o k.csv", "--duree attend"},
      {"cinetique --lambda 500 --intervalle 2 --nombre 0 -o k.csv", "--nombre attend un nombre de lectures"},
      {"cinetique --lambda 500 --intervalle 2 --nombre 100001 -o k.csv", "--nombre attend un nombre de lectures de 1 à 100000"},
      {"cinetique --lambda 500 --intervalle 0,5 --duree 604800 -o k.csv", "plus de 100000 lectures"},
      {"cinetique --lambda 500 --intervalle 10 --duree 604800 -o k.csv", ""},
      {"cinetique --lambda 500 --intervalle 2 --nombre 20", "-o cinetique.csv"},
      {"cinetique --intervalle 2 --nombre 20 -o k.csv", "--lambda 500"},
      {"cinetique --lambda 500 --nombre 20 -o k.csv", "--intervalle 2"},
      {"cinetique --lambda 500 --intervalle 2 --nombre 20 -o k.csv --n 3", "ne s'applique pas à « cinetique »"},
      {"cinetique --lambda 500 --intervalle 2 --nombre 20 -o k.csv --from 400", "ne s'applique pas à « cinetique »"},
      {"lire --lambda 500 --intervalle 2", "ne s'applique pas à « lire »"},
  };
  for (const CasLigne& c : cas) {
    const TAnalyseLigne a = AnalyseLigne(Mots(c.ligne));
    // An empty erreur marks a line that must be accepted with no message at all.
    if (*c.erreur == '\0') {
      EXPECT_TRUE(a.erreur.isEmpty()) << c.ligne << " : " << a.erreur.toStdString();
    } else {
      // Only a fragment of the message is matched, so a row names just the part it checks and the
      // rest of the French wording may change.
      EXPECT_TRUE(a.erreur.contains(QString::fromUtf8(c.erreur))) << c.ligne << " : " << a.erreur.toStdString();
    }
  }
}

// Checks that the words land in the right TDemandeScan fields, beyond the line being accepted.
TEST(LigneCommande, ValeursLues) {
  const TAnalyseLigne a = AnalyseLigne(
      Mots("spectre --port COM45 -o b.csv --from 410 --to 690 --comment essai --param Conc mol/L 2,5 --json -q"));
  // ASSERT stops here, since the fields of a refused line would mean nothing.
  ASSERT_TRUE(a.erreur.isEmpty()) << a.erreur.toStdString();
  const TDemandeScan& d = a.demande;
  EXPECT_EQ(d.commande, TCommandeScan::Spectre);
  // "COM45" is kept as its number alone.
  EXPECT_EQ(d.port, 45);
  EXPECT_EQ(d.sortie, "b.csv");
  EXPECT_EQ(d.debut, 410);
  EXPECT_EQ(d.fin, 690);
  EXPECT_EQ(d.commentaire, "essai");
  // ASSERT before the reads through ->, which need the parameter to be there.
  ASSERT_TRUE(d.parametre);
  EXPECT_EQ(d.parametre->nom, "Conc");
  EXPECT_EQ(d.parametre->unite, "mol/L");
  // The parameter's value stays the text as typed, comma included; it is not turned into a number.
  EXPECT_EQ(d.parametre->valeur, "2,5");
  EXPECT_TRUE(d.json);
  // -q is the short form that sets silencieux.
  EXPECT_TRUE(d.silencieux);

  const TAnalyseLigne aller = AnalyseLigne(Mots("aller 512"));
  EXPECT_EQ(aller.demande.commande, TCommandeScan::Aller);
  EXPECT_EQ(aller.demande.lambda, 512);
  const TAnalyseLigne lire = AnalyseLigne(Mots("lire --lambda 420 --n 7 --brut"));
  EXPECT_EQ(lire.demande.commande, TCommandeScan::Lire);
  EXPECT_EQ(lire.demande.lambdaLecture, 420);
  EXPECT_EQ(lire.demande.nbLectures, 7);
  EXPECT_TRUE(lire.demande.brut);
  const TAnalyseLigne lireSimple = AnalyseLigne(Mots("lire"));
  // Without --lambda, lire leaves lambdaLecture empty and --brut stays off.
  EXPECT_FALSE(lireSimple.demande.lambdaLecture);
  EXPECT_FALSE(lireSimple.demande.brut);
  const TAnalyseLigne cinetique = AnalyseLigne(Mots("cinetique --lambda 430 --intervalle 1,5 --duree 90 -o k.jdx"));
  EXPECT_EQ(cinetique.demande.commande, TCommandeScan::Cinetique);
  EXPECT_EQ(cinetique.demande.lambdaLecture, 430);
  // The interval takes a comma as decimal separator: "1,5" reads as 1.5.
  EXPECT_DOUBLE_EQ(cinetique.demande.intervalle, 1.5);
  EXPECT_EQ(cinetique.demande.duree, 90.0);
  // With --duree the number of readings stays empty; only --nombre fills it, as the next check
  // shows.
  EXPECT_FALSE(cinetique.demande.nbLectures);
  EXPECT_EQ(AnalyseLigne(Mots("cinetique --lambda 430 --intervalle 2 --nombre 12 -o k.csv")).demande.nbLectures, 12);
  // Without bounds the configuration's last ones are used later.
  EXPECT_FALSE(AnalyseLigne(Mots("blanc")).demande.debut);
}

TEST(LigneCommande, JsonDemandeMemeSurUneLigneFausse) {
  // A script asking for JSON gets its object even when the line is refused.
  const TAnalyseLigne a = AnalyseLigne(Mots("spectre --json --from x"));
  // --json is read into demande even though a later word refuses the line.
  EXPECT_FALSE(a.erreur.isEmpty());
  EXPECT_TRUE(a.demande.json);
}

}  // namespace
