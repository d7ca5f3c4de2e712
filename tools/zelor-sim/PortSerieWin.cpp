#include "tools/zelor-sim/PortSerieWin.h"

#include <algorithm>

namespace {

// A received byte may slip in between the look at the input queue and the
// start of the wait for the next one; the wait is never longer than this,
// so such a byte is read at the latest this late.
constexpr auto kAttenteMaxi = std::chrono::milliseconds(100);
// How often the input queue is looked at when the driver cannot wait for
// received bytes.
constexpr auto kPasScrutation = std::chrono::milliseconds(5);
// A write the driver has not taken after this long is given up (a cable
// with nobody at the other end and flow control would hold it for ever).
constexpr DWORD kDelaiEcritureMs = 5000;

QString EchecSysteme(const QString& quoi) {
  const DWORD code = ::GetLastError();
  wchar_t* texte = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&texte), 0, nullptr);
  const QString raison = texte ? QString::fromWCharArray(texte).trimmed() : QString::number(code);
  ::LocalFree(texte);
  return QStringLiteral("%1 (%2)").arg(quoi, raison);
}

bool RegleLigne(HANDLE port, int baud) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(port, &dcb)) return false;
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = dcb.fInX = dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  return ::SetCommState(port, &dcb);
}

bool RegleAttentes(HANDLE port) {
  // Reads return at once with what is there; the waits are the loop's.
  COMMTIMEOUTS delais{MAXDWORD, 0, 0, 0, 0};
  return ::SetCommTimeouts(port, &delais) && ::SetCommMask(port, EV_RXCHAR) &&
         ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

}  // namespace

TPortSerieWin::TPortSerieWin()
    : reveil_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      attenteFinie_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      lectureFinie_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      ecritureFinie_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TPortSerieWin::~TPortSerieWin() {
  Ferme();
  for (HANDLE h : {reveil_, attenteFinie_, lectureFinie_, ecritureFinie_})
    if (h) ::CloseHandle(h);
}

bool TPortSerieWin::Ouvre(const QString& nom, int baud, QString* erreur) {
  Ferme();
  if (!reveil_ || !attenteFinie_ || !lectureFinie_ || !ecritureFinie_) {
    *erreur = EchecSysteme(QStringLiteral("Port %1 : événements impossibles à créer").arg(nom));
    return false;
  }
  // The \\.\ form also reaches COM10 and above.
  const std::wstring chemin = (QStringLiteral("\\\\.\\") + nom).toStdWString();
  port_ = ::CreateFileW(chemin.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
  if (port_ == INVALID_HANDLE_VALUE) {
    *erreur = EchecSysteme(QStringLiteral("Ouverture impossible du port %1").arg(nom));
    return false;
  }
  avertissement_.clear();
  // A pseudo-terminal behind Wine keeps 8 bits without parity whatever is
  // asked, and may refuse the request outright: bytes still pass, so the
  // simulator serves on and says so.
  if (!RegleLigne(port_, baud))
    avertissement_ = EchecSysteme(QStringLiteral("Port %1 : réglage de la ligne refusé, le port garde le sien").arg(nom));
  if (!RegleAttentes(port_)) {
    *erreur = EchecSysteme(QStringLiteral("Port %1 : réglage des attentes refusé").arg(nom));
    Ferme();
    return false;
  }
  return true;
}

void TPortSerieWin::Ferme() {
  if (!Ouvert()) return;
  if (attenteEnCours_) {
    ::CancelIoEx(port_, &attente_);
    DWORD n = 0;
    ::GetOverlappedResult(port_, &attente_, &n, TRUE);
    attenteEnCours_ = false;
  }
  ::EscapeCommFunction(port_, CLRDTR);
  ::CloseHandle(port_);
  port_ = INVALID_HANDLE_VALUE;
}

void TPortSerieWin::Reveille() {
  ::SetEvent(reveil_);
}

int TPortSerieWin::EnAttenteDeLecture() {
  DWORD erreurs = 0;
  COMSTAT etat{};
  if (!::ClearCommError(port_, &erreurs, &etat)) return -1;
  return static_cast<int>(etat.cbInQue);
}

int TPortSerieWin::EnAttenteDEnvoi() {
  DWORD erreurs = 0;
  COMSTAT etat{};
  if (!Ouvert() || !::ClearCommError(port_, &erreurs, &etat)) return 0;
  return static_cast<int>(etat.cbOutQue);
}

bool TPortSerieWin::Attend(std::optional<std::chrono::milliseconds> delai) {
  const int enAttente = EnAttenteDeLecture();
  if (enAttente != 0) return enAttente > 0;
  if (!scrute_ && !attenteEnCours_ && LanceAttente()) return true;
  const auto borne = std::clamp(delai.value_or(kAttenteMaxi), std::chrono::milliseconds::zero(),
                                scrute_ ? kPasScrutation : kAttenteMaxi);
  const auto ms = static_cast<DWORD>(borne.count());
  if (scrute_) return ::WaitForSingleObject(reveil_, ms) != WAIT_FAILED;
  const HANDLE evenements[2] = {attenteFinie_, reveil_};
  const DWORD fin = ::WaitForMultipleObjects(2, evenements, FALSE, ms);
  if (fin == WAIT_OBJECT_0) FinAttente();
  return fin != WAIT_FAILED;
}

// Starts waiting for received bytes; true when the wait ended at once.
bool TPortSerieWin::LanceAttente() {
  attente_ = OVERLAPPED{};
  attente_.hEvent = attenteFinie_;
  ::ResetEvent(attenteFinie_);
  evenements_ = 0;
  if (::WaitCommEvent(port_, &evenements_, &attente_)) {
    if (evenements_ == 0) scrute_ = true;
    return true;
  }
  if (::GetLastError() == ERROR_IO_PENDING)
    attenteEnCours_ = true;
  else
    scrute_ = true;
  return false;
}

void TPortSerieWin::FinAttente() {
  DWORD n = 0;
  attenteEnCours_ = false;
  const bool ok = ::GetOverlappedResult(port_, &attente_, &n, FALSE);
  // A driver without the line's counters (Wine on a pseudo-terminal) ends
  // every wait at once, with no event or with an error: from then on the
  // input queue is looked at every few milliseconds instead.
  if (!ok || evenements_ == 0) scrute_ = true;
}

qsizetype TPortSerieWin::Lit(char* tampon, qsizetype taille) {
  // Only what is there: some drivers keep a read of an empty queue pending
  // whatever the timeouts say.
  const int enAttente = EnAttenteDeLecture();
  if (enAttente <= 0) return enAttente;
  taille = std::min<qsizetype>(taille, enAttente);
  OVERLAPPED lecture{};
  lecture.hEvent = lectureFinie_;
  ::ResetEvent(lectureFinie_);
  DWORD lus = 0;
  bool ok = ::ReadFile(port_, tampon, static_cast<DWORD>(taille), &lus, &lecture);
  // The timeouts make a pending read end at once with what is there.
  if (!ok && ::GetLastError() == ERROR_IO_PENDING) ok = ::GetOverlappedResult(port_, &lecture, &lus, TRUE);
  return ok ? static_cast<qsizetype>(lus) : -1;
}

qsizetype TPortSerieWin::Ecrit(QByteArrayView octets) {
  OVERLAPPED ecriture{};
  ecriture.hEvent = ecritureFinie_;
  ::ResetEvent(ecritureFinie_);
  DWORD ecrits = 0;
  if (::WriteFile(port_, octets.data(), static_cast<DWORD>(octets.size()), &ecrits, &ecriture))
    return static_cast<qsizetype>(ecrits);
  if (::GetLastError() != ERROR_IO_PENDING) return -1;
  if (::WaitForSingleObject(ecritureFinie_, kDelaiEcritureMs) != WAIT_OBJECT_0) ::CancelIoEx(port_, &ecriture);
  // A cancelled write still counts what went out before.
  ::GetOverlappedResult(port_, &ecriture, &ecrits, TRUE);
  return static_cast<qsizetype>(ecrits);
}
