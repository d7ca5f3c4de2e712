// When the readings of a kinetics run are made: one every interval on a
// fixed grid, so that small delays do not add up; a reading started late
// moves the grid (the next one is planned one interval after it) instead of
// squeezing the following readings to catch up.
#pragma once

#include <cstddef>

// A reading that starts at most this long after its planned time is on time:
// the timers' grain, which must not shift the grid.
inline constexpr double kRetardTolereS = 0.020;

// The intervals a user may ask for, in seconds.
inline constexpr double kIntervalleMiniS = 0.5;
inline constexpr double kIntervalleMaxiS = 3600;

// Time the line takes to carry `octets` characters at `baud` (start bit,
// data bits, parity bit when there is one, stop bits), in seconds.
double DureeTransmission(int baud, int bitsDonnees, bool parite, int bitsStop, int octets);

// Time one absorbance reading takes on the line: the request and its echo,
// then the value, its check character and the end of line.
double DureeEchangeLecture(int baud, int bitsDonnees, bool parite, int bitsStop, std::size_t longueurRequete);

class TPlanningLectures {
 public:
  // `dureeEchange`: what one reading takes on the line (request, reply and
  // the instrument's own time), in seconds.
  TPlanningLectures(double intervalle, double dureeEchange);

  // The interval asked is shorter than one exchange: the readings then
  // follow each other as fast as the line allows.
  bool IntervalleTropCourt() const { return intervalle_ < dureeEchange_; }
  double Intervalle() const { return intervalle_; }

  // Planned start of the next reading (s, on the run's clock; the first at 0).
  double Prevue() const { return prevue_; }
  // The reading planned at Prevue() started at `debut`: plans the next one.
  void LectureCommencee(double debut);

 private:
  double intervalle_;
  double dureeEchange_;
  double prevue_ = 0;
};
