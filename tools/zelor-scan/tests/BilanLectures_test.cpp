// The mean and spread of readings, the missing ones left out.
#include "tools/zelor-scan/BilanLectures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BilanLectures, MoyenneEcartTypeEtManquantes) {
  const std::optional<double> manque;
  const struct {
    const char* nom;
    std::vector<std::optional<double>> lectures;
    int manquantes;
    std::optional<double> moyenne;
    std::optional<double> ecartType;
  } cas[] = {
      {"toutes", {0.5, 0.7, 0.6}, 0, 0.6, 0.1},
      {"une_manquante_n_est_pas_un_zero", {0.5, manque, 0.7}, 1, 0.6, std::sqrt(0.02)},
      {"une_seule", {manque, 0.42, manque}, 2, 0.42, std::nullopt},
      {"aucune", {manque, manque}, 2, std::nullopt, std::nullopt},
      {"rien_demande", {}, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const TBilanLectures b = BilanLectures(c.lectures);
    // nombre counts every reading asked for, the missing ones included.
    EXPECT_EQ(b.nombre, static_cast<int>(c.lectures.size()));
    EXPECT_EQ(b.manquantes, c.manquantes);
    // ASSERT ends this case before an absent value would be dereferenced.
    ASSERT_EQ(b.moyenne.has_value(), c.moyenne.has_value());
    if (c.moyenne) EXPECT_NEAR(*b.moyenne, *c.moyenne, 1e-12);
    ASSERT_EQ(b.ecartType.has_value(), c.ecartType.has_value());
    if (c.ecartType) EXPECT_NEAR(*b.ecartType, *c.ecartType, 1e-12);
  }
}

}  // namespace
