/*
 * Derives line times from the serial framing and keeps the next reading's planned time on a grid
 * that moves only when a reading starts late.
 */
#include "measure/PlanningLectures.h"

double DureeTransmission(int baud, int bitsDonnees, bool parite, int bitsStop, int octets) {
  if (baud <= 0) return 0;
  const int bitsParCaractere = 1 + bitsDonnees + (parite ? 1 : 0) + bitsStop;
  return static_cast<double>(bitsParCaractere) * octets / baud;
}

TPlanningLectures::TPlanningLectures(double intervalle, double dureeEchange)
    : intervalle_(intervalle), dureeEchange_(dureeEchange) {}

void TPlanningLectures::LectureCommencee(double debut) {
  // With 1.0 planned and an interval of 1, a start at 1.015 is on time and plans 2.0; a start at
  // 1.05 is late and plans 2.05.
  const bool enRetard = debut > prevue_ + kRetardTolereS;
  prevue_ = (enRetard ? debut : prevue_) + intervalle_;
}

double DureeEchangeLecture(int baud, int bitsDonnees, bool parite, int bitsStop, std::size_t longueurRequete) {
  // What a reading reply adds to the request and its echo.
  constexpr int OctetsValeurReponse = 10;
  const auto octets = static_cast<int>(2 * longueurRequete) + OctetsValeurReponse;
  return DureeTransmission(baud, bitsDonnees, parite, bitsStop, octets);
}
