/*
 * Keeps the kinetics readings that have a finite absorbance inside a time window and turns them
 * into either a least-squares line or a first-order exponential fitted by Levenberg–Marquardt.
 * PointsValides feeds both paths. The fit starts from KDepart's guess, steps with
 * ModelePremierOrdre's residuals and analytic Jacobian, and takes the standard error of k from JᵀJ
 * at the solution. Each refusal returns ok false, a French message and the count of usable points.
 */
#include "measure/AjustementCinetique.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace {

// The search gives up past this many evaluations of the model.
constexpr int kEvaluationsMax = 2000;
constexpr int kNbParametres = 3;

struct Points {
  Eigen::VectorXd t;
  Eigen::VectorXd a;
};

// Readings keep their given order and both bounds are inclusive; infinite bounds accept every
// time. A missing, NaN or infinite absorbance drops the reading.
Points PointsValides(const std::vector<TLectureCinetique>& lectures, double t1, double t2) {
  std::vector<std::pair<double, double>> p;
  for (const TLectureCinetique& l : lectures) {
    if (l.absorbance && std::isfinite(*l.absorbance) && l.t >= t1 && l.t <= t2) p.emplace_back(l.t, *l.absorbance);
  }
  Points r{Eigen::VectorXd(static_cast<Eigen::Index>(p.size())), Eigen::VectorXd(static_cast<Eigen::Index>(p.size()))};
  for (std::size_t i = 0; i < p.size(); ++i) {
    r.t(static_cast<Eigen::Index>(i)) = p[i].first;
    r.a(static_cast<Eigen::Index>(i)) = p[i].second;
  }
  return r;
}

// Residuals and Jacobian of the model; x = (A0, A∞, k).
struct ModelePremierOrdre : Eigen::DenseFunctor<double> {
  explicit ModelePremierOrdre(const Points& p) : Eigen::DenseFunctor<double>(kNbParametres, static_cast<int>(p.t.size())), p_(p) {}

  // The residual is model minus measured, and Levenberg–Marquardt minimises the sum of their
  // squares. Example: x = (1, 0, 0.1) at t = 10 gives e^−1 ≈ 0.368 as the model value.
  int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& r) const {
    const Eigen::ArrayXd e = (-x(2) * p_.t.array()).exp();
    r = (x(1) + (x(0) - x(1)) * e - p_.a.array()).matrix();
    return 0;
  }

  // The three columns are the partial derivatives of the model by A0, A∞ and k. They must match
  // operator(), or the search steps the wrong way.
  int df(const Eigen::VectorXd& x, Eigen::MatrixXd& j) const {
    const Eigen::ArrayXd e = (-x(2) * p_.t.array()).exp();
    j.col(0) = e.matrix();
    j.col(1) = (1 - e).matrix();
    j.col(2) = (-(x(0) - x(1)) * p_.t.array() * e).matrix();
    return 0;
  }

  // This is held by reference, so the Points must outlive the functor; AjustePremierOrdre keeps
  // them for its whole call.
  const Points& p_;
};

// k from the first time the readings are nearer A∞ than A0; when none is,
// the run covers a small part of the reaction: a third of its span.
double KDepart(const Points& p, double a0, double aInfini) {
  // The first and last readings are taken as the ends of the run, so this relies on time order. It
  // needs at least one point, which the caller's minimum of four ensures.
  const double duree = p.t(p.t.size() - 1) - p.t(0);
  const double milieu = (a0 + aInfini) / 2;
  for (Eigen::Index i = 1; i < p.t.size(); ++i) {
    const double ecoule = p.t(i) - p.t(0);
    // This guesses a half-life. Example: a0 = 1 and A∞ = 0 give milieu 0.5; the first reading at
    // or below 0.5 after 20 s gives k = ln2/20 ≈ 0.035.
    if (ecoule > 0 && std::abs(p.a(i) - aInfini) <= std::abs(milieu - aInfini)) return std::numbers::ln2 / ecoule;
  }
  // A zero span falls back to k = 1.
  return duree > 0 ? 1 / (3 * duree) : 1;
}

bool Converge(Eigen::LevenbergMarquardtSpace::Status s) {
  using namespace Eigen::LevenbergMarquardtSpace;
  // The "tolerance too small" ends mean no step improves the sum any more:
  // the minimum is reached as closely as doubles allow.
  switch (s) {
    case RelativeReductionTooSmall:
    case RelativeErrorTooSmall:
    case RelativeErrorAndReductionTooSmall:
    case CosinusTooSmall:
    case FtolTooSmall:
    case XtolTooSmall:
    case GtolTooSmall:
      return true;
    // Other ends, such as running out of evaluations, count as no convergence.
    default:
      return false;
  }
}

TAjustementPremierOrdre Refus(std::string pourquoi, int points) {
  TAjustementPremierOrdre r;
  r.erreur = std::move(pourquoi);
  r.points = points;
  return r;
}

}  // namespace

TPenteInitiale PenteInitiale(const std::vector<TLectureCinetique>& lectures, double t1, double t2) {
  if (t1 > t2) std::swap(t1, t2);
  const Points p = PointsValides(lectures, t1, t2);
  TPenteInitiale r;
  r.points = static_cast<int>(p.t.size());
  const double tMoyen = r.points > 0 ? p.t.mean() : 0;
  const double sxx = (p.t.array() - tMoyen).square().sum();
  // sxx is 0 when every kept time is equal.
  if (r.points < 2 || sxx <= 0) {
    r.erreur = "Il faut au moins deux mesures à des instants différents dans l'intervalle de temps choisi.";
    return r;
  }
  const double aMoyen = p.a.mean();
  r.pente = ((p.t.array() - tMoyen) * (p.a.array() - aMoyen)).sum() / sxx;
  r.ordonnee = aMoyen - r.pente * tMoyen;
  if (r.points > 2) {
    const double rss = (p.a.array() - r.ordonnee - r.pente * p.t.array()).square().sum();
    // With exactly two points there are no degrees of freedom left, so ecartType stays 0.
    r.ecartType = std::sqrt(rss / (r.points - 2) / sxx);
  }
  r.ok = true;
  return r;
}

TAjustementPremierOrdre AjustePremierOrdre(const std::vector<TLectureCinetique>& lectures) {
  constexpr double kInfini = std::numeric_limits<double>::infinity();
  const Points p = PointsValides(lectures, -kInfini, kInfini);
  const int n = static_cast<int>(p.t.size());
  if (n < kPointsMiniAjustement) {
    return Refus("Trop peu de mesures pour l'ajustement : il en faut au moins " + std::to_string(kPointsMiniAjustement) +
                     " valides, il y en a " + std::to_string(n) + ".",
                 n);
  }
  // Constant readings leave k undetermined, so they are refused before the search.
  if (p.a.maxCoeff() == p.a.minCoeff()) {
    return Refus("Les mesures ne changent pas : aucune évolution à ajuster.", n);
  }
  const double a0 = p.a(0);
  const double aInfini = p.a(n - 1);
  Eigen::VectorXd x(kNbParametres);
  x << a0, aInfini, KDepart(p, a0, aInfini);

  ModelePremierOrdre modele(p);
  Eigen::LevenbergMarquardt<ModelePremierOrdre> lm(modele);
  lm.setMaxfev(kEvaluationsMax);
  const auto statut = lm.minimize(x);
  // A non-finite parameter is refused even when the status reports convergence.
  if (!Converge(statut) || !x.allFinite()) {
    return Refus("L'ajustement au premier ordre ne converge pas.", n);
  }
  if (x(2) <= 0) {
    return Refus("Les mesures ne suivent pas une évolution du premier ordre (k ≤ 0).", n);
  }

  Eigen::VectorXd residus(n);
  Eigen::MatrixXd j(n, kNbParametres);
  modele(x, residus);
  modele.df(x, j);
  const Eigen::MatrixXd jtj = j.transpose() * j;
  Eigen::FullPivLU<Eigen::MatrixXd> lu(jtj);
  // JᵀJ is singular when, for example, A0 equals A∞, because that makes the k column zero.
  if (lu.rank() < kNbParametres) {
    return Refus("Les mesures ne suivent pas une évolution du premier ordre : A0, A∞ et k ne peuvent être déterminés.", n);
  }
  const double rss = residus.squaredNorm();
  // n is at least 4 here, so n − 3 is at least 1.
  const double s2 = rss / (n - kNbParametres);
  const Eigen::MatrixXd covariance = s2 * lu.inverse();

  TAjustementPremierOrdre r;
  r.ok = true;
  r.points = n;
  r.iterations = static_cast<int>(lm.iterations());
  r.a0 = x(0);
  r.aInfini = x(1);
  r.k = x(2);
  // Rounding can make the diagonal slightly negative; clamping it keeps sqrt defined.
  r.ecartTypeK = std::sqrt(std::max(0.0, covariance(2, 2)));
  r.demiVie = std::numbers::ln2 / r.k;
  r.rmsResidus = std::sqrt(rss / n);
  return r;
}
