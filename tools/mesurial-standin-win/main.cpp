// A stand-in for Mesurial on Windows, in plain Win32, so that an export of
// zelor.exe can be seen to arrive and so that tests can address zelor's own
// DDE server from another process.
//
//   mesurial-standin-win [--dossier D] [--inactivite S] [--rappel SERVICE COMMANDE]
//     Serves service "Mesurial", topic "ServeurDDE", item "ServeurItem" (advise
//     and request accepted) and holds the semaphore "Mesurial" while it runs.
//     Writes into D (default: the current folder):
//       pret           created once the service is offered; holds the process id
//       commandes.txt  one line per execute received: its bytes (final NULs
//                      left out), then LF
//       export-N.txt   the clipboard's CF_TEXT bytes, up to their NUL, read when
//                      the N-th execute (N from 1) arrived; written before the
//                      line of commandes.txt
//       rappel.txt     with --rappel: one answer line per request (see below)
//     "CLIP|LOAD" and "CLIP|ADD" (any case) are acknowledged (DDE_FACK), any
//     other execute is recorded all the same and answered DDE_FNOTPROCESSED.
//     Ends after S seconds without any DDE transaction (default 60), or as soon
//     as the file D\quitte exists.
//     --rappel: connects to SERVICE, topic "ServeurDDE", as it starts (that
//     server must be up by then); then each request for "ServeurItem" first
//     sends COMMANDE on that conversation, waits for its answer, writes it to
//     rappel.txt, and only then answers the request. So a command reaches
//     the requesting program while it waits for the request's answer.
//
//   mesurial-standin-win --envoie SERVICE COMMANDE [--sujet T] [--delai MS]
//     Connects to SERVICE, topic T (default "ServeurDDE"), sends COMMANDE as
//     one synchronous execute (its bytes and a NUL, CF_TEXT) and prints the
//     answer on one line:
//       FACK (exit 0), NACK (exit 1), TIMEOUT or ERREUR 0x.... (exit 2),
//       NON CONNECTE (exit 3).
//     COMMANDE "@F" sends the bytes of file F instead (for CR LF, or texts
//     longer than a command line). MS defaults to 10000.
//   Bad arguments: usage on stderr, exit 64.
#include <windows.h>
// After windows.h, which it needs.
#include <ddeml.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char kService[] = "Mesurial";
constexpr char kTopic[] = "ServeurDDE";
constexpr char kItem[] = "ServeurItem";
constexpr char kSemaphore[] = "Mesurial";
constexpr char kValeurItem[] = "Mesurial";
constexpr int kInactiviteDefautS = 60;
constexpr DWORD kDelaiEnvoiDefautMs = 10000;
constexpr DWORD kDelaiRappelMs = 10000;
constexpr UINT kPeriodeSurveillanceMs = 200;
// Another program may hold the clipboard for a moment.
constexpr int kEssaisPressePapiers = 40;
constexpr DWORD kPauseEssaiMs = 25;

constexpr int kSortieFack = 0;
constexpr int kSortieNack = 1;
constexpr int kSortieErreur = 2;
constexpr int kSortieNonConnecte = 3;
constexpr int kSortieUsage = 64;

struct Serveur {
  DWORD instance = 0;
  HSZ service = nullptr;
  HSZ topic = nullptr;
  HSZ item = nullptr;
  std::string dossier = ".";
  DWORD derniereActivite = 0;
  int executes = 0;
  // --rappel
  DWORD instanceRappel = 0;
  HCONV conversationRappel = nullptr;
  std::string serviceRappel;
  std::string commandeRappel;
};

Serveur serveur;

std::string Chemin(const std::string& nom) {
  return serveur.dossier + "\\" + nom;
}

void Ecrit(const std::string& fichier, const std::string& octets, bool ajoute) {
  std::ofstream f(fichier, std::ios::binary | (ajoute ? std::ios::app : std::ios::trunc));
  f << octets;
}

bool MemeNom(HSZ a, HSZ b) {
  return a != nullptr && b != nullptr && DdeCmpStringHandles(a, b) == 0;
}

std::string Octets(HDDEDATA donnees) {
  const DWORD taille = DdeGetData(donnees, nullptr, 0, 0);
  std::string octets(taille, '\0');
  if (taille > 0) DdeGetData(donnees, reinterpret_cast<LPBYTE>(octets.data()), taille, 0);
  return octets;
}

std::string SansNulFinal(std::string texte) {
  while (!texte.empty() && texte.back() == '\0') texte.pop_back();
  return texte;
}

std::string TextePressePapiers() {
  for (int essai = 0; essai < kEssaisPressePapiers; ++essai) {
    if (OpenClipboard(nullptr)) {
      std::string texte;
      if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
          texte.assign(p, strnlen(p, GlobalSize(h)));
          GlobalUnlock(h);
        }
      }
      CloseClipboard();
      return texte;
    }
    Sleep(kPauseEssaiMs);
  }
  return {};
}

bool EgalSansCasse(std::string a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Answer of one synchronous execute, as printed by --envoie and --rappel.
struct Reponse {
  std::string texte;
  int sortie;
};

HCONV Connecte(DWORD instance, const std::string& service, const std::string& sujet) {
  HSZ hService = DdeCreateStringHandleA(instance, service.c_str(), CP_WINANSI);
  HSZ hSujet = DdeCreateStringHandleA(instance, sujet.c_str(), CP_WINANSI);
  CONVCONTEXT contexte{};
  contexte.cb = sizeof contexte;
  contexte.iCodePage = CP_WINANSI;
  HCONV conversation = DdeConnect(instance, hService, hSujet, &contexte);
  if (hService) DdeFreeStringHandle(instance, hService);
  if (hSujet) DdeFreeStringHandle(instance, hSujet);
  return conversation;
}

Reponse Execute(DWORD instance, HCONV conversation, std::string commande, DWORD delaiMs) {
  if (conversation == nullptr) return {"NON CONNECTE", kSortieNonConnecte};
  commande.push_back('\0');
  DWORD resultat = 0;
  const HDDEDATA ok =
      DdeClientTransaction(reinterpret_cast<LPBYTE>(commande.data()), static_cast<DWORD>(commande.size()),
                           conversation, nullptr, CF_TEXT, XTYP_EXECUTE, delaiMs, &resultat);
  const UINT erreur = ok ? DMLERR_NO_ERROR : DdeGetLastError(instance);
  if (ok) return {"FACK", kSortieFack};
  if (erreur == DMLERR_NOTPROCESSED) return {"NACK", kSortieNack};
  if (erreur == DMLERR_EXECACKTIMEOUT) return {"TIMEOUT", kSortieErreur};
  char texte[32];
  std::snprintf(texte, sizeof texte, "ERREUR 0x%04X", erreur);
  return {texte, kSortieErreur};
}

HDDEDATA Execute(HDDEDATA donnees) {
  const std::string commande = SansNulFinal(Octets(donnees));
  ++serveur.executes;
  Ecrit(Chemin("export-" + std::to_string(serveur.executes) + ".txt"), TextePressePapiers(), false);
  Ecrit(Chemin("commandes.txt"), commande + '\n', true);
  const bool connue = EgalSansCasse(commande, "CLIP|LOAD") || EgalSansCasse(commande, "CLIP|ADD");
  return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(connue ? DDE_FACK : DDE_FNOTPROCESSED));
}

HDDEDATA ValeurItem(UINT format, HSZ item) {
  if (!MemeNom(item, serveur.item) || format != CF_TEXT) return nullptr;
  if (serveur.instanceRappel != 0) {
    const Reponse r =
        Execute(serveur.instanceRappel, serveur.conversationRappel, serveur.commandeRappel, kDelaiRappelMs);
    Ecrit(Chemin("rappel.txt"), r.texte + '\n', true);
  }
  return DdeCreateDataHandle(serveur.instance, reinterpret_cast<LPBYTE>(const_cast<char*>(kValeurItem)),
                             sizeof kValeurItem, 0, item, CF_TEXT, 0);
}

HDDEDATA CALLBACK Rappel(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA donnees, ULONG_PTR,
                         ULONG_PTR) {
  serveur.derniereActivite = GetTickCount();
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(MemeNom(hsz1, serveur.topic)));
    case XTYP_WILDCONNECT: {
      const bool sujet = hsz1 == nullptr || MemeNom(hsz1, serveur.topic);
      const bool service = hsz2 == nullptr || MemeNom(hsz2, serveur.service);
      if (!sujet || !service) return nullptr;
      HSZPAIR paires[2] = {{serveur.service, serveur.topic}, {nullptr, nullptr}};
      return DdeCreateDataHandle(serveur.instance, reinterpret_cast<LPBYTE>(paires), sizeof paires, 0,
                                 nullptr, format, 0);
    }
    case XTYP_ADVSTART:
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(MemeNom(hsz2, serveur.item)));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
      return ValeurItem(format, hsz2);
    case XTYP_EXECUTE:
      return Execute(donnees);
    case XTYP_POKE:
      return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FNOTPROCESSED));
    default:
      return nullptr;
  }
}

HDDEDATA CALLBACK RappelClient(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

bool FichierExiste(const std::string& chemin) {
  return GetFileAttributesA(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Usage() {
  std::fputs(
      "usage : mesurial-standin-win [--dossier D] [--inactivite S] [--rappel SERVICE COMMANDE]\n"
      "        mesurial-standin-win --envoie SERVICE COMMANDE|@FICHIER [--sujet T] [--delai MS]\n",
      stderr);
  return kSortieUsage;
}

std::optional<std::string> LitFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int ModeEnvoi(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string service = argv[2];
  std::string commande = argv[3];
  std::string sujet = kTopic;
  DWORD delai = kDelaiEnvoiDefautMs;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--sujet") {
      sujet = argv[i + 1];
    } else if (option == "--delai") {
      delai = std::strtoul(argv[i + 1], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (!commande.empty() && commande[0] == '@') {
    const auto contenu = LitFichier(commande.substr(1));
    if (!contenu) return Usage();
    commande = *contenu;
  }
  DWORD instance = 0;
  if (DdeInitializeA(&instance, RappelClient, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    std::puts("ERREUR DdeInitialize");
    return kSortieErreur;
  }
  HCONV conversation = Connecte(instance, service, sujet);
  const Reponse r = Execute(instance, conversation, commande, delai);
  if (conversation != nullptr) DdeDisconnect(conversation);
  std::puts(r.texte.c_str());
  std::fflush(stdout);
  DdeUninitialize(instance);
  return r.sortie;
}

int ModeServeur(int argc, char** argv) {
  int inactiviteS = kInactiviteDefautS;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--dossier" && i + 1 < argc) {
      serveur.dossier = argv[++i];
    } else if (option == "--inactivite" && i + 1 < argc) {
      inactiviteS = std::atoi(argv[++i]);
    } else if (option == "--rappel" && i + 2 < argc) {
      serveur.serviceRappel = argv[++i];
      serveur.commandeRappel = argv[++i];
    } else {
      return Usage();
    }
  }
  // Mesurial's presence marker, whoever created it first.
  HANDLE marqueur = CreateSemaphoreA(nullptr, 0, 1, kSemaphore);
  if (DdeInitializeA(&serveur.instance, Rappel, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    std::fputs("mesurial-standin-win : DdeInitialize refuse\n", stderr);
    return kSortieErreur;
  }
  // The call back to a server goes out on an instance of its own, so that
  // it may wait synchronously inside the request it answers. Its
  // conversation is opened now: a program waiting for its request's answer
  // may not take a new conversation before the wait is over, but takes
  // a command on an open one.
  if (!serveur.serviceRappel.empty() &&
      DdeInitializeA(&serveur.instanceRappel, RappelClient, APPCMD_CLIENTONLY, 0) == DMLERR_NO_ERROR) {
    serveur.conversationRappel = Connecte(serveur.instanceRappel, serveur.serviceRappel, kTopic);
  }
  serveur.service = DdeCreateStringHandleA(serveur.instance, kService, CP_WINANSI);
  serveur.topic = DdeCreateStringHandleA(serveur.instance, kTopic, CP_WINANSI);
  serveur.item = DdeCreateStringHandleA(serveur.instance, kItem, CP_WINANSI);
  if (!DdeNameService(serveur.instance, serveur.service, nullptr, DNS_REGISTER)) {
    std::fputs("mesurial-standin-win : service Mesurial non enregistre\n", stderr);
    return kSortieErreur;
  }
  Ecrit(Chemin("pret"), std::to_string(GetCurrentProcessId()) + '\n', false);

  serveur.derniereActivite = GetTickCount();
  const DWORD inactiviteMs = static_cast<DWORD>(inactiviteS) * 1000;
  SetTimer(nullptr, 0, kPeriodeSurveillanceMs, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr) {
      if (GetTickCount() - serveur.derniereActivite >= inactiviteMs || FichierExiste(Chemin("quitte"))) break;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  DdeNameService(serveur.instance, serveur.service, nullptr, DNS_UNREGISTER);
  DdeUninitialize(serveur.instance);
  if (serveur.conversationRappel != nullptr) DdeDisconnect(serveur.conversationRappel);
  if (serveur.instanceRappel != 0) DdeUninitialize(serveur.instanceRappel);
  if (marqueur) CloseHandle(marqueur);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--envoie") return ModeEnvoi(argc, argv);
  return ModeServeur(argc, argv);
}
