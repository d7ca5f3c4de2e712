// The DDE layer on the system's DDE library and the clipboard written
// directly, under Wine: in one process, and with the stand-in Mesurial in
// another.
#include <windows.h>
// After windows.h, which it needs.
#include <ddeml.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Dde.h"
#include "platform/PressePapiers.h"
#include "platform/SaisieRetenue.h"
#include "platform/tests/PressePapiersTenu.h"
#include "platform/tests/StandinWin.h"
#include "platform/tests/WaitFor.h"

namespace {

constexpr int kDelaiTransactionMs = 5000;
// How long a handler keeps the acknowledgement back while its loop runs.
constexpr int kTraitementLongMs = 200;

TEST(Win32DdeInitialisation, TexteDesErreurs) {
  struct Cas {
    unsigned code;
    const char* texte;
  };
  const Cas cas[] = {
      {0x4007, "Erreur apparue suite à un manque de mémoire DDE ($04007)"},
      {0x4008, "Erreur apparue suite à un manque de mémoire DDE ($04008)"},
      {0x400A, "Erreur DDE - Conversation non établie ($0400a)"},
      {0x4001, "Une erreur a été renvoyée par DDE ($04001)"},
      {0x4006, "Une erreur a été renvoyée par DDE ($04006)"},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(dde::TexteErreurInitialisation(c.code), QString::fromUtf8(c.texte)) << c.code;
  EXPECT_EQ(dde::Initialise(), QString());
}

// A second instance of the library in this thread, for what the layer's
// client never does: wildcard connections and pokes.
class InstanceBrute {
 public:
  InstanceBrute() { DdeInitializeA(&instance_, &Rappel, APPCMD_CLIENTONLY, 0); }
  ~InstanceBrute() { DdeUninitialize(instance_); }
  DWORD instance() const { return instance_; }

  HSZ Chaine(const char* texte) {
    if (texte == nullptr) return nullptr;
    chaines_.push_back(DdeCreateStringHandleA(instance_, texte, CP_WINANSI));
    return chaines_.back();
  }

  // "service/topic" of the conversation a connection opens, "" when none.
  QString Connexion(const char* service, const char* topic) {
    HCONV c = DdeConnect(instance_, Chaine(service), Chaine(topic), nullptr);
    if (c == nullptr) return {};
    CONVINFO info{};
    info.cb = sizeof info;
    DdeQueryConvInfo(c, QID_SYNC, &info);
    DdeDisconnect(c);
    return Nom(info.hszSvcPartner) + "/" + Nom(info.hszTopic);
  }

 private:
  static HDDEDATA CALLBACK Rappel(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
  }

  QString Nom(HSZ chaine) const {
    char texte[256] = {};
    DdeQueryStringA(instance_, chaine, texte, sizeof texte, CP_WINANSI);
    return QString::fromLatin1(texte);
  }

  DWORD instance_ = 0;
  std::vector<HSZ> chaines_;
};

class Win32DdeUnProcessus : public ::testing::Test {
 protected:
  void SetUp() override {
    serveur_.SurExecute([this](const QString& topic, const QByteArray& commande) {
      recus_.push_back({topic, commande});
      return commande == "REFUSE" ? DdeServeur::Acquittement::NonTraite : DdeServeur::Acquittement::Positif;
    });
    serveur_.SurRequete([](const QString&, const QString& item) -> std::optional<QByteArray> {
      if (!dde::MemeNom(item, "ServeurItem")) return std::nullopt;
      return QByteArray("pret\x88", 5);
    });
    serveur_.SurAvis([](const QString&, const QString& item) { return dde::MemeNom(item, "ServeurItem"); });
    ASSERT_TRUE(serveur_.Enregistre("ZelorEssai", {"ServeurDDE", "Acquisition"}))
        << serveur_.Erreur().toStdString();
  }

  DdeServeur serveur_;
  std::vector<std::pair<QString, QByteArray>> recus_;
};

TEST_F(Win32DdeUnProcessus, ExecuteAvisEtRequeteSansEgardALaCasse) {
  DdeClient client;
  ASSERT_TRUE(client.Connecte("ZELORESSAI", "serveurdde")) << client.Erreur().toStdString();
  EXPECT_TRUE(dde::MemeNom(client.NomBusConnecte(), "ZelorEssai")) << client.NomBusConnecte().toStdString();

  // 8-bit bytes arrive as they are; the text ends at its NUL.
  EXPECT_EQ(client.Execute(QByteArray("CLIP|LOAD\x88"), kDelaiTransactionMs), std::optional<bool>(true));
  EXPECT_EQ(client.Execute(QByteArray("REFUSE\0reste", 12), kDelaiTransactionMs), std::optional<bool>(false));
  ASSERT_EQ(recus_.size(), 2u);
  EXPECT_EQ(recus_[0].first, "ServeurDDE");
  EXPECT_EQ(recus_[0].second, QByteArray("CLIP|LOAD\x88"));
  EXPECT_EQ(recus_[1].second, QByteArray("REFUSE"));

  EXPECT_TRUE(client.AvisDemarre("serveuritem", kDelaiTransactionMs));
  EXPECT_FALSE(client.AvisDemarre("Autre", kDelaiTransactionMs));
  EXPECT_EQ(client.Requete("ServeurItem", kDelaiTransactionMs),
            std::optional<QByteArray>(QByteArray("pret\x88")));
  EXPECT_EQ(client.Requete("Autre", kDelaiTransactionMs), std::nullopt);
  EXPECT_FALSE(client.Erreur().isEmpty());

  client.Deconnecte();
  EXPECT_FALSE(client.EstConnecte());
  EXPECT_EQ(client.Execute("FOCUS", kDelaiTransactionMs), std::nullopt);
}

TEST_F(Win32DdeUnProcessus, ReglesDesSujets) {
  struct Cas {
    QString service, topic;
    bool etablie;
  };
  const Cas cas[] = {
      {"ZelorEssai", "ServeurDDE", true}, {"zeloressai", "ACQUISITION", true}, {"", "ServeurDDE", true},
      {"ZelorEssai", "Autre", false},     {"Autre", "ServeurDDE", false},      {"ZelorEssai", "", false},
  };
  for (const Cas& c : cas) {
    DdeClient client;
    EXPECT_EQ(client.Connecte(c.service, c.topic), c.etablie)
        << c.service.toStdString() << " / " << c.topic.toStdString() << " : "
        << client.Erreur().toStdString();
  }
  // The conversation remembers its topic: an execute there is handed over
  // with the server's spelling of it.
  DdeClient client;
  ASSERT_TRUE(client.Connecte("ZelorEssai", "acquisition"));
  EXPECT_EQ(client.Execute("FOCUS", kDelaiTransactionMs), std::optional<bool>(true));
  ASSERT_EQ(recus_.size(), 1u);
  EXPECT_EQ(recus_[0].first, "Acquisition");
}

TEST_F(Win32DdeUnProcessus, ConnexionsJokerEtTransactionsRefusees) {
  InstanceBrute brute;
  ASSERT_NE(brute.instance(), 0u);
  EXPECT_TRUE(dde::MemeNom(brute.Connexion(nullptr, "serveurdde"), "ZelorEssai/ServeurDDE"));
  EXPECT_TRUE(dde::MemeNom(brute.Connexion("ZelorEssai", "Acquisition"), "ZelorEssai/Acquisition"));
  // No topic named: not answered, with or without the service.
  EXPECT_EQ(brute.Connexion(nullptr, nullptr), "");
  EXPECT_EQ(brute.Connexion("ZelorEssai", nullptr), "");

  HCONV conversation =
      DdeConnect(brute.instance(), brute.Chaine("ZelorEssai"), brute.Chaine("ServeurDDE"), nullptr);
  ASSERT_NE(conversation, nullptr);
  // The server's answer is in the status word: Wine's client reports every
  // answered poke as done.
  char donnees[] = "1";
  DWORD etat = DDE_FACK;
  DdeClientTransaction(reinterpret_cast<LPBYTE>(donnees), sizeof donnees, conversation,
                       brute.Chaine("ServeurItem"), CF_TEXT, XTYP_POKE, kDelaiTransactionMs, &etat);
  EXPECT_EQ(etat & DDE_FACK, 0u);
  // A request in another format than text is refused too.
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, brute.Chaine("ServeurItem"), CF_BITMAP,
                                 XTYP_REQUEST, kDelaiTransactionMs, nullptr),
            nullptr);
  DdeDisconnect(conversation);
  EXPECT_TRUE(recus_.empty());
}

TEST_F(Win32DdeUnProcessus, AttenteSynchroneRetientLaSaisie) {
  bool retenuePendant = false;
  serveur_.SurRequete([&](const QString&, const QString&) -> std::optional<QByteArray> {
    retenuePendant = TSaisieRetenue::Active();
    return QByteArray("x");
  });
  DdeClient client;
  ASSERT_TRUE(client.Connecte("ZelorEssai", "ServeurDDE"));
  EXPECT_FALSE(TSaisieRetenue::Active());
  EXPECT_TRUE(client.Requete("ServeurItem", kDelaiTransactionMs).has_value());
  EXPECT_TRUE(retenuePendant);
  EXPECT_FALSE(TSaisieRetenue::Active());
}

// The acknowledgement leaves once the handler has returned, even when the
// handler runs an event loop of its own (a message box, say).
TEST_F(Win32DdeUnProcessus, AcquittementApresLeTraitement) {
  QTemporaryDir dossier;
  QProcess* client = nullptr;
  bool clientAttendait = false;
  serveur_.SurExecute([&](const QString&, const QByteArray&) {
    AttendsQue([] { return false; }, kTraitementLongMs);
    clientAttendait =
        client != nullptr && client->state() == QProcess::Running && client->bytesAvailable() == 0;
    return DdeServeur::Acquittement::Positif;
  });
  const QString fichier = dossier.filePath("commande");
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("ATTENDS");
  f.close();
  QProcess processus;
  client = &processus;
  processus.start(StandinWin(), {"--envoie", "ZelorEssai", "@" + QDir::toNativeSeparators(fichier)});
  ASSERT_TRUE(AttendsQue([&] { return processus.state() == QProcess::NotRunning; }));
  EXPECT_TRUE(clientAttendait);
  EXPECT_EQ(processus.readAllStandardOutput().trimmed(), "FACK");
}

using Win32DdeAvecStandin = StandinMesurial;

TEST_F(Win32DdeAvecStandin, ConversationAvecUnAutreProgramme) {
  HANDLE marqueur = OpenSemaphoreA(SYNCHRONIZE, FALSE, "Mesurial");
  EXPECT_NE(marqueur, nullptr);
  if (marqueur != nullptr) CloseHandle(marqueur);

  DdeClient client;
  ASSERT_TRUE(client.Connecte("MESURIAL", "ServeurDDE")) << client.Erreur().toStdString();
  // Before the request: under Wine, a refusal that follows an answered
  // request between two programs reads as an acknowledgement.
  EXPECT_EQ(client.Execute("AUTRE", kDelaiTransactionMs), std::optional<bool>(false));
  EXPECT_TRUE(client.AvisDemarre("ServeurItem", kDelaiTransactionMs));
  EXPECT_EQ(client.Requete("ServeurItem", kDelaiTransactionMs), std::optional<QByteArray>("Mesurial"));
  EXPECT_EQ(client.Requete("Autre", kDelaiTransactionMs), std::nullopt);
  // Sent and left: the conversation closes at once, the command arrives all
  // the same.
  ASSERT_TRUE(client.ExecuteAsync(QByteArray("CLIP|LOAD")));
  client.Deconnecte();
  EXPECT_TRUE(AttendsQue([&] { return Commandes() == "AUTRE\nCLIP|LOAD\n"; })) << Commandes().toStdString();
  EXPECT_FALSE(client.ExecuteAsync("CLIP|ADD"));
}

// What another program reads from the clipboard: both formats as placed.
QByteArray LitPressePapiers(UINT format) {
  QByteArray octets;
  if (!OpenClipboard(nullptr)) return "ouverture ?";
  if (HANDLE h = GetClipboardData(format)) {
    const auto* p = static_cast<const char*>(GlobalLock(h));
    octets = QByteArray(p, static_cast<int>(GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return octets;
}

TEST_F(Win32DdeAvecStandin, PressePapiersEnAnsiEtEnUnicode) {
  const QByteArray texte("C:\\zelor.exe\r\n\x88\tA\r\n500\t0,1234\r\n&1 ZEROX\r\n1\r\n");
  const QString unicode =
      QString::fromUtf16(u"C:\\zelor.exe\r\n\u03bb\tA\r\n500\t0,1234\r\n&1 ZEROX\r\n1\r\n");
  ASSERT_TRUE(PlaceTexteAnsi(texte, unicode));

  const QByteArray ansi = LitPressePapiers(CF_TEXT);
  EXPECT_EQ(ansi.left(ansi.indexOf('\0')), texte);
  const QByteArray utf16 = LitPressePapiers(CF_UNICODETEXT);
  const QString lu = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()));
  EXPECT_EQ(lu, unicode);

  // The other program reads the exact bytes while it handles the command.
  DdeClient client;
  ASSERT_TRUE(client.Connecte("Mesurial", "ServeurDDE"));
  ASSERT_TRUE(client.ExecuteAsync("CLIP|ADD"));
  client.Deconnecte();
  ASSERT_TRUE(AttendsQue([&] { return Commandes() == "CLIP|ADD\n"; }));
  EXPECT_EQ(Lit("export-1.txt"), texte);
}

TEST(Win32PressePapiers, TenuParUnAutreEchoue) {
  {
    const PressePapiersTenu tenu;
    EXPECT_FALSE(PlaceTexteAnsi("x", "x"));
  }
  EXPECT_TRUE(PlaceTexteAnsi("y", "y"));
}

}  // namespace
