// The DDE form on Windows, under Wine: the export placed on the clipboard and
// announced to the stand-in Mesurial, and our command server as another
// program addresses it.
#include <windows.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <array>

#include "export/TFormDDE.h"
#include "platform/SaisieRetenue.h"
#include "platform/tests/PressePapiersTenu.h"
#include "platform/tests/StandinWin.h"
#include "platform/tests/WaitFor.h"

namespace {

constexpr char kServiceEssai[] = "ZelorEssai";
// Long enough for a call back from the stand-in inside the request.
constexpr int kDelaiRequeteLongMs = 15000;

SpectreExport SpectreDeux() {
  static std::array<double, 1025> spectre{};
  spectre[500] = 0.1234;
  spectre[501] = 0.0000123;
  SpectreExport s;
  s.cheminExecutable = "C:\\zelor\\zelor.exe";
  s.dateHeure = DateHeureExport(QDateTime(QDate(2026, 12, 13), QTime(14, 0)));
  s.premier = 500;
  s.dernier = 501;
  s.spectre = spectre;
  s.nomParam = "c";
  s.uniteParam = "mol/L";
  s.valeurParam = 0.01;
  s.separateur = ',';
  return s;
}

QString UnicodeDuPressePapiers() {
  QString texte;
  if (!OpenClipboard(nullptr)) return QStringLiteral("ouverture ?");
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    texte = QString::fromWCharArray(static_cast<const wchar_t*>(GlobalLock(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return texte;
}

class Win32Export : public StandinMesurial {
 protected:
  QStringList messages_;
  TFormDDE form_{[this](TFormDDE::GenreMessage, const QString& t) { messages_ << t; }, [] { return true; }};
};

TEST_F(Win32Export, DeuxExportsArriventAvecLeTexteExact) {
  const SpectreExport s = SpectreDeux();
  const QByteArray texte = TexteExport(s);
  ASSERT_TRUE(form_.EnvoieDonnees(s, false));
  ASSERT_TRUE(form_.EnvoieDonnees(s, true));
  ASSERT_TRUE(AttendsQue([&] { return Commandes() == "CLIP|LOAD\nCLIP|ADD\n"; }))
      << Commandes().toStdString();
  EXPECT_EQ(Lit("export-1.txt"), texte);
  EXPECT_EQ(Lit("export-2.txt"), texte);
  // A text editor pastes the lambda, not the byte the font draws as one.
  const QString unicode = UnicodeDuPressePapiers();
  EXPECT_TRUE(unicode.contains(QString::fromUtf16(u"\r\n\u03bb\tA\r\n"))) << unicode.toStdString();
  EXPECT_TRUE(unicode.endsWith("&1 ZEROX\r\n1\r\n"));
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("|").toStdString();
}

TEST_F(Win32Export, PressePapiersTenuParUnAutre) {
  bool envoye = true;
  {
    const PressePapiersTenu tenu;
    envoye = form_.EnvoieDonnees(SpectreDeux(), false);
  }
  EXPECT_FALSE(envoye);
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Impossible d'ouvrir le Presse-papiers")});
  // Nothing went out: a later command is the first the stand-in sees.
  DdeClient client;
  ASSERT_TRUE(client.Connecte("Mesurial", "ServeurDDE"));
  EXPECT_EQ(client.Execute("FIN", kDelaiRequeteLongMs), std::optional<bool>(false));
  EXPECT_EQ(Commandes(), "FIN\n");
}

// Our server, addressed by another program.
class Win32ServeurZelor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dossier_.isValid());
    ASSERT_TRUE(form_.DemarreServeur(kServiceEssai)) << messages_.join("|").toStdString();
  }

  QTemporaryDir dossier_;
  QStringList messages_;
  int focus_ = 0;
  TFormDDE form_{[this](TFormDDE::GenreMessage, const QString& t) { messages_ << t; },
                 [this] {
                   ++focus_;
                   return true;
                 }};
};

TEST_F(Win32ServeurZelor, ReponsesAuxCommandes) {
  struct Cas {
    const char* nom;
    QByteArray commande;
    QStringList autres;  // arguments of --envoie
    const char* reponse;
    int focus;
    QStringList messages;
  };
  const QString inconnue64k = QString::fromUtf8("Fonction inconnue : ") + QString(65536, QLatin1Char('A'));
  const Cas cas[] = {
      {"focus", "FOCUS", {}, "FACK", 1, {}},
      {"parametre et fin de ligne", "getdata(x)\r\n", {}, "FACK", 1, {}},
      {"deux lignes", "FOCUS\r\nGETDATA", {}, "FACK", 0, {QString::fromUtf8("Un message à la fois SVP")}},
      {"octet de commande", "FOCUS\x01", {}, "NACK", 0, {}},
      {"64 Kio", QByteArray(65536, 'A'), {}, "FACK", 0, {inconnue64k}},
      {"au-dela de 64 Kio", QByteArray(65537, 'A'), {}, "NACK", 0, {}},
      {"sujet de la fiche", "FOCUS", {"--sujet", "Acquisition"}, "NACK", 0, {}},
      {"autre sujet", "FOCUS", {"--sujet", "Autre"}, "NON CONNECTE", 0, {}},
  };
  for (const Cas& c : cas) {
    focus_ = 0;
    messages_.clear();
    EXPECT_EQ(EnvoieParStandin(kServiceEssai, c.commande, dossier_, c.autres), c.reponse) << c.nom;
    EXPECT_EQ(focus_, c.focus) << c.nom;
    EXPECT_EQ(messages_, c.messages) << c.nom;
  }
}

// Mesurial calls back while we wait for the answer to our request: the
// command is acknowledged inside the wait and carried out after it, once
// the input is no longer held.
class Win32CommandePendantAttente : public StandinMesurial {
 protected:
  Win32CommandePendantAttente() {
    argumentsStandin_ = {"--rappel", kServiceEssai, "FOCUS"};
    form_.DemarreServeur(kServiceEssai);
  }

  QStringList messages_;
  std::vector<bool> retenue_;
  TFormDDE form_{[this](TFormDDE::GenreMessage, const QString& t) { messages_ << t; },
                 [this] {
                   retenue_.push_back(TSaisieRetenue::Active());
                   return true;
                 }};
};

TEST_F(Win32CommandePendantAttente, AcquitteeEtRienDAutre) {
  DdeClient client;
  ASSERT_TRUE(client.Connecte("Mesurial", "ServeurDDE"));
  EXPECT_EQ(client.Requete("ServeurItem", kDelaiRequeteLongMs), std::optional<QByteArray>("Mesurial"));
  EXPECT_EQ(Lit("rappel.txt"), "FACK\n");
  ASSERT_TRUE(AttendsQue([&] { return !retenue_.empty(); }));
  EXPECT_EQ(retenue_, std::vector<bool>{false});
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("|").toStdString();
  EXPECT_FALSE(TSaisieRetenue::Active());
  EXPECT_TRUE(Commandes().isEmpty());
}

}  // namespace
