// The DDE conversation layer on the system's DDE Management Library. The
// library is initialised once for the process and has one callback for it:
// the callback finds the server a conversation belongs to. Every name and
// every text goes through the ANSI code page (CP_WINANSI, CF_TEXT).
#include <windows.h>
// After windows.h, which it needs.
#include <ddeml.h>

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/Dde.h"
#include "platform/SaisieRetenue.h"

namespace {

// The library's context size, as the connection of the link gives it.
static_assert(sizeof(CONVCONTEXT) == 36);

// The process-wide library state: an instance of 0 means not initialised, and erreur keeps the
// first failure of initialisation so that later calls report it instead of trying again.
struct Bibliotheque {
  DWORD instance = 0;
  UINT erreur = DMLERR_NO_ERROR;
};

// A function-local static, made on first use; every helper below reaches the library instance
// through it.
Bibliotheque& Ddeml() {
  static Bibliotheque bibliotheque;
  return bibliotheque;
}

// Gives a null handle for an empty text or while the library is not initialised; any handle made
// here must go back through LibereChaine.
HSZ Chaine(const QString& texte) {
  if (texte.isEmpty() || Ddeml().instance == 0) return nullptr;
  return DdeCreateStringHandleA(Ddeml().instance, texte.toLocal8Bit().constData(), CP_WINANSI);
}

// Takes the slot by reference and always clears it, so Retire and Deconnecte can run it on an
// already freed or never set handle and free nothing twice.
void LibereChaine(void*& chaine) {
  if (chaine != nullptr && Ddeml().instance != 0) {
    DdeFreeStringHandle(Ddeml().instance, static_cast<HSZ>(chaine));
  }
  chaine = nullptr;
}

// Two queries: the first, with no buffer, gives the length without its NUL; the second fills
// length + 1 bytes. For a name of 5 characters the buffer holds 6 bytes and is cut back to 5.
QString Nom(HSZ chaine) {
  if (chaine == nullptr) return {};
  const DWORD longueur = DdeQueryStringA(Ddeml().instance, chaine, nullptr, 0, CP_WINANSI);
  QByteArray octets(static_cast<int>(longueur) + 1, '\0');
  DdeQueryStringA(Ddeml().instance, chaine, octets.data(), longueur + 1, CP_WINANSI);
  octets.truncate(static_cast<int>(longueur));
  return QString::fromLocal8Bit(octets);
}

// A CF_TEXT text ends at its first NUL; what the handle holds beyond it is
// not part of it.
QByteArray Texte(const BYTE* octets, DWORD taille) {
  const auto* debut = reinterpret_cast<const char*>(octets);
  // Without a NUL the whole size is kept; with 8 bytes "ABC", NUL, "xyz", NUL the text is "ABC".
  return QByteArray(debut, static_cast<int>(std::find(debut, debut + taille, '\0') - debut));
}

// Packs a flag or a boolean into the handle a callback returns; for XTYP_CONNECT, true becomes 1,
// which accepts the connection.
HDDEDATA Reponse(ULONG_PTR valeur) {
  return reinterpret_cast<HDDEDATA>(valeur);
}

// The four acknowledgement timeouts share one message; any other code is shown in lowercase
// hexadecimal, so 0x1a gives "($01a)".
QString TexteErreurTransaction(UINT code) {
  switch (code) {
    case DMLERR_NOTPROCESSED:
      return QStringLiteral("Transaction DDE refusée par le serveur");
    case DMLERR_EXECACKTIMEOUT:
    case DMLERR_DATAACKTIMEOUT:
    case DMLERR_ADVACKTIMEOUT:
    case DMLERR_POKEACKTIMEOUT:
      return QStringLiteral("Le serveur DDE n'a pas répondu à temps");
    default:
      return QStringLiteral("Transaction DDE en échec ($0%1)").arg(code, 0, 16);
  }
}

}  // namespace

// Every server of the process, and the conversations clients opened with
// them. All of it lives on the user-interface thread, where the library calls
// back through the message loop.
class ServeursDdeml {
 public:
  // For the connection types hsz1 is the topic and hsz2 the service, hence the swapped order in
  // Trouve. Conversations enter the map on XTYP_CONNECT_CONFIRM and leave it on XTYP_DISCONNECT;
  // execute, request and advise look the conversation up there. Types not handled get a null
  // handle.
  static HDDEDATA CALLBACK Rappel(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                  HDDEDATA donnees, ULONG_PTR, ULONG_PTR) {
    switch (type) {
      case XTYP_CONNECT:
        return Reponse(Trouve(Nom(hsz2), Nom(hsz1)).serveur != nullptr);
      case XTYP_WILDCONNECT:
        return ConnexionsOuvertes(format, hsz2, hsz1);
      case XTYP_CONNECT_CONFIRM:
        // The binding is recorded only if a server still answers at confirmation; otherwise every
        // later transaction on that conversation finds no binding and is refused.
        if (const Liaison l = Trouve(Nom(hsz2), Nom(hsz1)); l.serveur != nullptr) {
          conversations()[conversation] = l;
        }
        return nullptr;
      case XTYP_DISCONNECT:
        conversations().erase(conversation);
        return nullptr;
      case XTYP_EXECUTE:
        return Execute(conversation, donnees);
      case XTYP_REQUEST:
        return Requete(conversation, format, hsz2);
      case XTYP_ADVSTART:
        return Reponse(Avis(conversation, hsz2));
      case XTYP_POKE:
        // Pokes are refused for every server.
        return Reponse(DDE_FNOTPROCESSED);
      case XTYP_ADVDATA:
        // A warm link the client side asked for: the change is noted, no
        // data is fetched.
        return Reponse(DDE_FACK);
      default:
        return nullptr;
    }
  }

  // No duplicate check: Enregistre calls Retire before adding, which keeps each server listed at
  // most once.
  static void Ajoute(DdeServeur* serveur) { serveurs().push_back(serveur); }

  static void Retire(DdeServeur* serveur) {
    std::erase(serveurs(), serveur);
    // Forgotten first: ending a conversation may call back.
    std::vector<HCONV> ouvertes;
    // One pass both collects the server's conversations and drops them from the map; the
    // disconnect loop then runs over the collected copy.
    std::erase_if(conversations(), [&](const auto& c) {
      if (c.second.serveur == serveur) ouvertes.push_back(c.first);
      return c.second.serveur == serveur;
    });
    for (HCONV c : ouvertes) DdeDisconnect(c);
  }

 private:
  // A default binding, with a null server, means that no server answers.
  struct Liaison {
    DdeServeur* serveur = nullptr;
    QString topic;  // as the server spells it
  };

  static std::vector<DdeServeur*>& serveurs() {
    static std::vector<DdeServeur*> liste;
    return liste;
  }
  static std::map<HCONV, Liaison>& conversations() {
    static std::map<HCONV, Liaison> liste;
    return liste;
  }

  // The server that answers `service` / `topic` (an empty service is a
  // wildcard), and its own spelling of the topic.
  static Liaison Trouve(const QString& service, const QString& topic) {
    // Servers are tried in registration order; the first that accepts wins.
    for (DdeServeur* s : serveurs()) {
      if (!dde::ConnexionAcceptee(service, topic, s->service_, s->topics_)) continue;
      const auto t = std::find_if(s->topics_.begin(), s->topics_.end(),
                                  [&](const QString& x) { return dde::MemeNom(x, topic); });
      // The topic kept is the server's own spelling, so handlers see the topic as it was
      // registered rather than as the client typed it.
      return {s, *t};
    }
    return {};
  }

  // Answers a wildcard connection with one pair per accepting server, its registered service
  // handle beside the topic the client sent, then a null pair to end the list; two servers give
  // three pairs. No server gives a null handle, so no conversation opens.
  static HDDEDATA ConnexionsOuvertes(UINT format, HSZ service, HSZ topic) {
    std::vector<HSZPAIR> paires;
    for (DdeServeur* s : serveurs()) {
      if (dde::ConnexionAcceptee(Nom(service), Nom(topic), s->service_, s->topics_)) {
        paires.push_back({static_cast<HSZ>(s->nomService_), topic});
      }
    }
    if (paires.empty()) return nullptr;
    paires.push_back({nullptr, nullptr});
    return DdeCreateDataHandle(Ddeml().instance, reinterpret_cast<LPBYTE>(paires.data()),
                               static_cast<DWORD>(paires.size() * sizeof(HSZPAIR)), 0, nullptr, format, 0);
  }

  // The pointer is into the map and holds only until the map changes.
  static const Liaison* DeLaConversation(HCONV conversation) {
    const auto it = conversations().find(conversation);
    return it == conversations().end() ? nullptr : &it->second;
  }

  // Refused when the conversation is unknown, the server has no handler, or the data cannot be
  // read; the command is copied and the data released before the handler runs.
  static HDDEDATA Execute(HCONV conversation, HDDEDATA donnees) {
    const Liaison* l = DeLaConversation(conversation);
    if (l == nullptr || !l->serveur->execute_) return Reponse(DDE_FNOTPROCESSED);
    DWORD taille = 0;
    const BYTE* octets = donnees != nullptr ? DdeAccessData(donnees, &taille) : nullptr;
    if (octets == nullptr) return Reponse(DDE_FNOTPROCESSED);
    const QByteArray commande = Texte(octets, taille);
    DdeUnaccessData(donnees);
    // Copies: the handler may show a box whose loop lets the conversation
    // end, or the server go, before it returns.
    const DdeServeur::GestionExecute gestion = l->serveur->execute_;
    const QString topic = l->topic;
    const bool positif = gestion(topic, commande) == DdeServeur::Acquittement::Positif;
    return Reponse(positif ? DDE_FACK : DDE_FNOTPROCESSED);
  }

  // Only CF_TEXT is served; a handler that gives no text leaves the request unanswered. The NUL is
  // appended and counted, so "12.5" is sent as 5 bytes.
  static HDDEDATA Requete(HCONV conversation, UINT format, HSZ item) {
    const Liaison* l = DeLaConversation(conversation);
    if (l == nullptr || format != CF_TEXT || !l->serveur->requete_) return nullptr;
    const auto texte = l->serveur->requete_(l->topic, Nom(item));
    if (!texte) return nullptr;
    QByteArray octets = *texte;
    octets.append('\0');
    return DdeCreateDataHandle(Ddeml().instance, reinterpret_cast<LPBYTE>(octets.data()),
                               static_cast<DWORD>(octets.size()), 0, item, CF_TEXT, 0);
  }

  // Starts an advise link only when the server has a handler and it returns true.
  static bool Avis(HCONV conversation, HSZ item) {
    const Liaison* l = DeLaConversation(conversation);
    return l != nullptr && l->serveur->avis_ && l->serveur->avis_(l->topic, Nom(item));
  }
};

namespace dde {

// Both memory codes share one message; each message carries the code in lowercase hexadecimal.
QString TexteErreurInitialisation(unsigned code) {
  const QString hexa = QString::number(code, 16);
  switch (code) {
    case DMLERR_LOW_MEMORY:
    case DMLERR_MEMORY_ERROR:
      return QStringLiteral("Erreur apparue suite à un manque de mémoire DDE ($0%1)").arg(hexa);
    case DMLERR_NO_CONV_ESTABLISHED:
      return QStringLiteral("Erreur DDE - Conversation non établie ($0%1)").arg(hexa);
    default:
      return QStringLiteral("Une erreur a été renvoyée par DDE ($0%1)").arg(hexa);
  }
}

// DdeInitializeA runs at most once: after a failure the instance goes back to 0 and the stored
// code is returned on each later call. Release at exit is arranged only when a QCoreApplication
// exists.
QString Initialise() {
  Bibliotheque& b = Ddeml();
  if (b.instance == 0 && b.erreur == DMLERR_NO_ERROR) {
    b.erreur = DdeInitializeA(&b.instance, &ServeursDdeml::Rappel, APPCLASS_STANDARD, 0);
    if (b.erreur != DMLERR_NO_ERROR) {
      b.instance = 0;
    } else if (QCoreApplication::instance() != nullptr) {
      // Released on the thread that initialised it, before the windows of
      // the thread go.
      qAddPostRoutine([] { DdeUninitialize(std::exchange(Ddeml().instance, 0)); });
    }
  }
  // An empty text means success; callers test for emptiness.
  return b.erreur == DMLERR_NO_ERROR ? QString() : TexteErreurInitialisation(b.erreur);
}

// Gives the initialisation error when there is one, otherwise a general message.
QString MessageBusAbsent() {
  const QString erreur = Initialise();
  return erreur.isEmpty() ? QStringLiteral("Liaison DDE indisponible") : erreur;
}

}  // namespace dde

DdeServeur::DdeServeur() = default;

// Leaves neither the server list nor the conversation map pointing at this server.
DdeServeur::~DdeServeur() {
  Retire();
}

// Retire first, so registering again replaces the earlier name and ends its conversations. The
// server joins the list before the name is registered, so the callback can find it as soon as a
// client connects.
bool DdeServeur::Enregistre(const QString& service, const QStringList& topics) {
  Retire();
  erreur_ = dde::Initialise();
  if (!erreur_.isEmpty()) return false;
  // The topics first, the name last: a client that sees the name can open a
  // conversation at once.
  service_ = service;
  topics_ = topics;
  topics_.removeAll(QString());
  nomService_ = Chaine(service);
  ServeursDdeml::Ajoute(this);
  // The handle is null here only for an empty service, since the library is initialised.
  if (nomService_ == nullptr ||
      DdeNameService(Ddeml().instance, static_cast<HSZ>(nomService_), nullptr, DNS_REGISTER) == nullptr) {
    // The code is read before Retire, whose calls could change the library's last error.
    const UINT code = DdeGetLastError(Ddeml().instance);
    Retire();
    erreur_ = QStringLiteral("Service DDE « %1 » non enregistré ($0%2)").arg(service).arg(code, 0, 16);
    return false;
  }
  return true;
}

// With nothing registered each step changes nothing. The name is unregistered before the server
// leaves the list.
void DdeServeur::Retire() {
  if (nomService_ != nullptr && Ddeml().instance != 0) {
    DdeNameService(Ddeml().instance, static_cast<HSZ>(nomService_), nullptr, DNS_UNREGISTER);
  }
  ServeursDdeml::Retire(this);
  LibereChaine(nomService_);
  service_.clear();
  topics_.clear();
}

DdeClient::DdeClient() = default;

DdeClient::~DdeClient() {
  Deconnecte();
}

// Initialises the library on first use.
bool DdeClient::BusDisponible() const {
  return dde::Initialise().isEmpty();
}

bool DdeClient::Connecte(const QString& service, const QString& topic, int) {
  // The library's connection has its own time limit and no other.
  Deconnecte();
  erreur_ = dde::Initialise();
  if (!erreur_.isEmpty()) return false;
  if (topic.isEmpty()) {
    erreur_ = QStringLiteral("Conversation DDE sans sujet");
    return false;
  }
  // An empty service gives a null handle, which DdeConnect takes as any service.
  nomService_ = Chaine(service);
  nomTopic_ = Chaine(topic);
  CONVCONTEXT contexte{};
  contexte.cb = sizeof contexte;
  contexte.iCodePage = CP_WINANSI;
  {
    const TSaisieRetenue retenue;
    conversation_ =
        DdeConnect(Ddeml().instance, static_cast<HSZ>(nomService_), static_cast<HSZ>(nomTopic_), &contexte);
  }
  // Deconnecte here frees the two name handles already made.
  if (conversation_ == nullptr) {
    erreur_ = QStringLiteral("Conversation DDE non établie avec « %1 » / « %2 »").arg(service, topic);
    Deconnecte();
    return false;
  }
  CONVINFO info{};
  info.cb = sizeof info;
  // The partner's service name when the conversation can be queried, else the requested one; after
  // a connection to any service this names the server that answered.
  nomBus_ = DdeQueryConvInfo(static_cast<HCONV>(conversation_), QID_SYNC, &info) != 0
                ? Nom(info.hszSvcPartner)
                : service;
  return true;
}

void DdeClient::Deconnecte() {
  if (conversation_ != nullptr && Ddeml().instance != 0) DdeDisconnect(static_cast<HCONV>(conversation_));
  conversation_ = nullptr;
  LibereChaine(nomService_);
  LibereChaine(nomTopic_);
  nomBus_.clear();
}

void* DdeClient::Transaction(const QByteArray& donnees, const QString& item, unsigned type, int delaiMs,
                             unsigned& erreur) {
  // Set first so a caller without a conversation gets this code.
  erreur = DMLERR_NO_CONV_ESTABLISHED;
  if (!EstConnecte()) {
    erreur_ = QStringLiteral("Aucune conversation DDE ouverte");
    return nullptr;
  }
  void* nomItem = Chaine(item);
  // A null array becomes a null pointer of size 0, as requests and advise starts send no data.
  QByteArray octets = donnees;
  DWORD resultat = 0;
  HDDEDATA reponse;
  {
    const TSaisieRetenue retenue;
    reponse = DdeClientTransaction(octets.isNull() ? nullptr : reinterpret_cast<LPBYTE>(octets.data()),
                                   static_cast<DWORD>(octets.size()), static_cast<HCONV>(conversation_),
                                   static_cast<HSZ>(nomItem), CF_TEXT, type, static_cast<DWORD>(delaiMs),
                                   &resultat);
  }
  erreur = reponse != nullptr ? DMLERR_NO_ERROR : DdeGetLastError(Ddeml().instance);
  if (reponse == nullptr) erreur_ = TexteErreurTransaction(erreur);
  // The item handle is freed here; the returned handle goes to the caller.
  LibereChaine(nomItem);
  return reponse;
}

namespace {

// The library's CF_TEXT ends with a NUL.
QByteArray TexteCommande(const QByteArray& commande) {
  // "abc" becomes the 4 bytes "abc" plus NUL; text already ending with NUL is unchanged.
  return commande.endsWith('\0') ? commande : commande + '\0';
}

}  // namespace

// True when acknowledged, false when the server refused, no value for any other failure such as a
// timeout or a missing conversation.
std::optional<bool> DdeClient::Execute(const QByteArray& commande, int delaiMs) {
  unsigned erreur = 0;
  if (Transaction(TexteCommande(commande), {}, XTYP_EXECUTE, delaiMs, erreur) != nullptr) return true;
  if (erreur == DMLERR_NOTPROCESSED) return false;
  return std::nullopt;
}

// The transaction identifier is not kept, so the command cannot be followed or cancelled from
// here.
bool DdeClient::ExecuteAsync(const QByteArray& commande) {
  if (!EstConnecte()) {
    erreur_ = QStringLiteral("Aucune conversation DDE ouverte");
    return false;
  }
  QByteArray octets = TexteCommande(commande);
  DWORD transaction = 0;
  // Started, never waited for: the answer comes to the callback, which
  // lets it go.
  if (DdeClientTransaction(reinterpret_cast<LPBYTE>(octets.data()), static_cast<DWORD>(octets.size()),
                           static_cast<HCONV>(conversation_), nullptr, CF_TEXT, XTYP_EXECUTE, TIMEOUT_ASYNC,
                           &transaction) != nullptr) {
    return true;
  }
  erreur_ = TexteErreurTransaction(DdeGetLastError(Ddeml().instance));
  return false;
}

// No value on failure; otherwise the text up to its first NUL, empty if the data cannot be read.
// The answer's handle is freed here.
std::optional<QByteArray> DdeClient::Requete(const QString& item, int delaiMs) {
  unsigned erreur = 0;
  const auto reponse = static_cast<HDDEDATA>(Transaction({}, item, XTYP_REQUEST, delaiMs, erreur));
  if (reponse == nullptr) return std::nullopt;
  DWORD taille = 0;
  const BYTE* octets = DdeAccessData(reponse, &taille);
  const QByteArray texte = octets != nullptr ? Texte(octets, taille) : QByteArray();
  if (octets != nullptr) DdeUnaccessData(reponse);
  DdeFreeDataHandle(reponse);
  return texte;
}

// XTYPF_NODATA asks for a warm link, whose changes come to the callback as XTYP_ADVDATA; true when
// the server accepted.
bool DdeClient::AvisDemarre(const QString& item, int delaiMs) {
  unsigned erreur = 0;
  return Transaction({}, item, XTYP_ADVSTART | XTYPF_NODATA, delaiMs, erreur) != nullptr;
}
