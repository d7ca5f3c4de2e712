// The instrument's replies as zelor-scan takes them: the answer to the
// command asked, holding nothing but its value.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/zelor-scan/ReponseSpectro.h"

namespace {

// ValeurRepondue drops the command's leading "?" and needs the reply to start with the rest, case
// included; what follows is the value, e.g. "?RPTA" with "RPTA0.1234" gives "0.1234".
TEST(ReponseSpectro, ValeurApresLEchoDeLaCommande) {
  const struct {
    const char* commande;
    const char* reponse;
    // nullopt means the reply does not answer this command; an empty string means the right echo
    // with nothing after it.
    std::optional<std::string> valeur;
  } cas[] = {
      {"?RPTA", "RPTA0.1234", "0.1234"},
      {"?RPTi", "RPTiZELOR 1000", "ZELOR 1000"},
      {"?RPTi", "RPTi", ""},
      {"?RPTA", "RPTL500", std::nullopt},  // another command's reply
      {"?RPTL", "RPTl190", std::nullopt},  // the case counts
      {"?RPTA", "RPT", std::nullopt},      // cut inside the echo
      {"?RPTA", "", std::nullopt},
      {"RPTA", "RPTA1", "1"},  // a command without "?"
  };
  for (const auto& c : cas) {
    EXPECT_EQ(ValeurRepondue(c.commande, c.reponse), c.valeur) << c.commande << " " << c.reponse;
  }
}

// NombreSeul takes the whole text or nothing: spaces around it, a sign and an exponent pass, but a
// comma, a letter anywhere, "inf" or "nan" give nullopt.
TEST(ReponseSpectro, NombreEtRienDAutre) {
  const struct {
    const char* texte;
    std::optional<double> nombre;
  } cas[] = {
      {"0.1234", 0.1234},     {"-0.05", -0.05},      {" 500 ", 500},        {"+1.5", 1.5},
      {"1E2", 100},           {"", std::nullopt},    {"abc", std::nullopt}, {"0.1Z34", std::nullopt},
      {"A0.5", std::nullopt}, {"1,5", std::nullopt}, {"+-1", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(NombreSeul(c.texte), c.nombre) << c.texte;
}

TEST(ReponseSpectro, ReponsesSansLecture) {
  // Only these whole tokens count; "**" falls short of "***" and is no such answer.
  for (const char* jeton : {"UNDER", "OVER", "***", "OVERFLOW"}) EXPECT_TRUE(SansLecture(jeton)) << jeton;
  for (const char* valeur : {"0.5", "", "abc", "**"}) EXPECT_FALSE(SansLecture(valeur)) << valeur;
}

// RefusAbsorbance returns nullopt when the value is taken, else a refusal text compared here in
// full.
TEST(ReponseSpectro, AbsorbanceQueLeSpectroPeutDonner) {
  // The limits of the configuration: -0.3 to 3.
  const struct {
    const char* valeur;
    std::optional<QString> refus;
  } cas[] = {
      {"0.1234", std::nullopt},
      {"3.0004", std::nullopt},  // noise at the limit
      {"-0.3", std::nullopt},
      {"OVER", std::nullopt},
      {"***", std::nullopt},
      {"3.2", "absorbance impossible"},
      {"-0.5", "absorbance impossible"},
      {"500", "absorbance impossible"},
      {"abc", "pas de nombre"},
      {"", "pas de nombre"},
  };
  // 3.0004 passes though above 3, the no-reading tokens pass too, and text that is no number gets
  // its own message rather than the range one.
  for (const auto& c : cas) EXPECT_EQ(RefusAbsorbance(c.valeur, -0.3, 3), c.refus) << c.valeur;
}

}  // namespace
