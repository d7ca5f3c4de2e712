/*
 * Tests Tracable, which decides whether a series of values can be drawn. It accepts any series
 * holding at least one finite defined value, however extreme or mixed with gaps. Otherwise it
 * returns false with a reason that tells an empty series from one whose values are all missing or
 * infinite.
 */
#include "graph/Tracable.h"
#include "app/Labutil.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

const double Nan = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
const double Max = std::numeric_limits<double>::max();

struct CasTracable {
  const char* nom;
  std::vector<double> valeurs;
  const char* pourquoi;  // nullptr: drawable
};

class TracableTest : public ::testing::TestWithParam<CasTracable> {};

TEST_P(TracableTest, RefuseSeulementSansValeurFinie) {
  const auto& c = GetParam();
  std::string pourquoi;
  // The reason string must come back empty whenever the series is accepted.
  EXPECT_EQ(Tracable(c.valeurs, pourquoi), c.pourquoi == nullptr);
  EXPECT_EQ(pourquoi, c.pourquoi == nullptr ? "" : c.pourquoi);
}

// The subnormal 1e-320 still counts as a finite value.
INSTANTIATE_TEST_SUITE_P(Cas, TracableTest,
                         ::testing::Values(CasTracable{"ordinaire", {0.1, 0.5, 1.2}, nullptr},
                                           CasTracable{"extremes", {-Max, Max, 1e-320}, nullptr},
                                           CasTracable{"unTrou", {ValeurIndefinie, 0.5, Nan, Inf}, nullptr},
                                           CasTracable{"vide", {}, "aucune valeur à tracer"},
                                           CasTracable{
                                               "rienDeFini",
                                               {ValeurIndefinie, Nan, -Inf, Inf},
                                               "aucune valeur à tracer : toutes manquent ou sont infinies"}),
                         [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
