// What is in the sample cuvette: a concentration of the absorbing substance
// (1 = the model's sample, 0 = the solvent alone) that may be changing by a
// first-order reaction. From its start t0 the concentration goes from c0 to
// its end c∞ as c(t) = c∞ + (c0 − c∞)·e^(−k(t−t0)); since the absorbance is
// linear in the concentration, A(t) = A∞ + (A0 − A∞)·e^(−k(t−t0)) at every
// wavelength, A0 and A∞ being the sample's absorbances at c0 and c∞.
#pragma once

#include <optional>

#include "tools/zelor-sim/Horloge.h"
#include "tools/zelor-sim/SimOptions.h"

class TEchantillon {
 public:
  // A reaction given here starts at `debut`.
  TEchantillon(double concentration, const std::optional<TReaction>& reaction, TInstant debut);

  // A new sample: any reaction in progress ends.
  void FixeConcentration(double concentration);
  // Starts a reaction at `t` from the concentration reached by then.
  void Demarre(const TReaction& reaction, TInstant t);
  double Concentration(TInstant t) const;

 private:
  double concentration_;  // c0: before the reaction, or from its start
  std::optional<TReaction> reaction_;
  TInstant debut_;
};
