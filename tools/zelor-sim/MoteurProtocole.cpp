/*
 * Simulates the instrument's serial protocol byte by byte. Received bytes build a line, and CR
 * sends it to one of three handlers. Read queries are answered with an STX…ETX frame that the
 * fault generator may alter. Acknowledged commands get a single ACK. Commands starting with '!'
 * change the simulated cuvette or sample. A motor move is modelled as linear travel over time, and
 * the ACK for a go-to waits until arrival. Answers and log lines are queued as events that
 * PrendEvenements hands over. ProchaineEcheance gives the next time at which Avance has a deferred
 * ACK or a BUSY chatter frame to emit.
 */
#include "tools/zelor-sim/MoteurProtocole.h"

#include <algorithm>
#include <cmath>

#include "tools/zelor-sim/Echappement.h"
#include "tools/zelor-sim/Trame.h"

namespace {

// A command longer than any the program sends is line noise; it is dropped
// rather than letting the buffer grow without end.
constexpr qsizetype kLongueurMaxiLigne = 255;
// Mechanical stops of the monochromator: a go-to beyond them stops there.
constexpr double kCourseMiniNm = 0;
constexpr double kCourseMaxiNm = 2000;
// Readings outside these limits are reported as tokens, not numbers.
constexpr double kSousGamme = -0.3;
constexpr int kDecimalesAbsorbance = 4;
// Derives the fault generator from the reading one, so turning faults on
// does not change the readings of a seeded run.
constexpr std::uint64_t kDecalageGraineDefauts = 0x9E3779B97F4A7C15ull;

// Without a configured seed, two 32-bit draws from random_device are combined into 64 bits, so
// unseeded runs differ.
std::uint64_t GraineDe(const TSimOptions& options) {
  if (options.graine) return *options.graine;
  std::random_device source;
  return (std::uint64_t{source()} << 32) ^ source();
}

const char* NomCuvette(TCuvette c) {
  return c == TCuvette::Blanc ? "blank" : "sample";
}

}  // namespace

// The seed is computed once and passed on, so the reading and fault generators both derive from
// the same value.
TMoteurProtocole::TMoteurProtocole(const TSimOptions& options)
    : TMoteurProtocole(options, GraineDe(options)) {}

// The normal distribution needs a positive deviation, so 1.0 stands in when noise is off; in that
// case Lecture never draws from it.
TMoteurProtocole::TMoteurProtocole(const TSimOptions& options, std::uint64_t graine)
    : options_(options),
      modele_(options),
      defauts_(options, graine ^ kDecalageGraineDefauts),
      alea_(graine),
      bruit_(0.0, options.bruit > 0 ? options.bruit : 1.0),
      cuvette_(options.cuvette),
      echantillon_(options.concentration, options.reaction, THorloge::now()) {
  // Start and target are equal, so either branch of Position yields lambdaDepart until the first
  // go-to.
  mouvement_.depart = mouvement_.cible = options.lambdaDepart;
}

void TMoteurProtocole::Recoit(QByteArrayView octets, TInstant maintenant) {
  for (const char c : octets) RecoitOctet(c, maintenant);
}

void TMoteurProtocole::RecoitOctet(char octet, TInstant maintenant) {
  // Once disconnected, every later byte is dropped; nothing in this file clears deconnecte_.
  if (deconnecte_) return;
  ++octetsRecus_;
  // unite_ holds the raw bytes of the current unit, terminator included, only for logging; ligne_
  // holds the command text.
  unite_.append(octet);
  if (octet == trame::kReset) {
    // The reset drops the partial command, what is still queued for sending
    // and the pending acknowledgement: after a reset the program expects no
    // answer to anything it sent before. The motor itself finishes its move.
    Journalise("RX", unite_);
    unite_.clear();
    ligne_.clear();
    mouvement_.ackDu = false;
    prochainBavardage_.reset();
    Emet(TEvenementSim::Genre::AnnuleEnvoi);
    return;
  }
  if (octet == trame::kCr) {
    Journalise("RX", unite_);
    unite_.clear();
    FinDeLigne(maintenant);
    return;
  }
  // This check runs before the append, so ligne_ never exceeds 255 bytes. With 255 bytes already
  // held, the next non-terminator byte discards the line and is itself dropped; later bytes start
  // a new line.
  if (ligne_.size() >= kLongueurMaxiLigne) {
    Journalise("RX", unite_);
    Journalise("IGNORE", "line too long");
    unite_.clear();
    ligne_.clear();
    return;
  }
  ligne_.append(octet);
}

void TMoteurProtocole::FinDeLigne(TInstant maintenant) {
  QByteArray commande = ligne_;
  ligne_.clear();
  // A stray LF of a CR LF line end lands in front of the next command.
  qsizetype debut = 0;
  while (debut < commande.size() && static_cast<unsigned char>(commande[debut]) < 32) ++debut;
  commande.remove(0, debut);
  while (commande.endsWith(' ')) commande.chop(1);
  if (commande.isEmpty()) return;
  // Control commands are not counted and do not call Avance, so they can never trigger the
  // disconnect.
  if (commande.startsWith('!')) {
    ExecuteControle(commande, maintenant);
    return;
  }
  ++commandes_;
  Execute(commande, maintenant);
  // Called right away so that a zero-length go-to gets its ACK at once when no chatter is
  // configured.
  Avance(maintenant);
  // A zero or negative limit disables the disconnect. With a limit of 3, the third command is
  // still executed and answered, then the link drops.
  if (options_.deconnecteApres > 0 && commandes_ >= static_cast<std::uint64_t>(options_.deconnecteApres)) {
    deconnecte_ = true;
    Emet(TEvenementSim::Genre::Deconnecte);
  }
}

void TMoteurProtocole::Execute(const QByteArray& commande, TInstant maintenant) {
  // Read queries are tried first. Anything else, including a ?GTO whose number does not parse, is
  // logged as ignored and gets no answer.
  if (ExecuteLecture(commande, maintenant) || ExecuteAcquittee(commande, maintenant)) return;
  Journalise("IGNORE", commande);
}

bool TMoteurProtocole::ExecuteLecture(const QByteArray& commande, TInstant maintenant) {
  QByteArray valeur;
  if (commande == "?RPS")
    valeur = Occupe(maintenant) ? "BUSY" : "ON";
  else if (commande == "?RPTN")
    valeur = options_.numero.toLatin1();
  else if (commande == "?RPTi")
    valeur = options_.nom.toLatin1();
  else if (commande == "?RPTV")
    valeur = options_.version.toLatin1();
  else if (commande == "?RPTl")
    valeur = QByteArray::number(options_.lambdaMini);
  else if (commande == "?RPTu")
    valeur = QByteArray::number(options_.lambdaMaxi);
  else if (commande == "?RPTL")
    valeur = QByteArray::number(std::lround(Position(maintenant)));
  else if (commande == "?RPTA")
    valeur = Lecture(maintenant);
  else
    return false;
  // A forced response, keyed by the full command, replaces the whole body. By default the body is
  // the command without '?' plus the value, e.g. "RPSON" or "RPSBUSY".
  const auto forcee = options_.reponsesForcees.constFind(commande);
  RepondTexte(forcee != options_.reponsesForcees.cend() ? *forcee : commande.mid(1) + valeur);
  return true;
}

bool TMoteurProtocole::ExecuteAcquittee(const QByteArray& commande, TInstant maintenant) {
  if (commande == "?RNGnm" || commande == "?RNGA" || commande == "?RNG%T") {
    RepondAck();
    return true;
  }
  if (commande == "?AZO") {
    // The current absorbance becomes the zero that later readings subtract. Where the model has no
    // reading, the old zero stays, but the ACK is still sent.
    const auto a = modele_.Absorbance(Position(maintenant), cuvette_, echantillon_.Concentration(maintenant));
    if (a) zero_ = *a;
    RepondAck();
    return true;
  }
  if (!commande.startsWith("?GTO")) return false;
  bool ok = false;
  // "?GTO 550" parses the text after the four-letter prefix to 550; non-finite values are
  // rejected.
  const double nm = commande.mid(4).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(nm)) return false;
  AllerA(nm, maintenant);
  return true;
}

void TMoteurProtocole::ExecuteControle(const QByteArray& commande, TInstant maintenant) {
  // Matching ignores case and extra whitespace: "!cuve   sample" becomes "!CUVE SAMPLE". Values
  // reach the parsers uppercased, and mid(1) drops the '!'.
  const QByteArray texte = commande.toUpper().simplified();
  if (ExecuteEchantillon(texte.mid(1), maintenant)) return;
  if (texte == "!CUVE SAMPLE") {
    ChoisitCuvette(TCuvette::Echantillon);
  } else if (texte == "!CUVE BLANK") {
    ChoisitCuvette(TCuvette::Blanc);
  } else if (texte == "!STATS") {
    Emet(TEvenementSim::Genre::Statistiques);
    return;
  } else {
    Journalise("IGNORE", commande);
    return;
  }
  Emet(TEvenementSim::Genre::Journal, QByteArray("CUVETTE ") + NomCuvette(cuvette_));
}

bool TMoteurProtocole::ExecuteEchantillon(const QByteArray& texte, TInstant maintenant) {
  // Splits at the first space into a keyword and a value. A value that does not parse returns
  // false, and the command then ends up logged as ignored by ExecuteControle.
  const qsizetype espace = texte.indexOf(' ');
  if (espace < 0) return false;
  const QByteArray mot = texte.left(espace);
  const QString valeur = QString::fromLatin1(texte.mid(espace + 1));
  if (mot == "CONCENTRATION") {
    const auto c = LitConcentration(valeur);
    if (!c) return false;
    echantillon_.FixeConcentration(*c);
    Emet(TEvenementSim::Genre::Journal, "CONCENTRATION " + QByteArray::number(*c));
    return true;
  }
  if (mot == "REACTION") {
    const auto r = LitReaction(valeur);
    if (!r) return false;
    echantillon_.Demarre(*r, maintenant);
    Emet(TEvenementSim::Genre::Journal,
         "REACTION k=" + QByteArray::number(r->k) + " fin=" + QByteArray::number(r->concentrationFinale));
    return true;
  }
  return false;
}

void TMoteurProtocole::BasculeCuvette() {
  ChoisitCuvette(cuvette_ == TCuvette::Blanc ? TCuvette::Echantillon : TCuvette::Blanc);
  Emet(TEvenementSim::Genre::Journal, QByteArray("CUVETTE ") + NomCuvette(cuvette_));
}

void TMoteurProtocole::AllerA(double nm, TInstant maintenant) {
  // A target beyond the stops is clamped, so ?GTO 2500 moves to 2000.
  const double cible = std::clamp(nm, kCourseMiniNm, kCourseMaxiNm);
  const double depart = Position(maintenant);
  // The move starts from the interpolated position, so a go-to issued mid-move starts where the
  // motor is. Duration is proportional to distance: 500 to 600 nm at 2 ms/nm takes 200 ms.
  const std::chrono::duration<double, std::milli> duree(std::abs(cible - depart) *
                                                        options_.MsParNmEffectif());
  mouvement_ = {depart, cible, maintenant, maintenant + std::chrono::duration_cast<THorloge::duration>(duree),
                true};
  // ?RPS reports BUSY until busyMs after arrival.
  occupeJusqua_ = mouvement_.arrivee + std::chrono::milliseconds(options_.busyMs);
  // With chatter configured, no ACK is sent for this move. Instead, RPSBUSY frames start bavardMs
  // later and repeat every bavardMs until a reset or another go-to changes the schedule.
  if (options_.bavardMs > 0) {
    mouvement_.ackDu = false;
    prochainBavardage_ = maintenant + std::chrono::milliseconds(options_.bavardMs);
  }
}

void TMoteurProtocole::Bavarde(TInstant maintenant) {
  // Catches up on missed frames: a frame due at 100 ms, called at 350 ms with bavardMs 100, emits
  // three frames and sets the next one to 400 ms.
  while (prochainBavardage_ && maintenant >= *prochainBavardage_) {
    RepondTexte("RPSBUSY");
    *prochainBavardage_ += std::chrono::milliseconds(options_.bavardMs);
  }
}

void TMoteurProtocole::Avance(TInstant maintenant) {
  Bavarde(maintenant);
  if (mouvement_.ackDu && maintenant >= mouvement_.arrivee) {
    mouvement_.ackDu = false;
    RepondAck();
  }
}

std::optional<TInstant> TMoteurProtocole::ProchaineEcheance() const {
  // A pending ACK takes precedence; otherwise the next chatter time is returned, or nothing.
  if (mouvement_.ackDu) return mouvement_.arrivee;
  return prochainBavardage_;
}

double TMoteurProtocole::Position(TInstant maintenant) const {
  if (maintenant >= mouvement_.arrivee) return mouvement_.cible;
  // Elapsed fraction of the move, clamped to [0, 1]: halfway through a 500→600 move gives 550.
  const double fait = std::chrono::duration<double>(maintenant - mouvement_.debut) /
                      std::chrono::duration<double>(mouvement_.arrivee - mouvement_.debut);
  return mouvement_.depart + (mouvement_.cible - mouvement_.depart) * std::clamp(fait, 0.0, 1.0);
}

bool TMoteurProtocole::Occupe(TInstant maintenant) const {
  return occupeJusqua_ && maintenant < *occupeJusqua_;
}

QByteArray TMoteurProtocole::Lecture(TInstant maintenant) {
  const auto modele =
      modele_.Absorbance(Position(maintenant), cuvette_, echantillon_.Concentration(maintenant));
  // Range limits apply after the zero is subtracted, and noise is added only afterwards, so noise
  // never turns a reading into UNDER or OVER; 0.5 prints as "0.5000".
  if (!modele) return "***";
  const double a = *modele - zero_;
  if (a < kSousGamme) return "UNDER";
  if (a > options_.surGamme) return "OVER";
  const double bruit = options_.bruit > 0 ? bruit_(alea_) : 0.0;
  return QByteArray::number(a + bruit, 'f', kDecimalesAbsorbance);
}

void TMoteurProtocole::RepondTexte(const QByteArray& corps) {
  // In silent mode commands still take effect; only the answers are suppressed.
  if (options_.silencieux) return;
  QByteArray reponse;
  reponse.append(trame::kStx).append(corps).append(trame::kControle).append(trame::kEtx);
  // Only text frames pass through the fault generator; a lone ACK never does.
  Emet(TEvenementSim::Genre::Reponse, defauts_.Applique(std::move(reponse)));
}

void TMoteurProtocole::RepondAck() {
  if (options_.silencieux) return;
  Emet(TEvenementSim::Genre::Reponse, QByteArray(1, trame::kAck));
}

void TMoteurProtocole::Emet(TEvenementSim::Genre genre, QByteArray octets) {
  evenements_.push_back({genre, std::move(octets)});
}

void TMoteurProtocole::Journalise(const char* quoi, QByteArrayView octets) {
  Emet(TEvenementSim::Genre::Journal, QByteArray(quoi) + ' ' + EchappeOctets(octets));
}

std::vector<TEvenementSim> TMoteurProtocole::PrendEvenements() {
  std::vector<TEvenementSim> pris;
  // The swap hands over the queued events and leaves the queue empty in one step.
  pris.swap(evenements_);
  return pris;
}
