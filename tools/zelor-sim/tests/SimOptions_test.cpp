/*
 * Checks that LitOptions turns a command line into a TSimOptions, or returns nothing and writes a
 * French message into the QString it is given. One test reads a full set of options, one covers
 * the defaults and the forms --concentration and --reaction accept, and one runs a table of bad
 * lines, each of which must be refused with a message naming the fault.
 */
#include "tools/zelor-sim/SimOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(SimOptions, ReadsTheOptionsThatShapeTheInstrument) {
  QString erreur;
  const auto o =
      LitOptions({"--fast", "--seed", "42", "--cuvette", "sample", "--bad-nm", "480-490", "--truncate",
                  "--lowest-nm", "200", "--highest-nm", "900", "--com", "3", "--chunk", "4",
                  "--babble", "500", "--answer", "?RPTA=RPTL500", "--answer", "?RPTN="},
                 &erreur);
  ASSERT_TRUE(o) << erreur.toStdString();
  EXPECT_TRUE(o->rapide);
  // With --fast set, the effective delay per nanometre reads as zero.
  EXPECT_EQ(o->MsParNmEffectif(), 0);
  EXPECT_EQ(o->graine, 42u);
  EXPECT_EQ(o->cuvette, TCuvette::Echantillon);
  ASSERT_TRUE(o->plageInvalide);
  EXPECT_EQ(o->plageInvalide->debut, 480);
  EXPECT_EQ(o->plageInvalide->fin, 490);
  EXPECT_EQ(o->tronqueTous, 3);
  EXPECT_EQ(o->lambdaMini, 200);
  EXPECT_EQ(o->lambdaMaxi, 900);
  EXPECT_EQ(o->com, 3);
  EXPECT_EQ(o->tranche, 4);
  EXPECT_EQ(o->bavardMs, 500);
  // Each --answer is split at its first '=' into command and forced reply; a reply left empty
  // after the '=' is still stored.
  const QMap<QByteArray, QByteArray> forcees{{"?RPTA", "RPTL500"}, {"?RPTN", ""}};
  EXPECT_EQ(o->reponsesForcees, forcees);
}

TEST(SimOptions, ConcentrationAndReaction) {
  QString erreur;
  const auto parDefaut = LitOptions({}, &erreur);
  ASSERT_TRUE(parDefaut);
  EXPECT_EQ(parDefaut->concentration, 1);
  EXPECT_FALSE(parDefaut->reaction);
  const struct {
    QStringList arguments;
    double concentration, k, fin;
  } cas[] = {
      {{"--concentration", "0"}, 0, 0, 0},
      {{"--concentration", "2.5", "--reaction", "k=0.01,fin=0.3"}, 2.5, 0.01, 0.3},
      {{"--reaction=FIN=2,K=1e-3"}, 1, 0.001, 2},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto o = LitOptions(c.arguments, &erreur);
    ASSERT_TRUE(o) << erreur.toStdString();
    EXPECT_EQ(o->concentration, c.concentration);
    EXPECT_EQ(o->reaction.has_value(), c.k > 0);
    if (o->reaction) {
      EXPECT_EQ(o->reaction->k, c.k);
      EXPECT_EQ(o->reaction->concentrationFinale, c.fin);
    }
  }
}

TEST(SimOptions, BadInputGivesAFrenchMessageNamingTheOption) {
  const struct {
    QStringList arguments;
    const char* dansMessage;
  } cas[] = {
      {{"--garble", "1.5"}, "--garble"},
      {{"--noise", "abc"}, "--noise"},
      {{"--cuvette", "water"}, "blank ou sample"},
      {{"--bad-nm", "490-480"}, "--bad-nm"},
      {{"--lowest-nm", "900", "--highest-nm", "800"}, "--highest-nm"},
      {{"--com", "0"}, "--com"},
      {{"--answer", "RPTL500"}, "--answer"},
      {{"--babble", "0"}, "--babble"},
      {{"--concentration", "-1"}, "--concentration"},
      {{"--concentration", "beaucoup"}, "--concentration"},
      {{"--reaction", "k=0,fin=1"}, "--reaction"},
      {{"--reaction", "k=0.1"}, "--reaction"},
      {{"--reaction", "k=0.1,fin=-2"}, "--reaction"},
      {{"--reaction", "k=0.1,fin=1,k=2"}, "--reaction"},
      {{"--reaction", "vite"}, "--reaction"},
      {{"--frobnicate"}, "Option inconnue"},
      {{"extra"}, "Argument inattendu"},
  };
  // Only part of each message is checked: the option's name, or the phrase for an unknown option
  // or a stray word.
  for (const auto& c : cas) {
    QString erreur;
    EXPECT_FALSE(LitOptions(c.arguments, &erreur)) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(erreur.contains(QString::fromUtf8(c.dansMessage))) << erreur.toStdString();
  }
}

}  // namespace
