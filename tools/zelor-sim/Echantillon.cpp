/*
 * Keeps the sample's concentration as a start value plus an optional first-order reaction.
 * Concentration evaluates the decay from the stored start time. Demarre folds the value reached so
 * far into the new start, so a new reaction begins without a jump.
 */
#include "tools/zelor-sim/Echantillon.h"

#include <cmath>

TEchantillon::TEchantillon(double concentration, const std::optional<TReaction>& reaction, TInstant debut)
    : concentration_(concentration), reaction_(reaction), debut_(debut) {}

void TEchantillon::FixeConcentration(double concentration) {
  concentration_ = concentration;
  reaction_.reset();
}

void TEchantillon::Demarre(const TReaction& reaction, TInstant t) {
  concentration_ = Concentration(t);
  reaction_ = reaction;
  debut_ = t;
}

double TEchantillon::Concentration(TInstant t) const {
  if (!reaction_ || t <= debut_) return concentration_;
  const double secondes = std::chrono::duration<double>(t - debut_).count();
  const double fin = reaction_->concentrationFinale;
  return fin + (concentration_ - fin) * std::exp(-reaction_->k * secondes);
}
