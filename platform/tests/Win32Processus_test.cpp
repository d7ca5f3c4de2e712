// The Windows process layers under Wine: named markers, registry values, the
// launcher and the single-instance check, with processus_helper as the other
// program.
#include "platform/DetenteurPort.h"
#include "platform/Lanceur.h"
#include "platform/NamedMarker.h"
#include "platform/Registre.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/tests/WaitFor.h"

namespace {

using namespace std::chrono_literals;

// Generous: Wine starts a process slowly on a loaded machine.
constexpr auto DelaiProcessus = 60s;
// The title every single-instance test hands to Verifie and to the helper; its accented letter
// carries a non-ASCII character through the title comparison and the helper's command line.
const QString Titre = QStringLiteral("Spectrophotomètre ZELOR 1000");

// Narrows a chrono duration to the int milliseconds QProcess's waits take: the 60 s limit gives
// 60000, well inside int range.
int Millisecondes(std::chrono::milliseconds d) {
  return static_cast<int>(d.count());
}

QString Aide() {
  return QDir(QCoreApplication::applicationDirPath()).filePath("processus_helper.exe");
}

// The pid keeps names apart between test processes and the static counter keeps them apart within
// one: the third call in process 1234 gives "ZelorEssai-1234-3". Names therefore never collide
// with markers, keys or classes left by another test.
QString NomUnique(const char* prefixe) {
  static int compteur = 0;
  return QStringLiteral("%1-%2-%3").arg(prefixe).arg(QCoreApplication::applicationPid()).arg(++compteur);
}

// A copy of the helper, its lines read as they come.
class Copie {
 public:
  // Starts the helper at once with the mode arguments given. A start that fails is recorded as a
  // test failure, but the object still exists; its later AttendLigne calls then return false
  // quickly, because the process is not running.
  explicit Copie(const QStringList& arguments) {
    processus_.setProgram(Aide());
    processus_.setArguments(arguments);
    processus_.start();
    EXPECT_TRUE(processus_.waitForStarted(Millisecondes(DelaiProcessus)));
  }
  // Killing on destruction keeps a helper from outliving its test and leaving a marker or window
  // that a later test would find.
  ~Copie() { Tue(); }

  // Output collects in lu_ across calls and is checked whole, line by line. A line read during an
  // earlier call, or one split across two reads, therefore still counts. Returns true once the
  // exact line is present, and false at the deadline or once the process has ended without
  // printing it.
  bool AttendLigne(const QByteArray& ligne) {
    const QDeadlineTimer limite(DelaiProcessus);
    while (!lu_.split('\n').contains(ligne)) {
      if (limite.hasExpired()) return false;
      const bool attendu = processus_.waitForReadyRead(int(limite.remainingTime()));
      // Standard output in text mode: lines end with CR LF.
      lu_ += processus_.readAllStandardOutput().replace("\r", "");
      // The read just above drained what the exited process left, so this last check settles the
      // answer instead of waiting out the deadline.
      if (!attendu && processus_.state() != QProcess::Running) return lu_.split('\n').contains(ligne);
    }
    return true;
  }
  bool AttendFin() { return processus_.waitForFinished(Millisecondes(DelaiProcessus)); }
  int CodeSortie() const { return processus_.exitCode(); }
  // A process already stopped is left alone, so a test may call Tue and the destructor may call it
  // again.
  void Tue() {
    if (processus_.state() == QProcess::NotRunning) return;
    processus_.kill();  // TerminateProcess: nothing of the copy runs any more
    processus_.waitForFinished(Millisecondes(DelaiProcessus));
  }
  const QByteArray& Lu() const { return lu_; }

 private:
  QProcess processus_;
  QByteArray lu_;
};

// ---------------------------------------------------------------- markers

TEST(Win32NamedMarker, CreeUneFoisPuisPresentJusquALaDestruction) {
  const QString nom = NomUnique("Mesurial-essai");
  {
    // Each NamedMarker holds its own handle. Only the one that created the object reports Detenu;
    // one that opened an existing object does not.
    NamedMarker premier;
    EXPECT_EQ(premier.CreateOrOpen(nom), NamedMarker::Etat::CreeMaintenant);
    EXPECT_TRUE(premier.Detenu());
    NamedMarker second;
    EXPECT_EQ(second.CreateOrOpen(nom), NamedMarker::Etat::DejaPresent);
    EXPECT_FALSE(second.Detenu());
    // A longer name is a different object, even though it begins with the first name.
    NamedMarker autreNom;
    EXPECT_EQ(autreNom.CreateOrOpen(nom + "x"), NamedMarker::Etat::CreeMaintenant);
    // The object other programs of the system look for.
    const HANDLE vu = OpenSemaphoreW(SYNCHRONIZE, FALSE, nom.toStdWString().c_str());
    EXPECT_NE(vu, nullptr);
    if (vu) CloseHandle(vu);
  }
  // All three holders are gone at the end of the scope, so the system object is gone as well and
  // the same name is created anew.
  NamedMarker apres;
  EXPECT_EQ(apres.CreateOrOpen(nom), NamedMarker::Etat::CreeMaintenant);
}

// The system closes a killed process's handles, so its marker disappears even though no destructor
// ran in that process.
TEST(Win32NamedMarker, DisparaitAvecUnProcessusTue) {
  const QString nom = NomUnique("Mesurial-tue");
  Copie detenteur({"marqueur", nom});
  // Waiting for "cree" ensures the helper has created the marker before this process looks for it.
  ASSERT_TRUE(detenteur.AttendLigne("cree")) << detenteur.Lu().toStdString();
  {
    NamedMarker pendant;
    EXPECT_EQ(pendant.CreateOrOpen(nom), NamedMarker::Etat::DejaPresent);
  }
  detenteur.Tue();
  NamedMarker apres;
  EXPECT_EQ(apres.CreateOrOpen(nom), NamedMarker::Etat::CreeMaintenant);
}

TEST(Win32NamedMarker, EspaceDeNoms) {
  // With the variable unset the name passes unchanged; with it set to "essai42", "-essai42" is
  // appended. It is unset at the end so later tests see plain names.
  EXPECT_EQ(NamedMarker::NomSemaphore("Mesurial"), "Mesurial");
  qputenv("ZELOR_MARKER_NAMESPACE", "essai42");
  EXPECT_EQ(NamedMarker::NomSemaphore("Mesurial"), "Mesurial-essai42");
  qunsetenv("ZELOR_MARKER_NAMESPACE");
}

// ---------------------------------------------------------------- registry

// Values under a key of the test's own, removed at the end.
class Win32Registre : public ::testing::Test {
 protected:
  // RegDeleteTreeW removes the key with all its subkeys and values, so each test leaves
  // HKEY_CURRENT_USER as it found it.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, racine_.toStdWString().c_str()); }

  // Subkeys are given with a leading backslash, so "\\Mesurial" gives
  // "Software\\ZelorEssai-<pid>-<n>\\Mesurial".
  QString Cle(const QString& sousCle) const { return racine_ + sousCle; }
  // RegSetKeyValueW creates any missing keys along the path, so the tests never create keys before
  // writing.
  void Ecrit(const QString& sousCle, const QString& nom, DWORD type, const void* donnees, DWORD taille) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Cle(sousCle).toStdWString().c_str(), nom.toStdWString().c_str(),
                              type, donnees, taille),
              ERROR_SUCCESS);
  }
  // The size is in bytes and counts the terminating NUL: a 3-character string takes (3 + 1) * 2 =
  // 8 bytes.
  void EcritTexte(const QString& sousCle, const QString& nom, DWORD type, const std::wstring& texte) {
    Ecrit(sousCle, nom, type, texte.c_str(), static_cast<DWORD>((texte.size() + 1) * sizeof(wchar_t)));
  }

  // Each fixture instance takes the next counter value, so no two tests share a key.
  const QString racine_ = "Software\\" + NomUnique("ZelorEssai");
};

TEST_F(Win32Registre, CheminsDeMesurialEtValeursQuiNeSontPasDuTexte) {
  const std::wstring programme = L"C:\\Program Files\\Mesurial 3\\Mesurial.exe";
  const std::wstring accentue = L"C:\\Programmes\\Mesurial été\\mesurial.exe";
  EcritTexte("\\Mesurial\\Mesurial", "Path", REG_SZ, programme);
  EcritTexte("\\Mesurial", "Path", REG_SZ, accentue);
  const DWORD nombre = 42;
  Ecrit("\\Mesurial", "Nombre", REG_DWORD, &nombre, sizeof nombre);
  const unsigned char octets[] = {'a', 'b', 0};
  Ecrit("\\Mesurial", "Octets", REG_BINARY, octets, sizeof octets);
  EcritTexte("\\Mesurial", "Developpe", REG_EXPAND_SZ, L"%SystemRoot%\\mesurial.exe");
  // 600 characters, more than MAX_PATH, so a read limited to a path-sized buffer would come up
  // short.
  const std::wstring long_(600, L'x');
  EcritTexte("\\Mesurial", "Long", REG_SZ, long_);

  struct Cas {
    QString cle, valeur, attendu;
  };
  const Cas cas[] = {
      {"\\Mesurial\\Mesurial", "Path", QString::fromStdWString(programme)},
      {"\\Mesurial", "Path", QString::fromStdWString(accentue)},
      {"\\Mesurial", "Nombre", ""},
      {"\\Mesurial", "Octets", ""},
      {"\\Mesurial", "Long", QString::fromStdWString(long_)},
      {"\\Mesurial", "Absente", ""},
      {"\\Absente", "Path", ""},
  };
  for (const Cas& c : cas) {
    // The expectations show that a DWORD, a binary value, a missing value and a missing key all
    // read as "", so a caller cannot tell these cases apart from the result.
    EXPECT_EQ(LitValeurRegistre(Cle(c.cle), c.valeur), c.attendu) << c.cle.toStdString() << " " << c.valeur.toStdString();
  }
  // An expandable string is a string: its variables are replaced.
  const QString developpe = LitValeurRegistre(Cle("\\Mesurial"), "Developpe");
  EXPECT_TRUE(developpe.endsWith("\\mesurial.exe")) << developpe.toStdString();
  EXPECT_FALSE(developpe.contains('%')) << developpe.toStdString();
}

TEST_F(Win32Registre, EcritureRelue) {
  const QString chemin = "C:\\Program Files\\Mesurial 3\\Mesurial.exe";
  ASSERT_TRUE(EcritValeurRegistre(Cle("\\Mesurial\\Mesurial"), "Path", chemin));
  EXPECT_EQ(LitValeurRegistre(Cle("\\Mesurial\\Mesurial"), "Path"), chemin);
  // RegGetValueW is called directly to see the stored type, which LitValeurRegistre does not
  // report. taille is counted in bytes, not characters.
  wchar_t lu[MAX_PATH] = {};
  DWORD taille = sizeof lu;
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Cle("\\Mesurial\\Mesurial").toStdWString().c_str(), L"Path",
                         RRF_RT_ANY, &type, lu, &taille),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(FichierRegistre(), "HKEY_CURRENT_USER");
}

// ---------------------------------------------------------------- launcher

class Win32Lanceur : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dossier_.isValid());
    // "avec espace" holds the program whose path contains a blank; "sortie" collects what each
    // started copy writes.
    QDir(dossier_.path()).mkpath("avec espace");
    QDir(dossier_.path()).mkpath("sortie");
    // What an unquoted "...\avec espace\mon prog.exe" would start instead.
    ASSERT_TRUE(QFile::copy(Aide(), dossier_.filePath("avec.exe")));
    ASSERT_TRUE(QFile::copy(Aide(), dossier_.filePath("avec espace/mon prog.exe")));
    // Set before any launch, so every copy that LanceCommande starts finds its output directory
    // here.
    qputenv("LANCEUR_SORTIE", QDir::toNativeSeparators(dossier_.filePath("sortie")).toLocal8Bit());
  }
  void TearDown() override { qunsetenv("LANCEUR_SORTIE"); }

  QString Programme() const { return QDir::toNativeSeparators(dossier_.filePath("avec espace/mon prog.exe")); }
  // Each copy writes to a file named after its executable: "mon prog" writes sortie/mon prog.txt
  // and "avec" writes sortie/avec.txt.
  QString Sortie(const QString& nom) const { return dossier_.filePath("sortie/" + nom + ".txt"); }
  QByteArray LitSortie(const QString& nom) const {
    QFile f(Sortie(nom));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dossier_;
};

TEST_F(Win32Lanceur, CheminAvecEspacesEtModeDAffichage) {
  struct Cas {
    QString ligne;
    AffichageLancement affichage;
    QByteArray attendu;  // what "mon prog" writes
  };
  const Cas cas[] = {
      {Programme(), AffichageLancement::Normal, "show=" + QByteArray::number(SW_SHOWDEFAULT)},
      {Programme(), AffichageLancement::MinimiseSansActiver, "show=" + QByteArray::number(SW_SHOWMINNOACTIVE)},
      {'"' + Programme() + "\" cite", AffichageLancement::Normal,
       "show=" + QByteArray::number(SW_SHOWDEFAULT) + " cite"},
  };
  for (const Cas& c : cas) {
    // Removing the previous output makes the wait below end only on this launch's file. The
    // expected text shows the show mode received: Normal gives SW_SHOWDEFAULT, MinimiseSansActiver
    // gives SW_SHOWMINNOACTIVE, and words after a quoted path follow it.
    QFile::remove(Sortie("mon prog"));
    ASSERT_TRUE(LanceCommande(c.ligne, c.affichage)) << c.ligne.toStdString();
    EXPECT_TRUE(AttendsQue([&] { return !LitSortie("mon prog").isEmpty(); })) << c.ligne.toStdString();
    EXPECT_EQ(LitSortie("mon prog"), c.attendu) << c.ligne.toStdString();
  }
  // No avec.txt means nothing started avec.exe with the rest of the path as its argument.
  EXPECT_FALSE(QFile::exists(Sortie("avec"))) << "the path was cut at its first blank";
}

TEST_F(Win32Lanceur, LignesRefuseesEtLigneDonneeAuSysteme) {
  // Empty, blank, unknown-program and missing-file lines all fail without starting anything.
  for (const QString& ligne : {QString(), QString("   "), QString("zelor-programme-absent-42"),
                               QString(dossier_.filePath("absent.exe"))}) {
    EXPECT_FALSE(LanceCommande(ligne)) << ligne.toStdString();
  }
  // LigneDeCommande quotes a bare path to an existing file. It leaves a line that is already
  // quoted as given, and passes "Mesurial ServeurDDE", which names no file, unchanged.
  const std::pair<QString, QString> lignes[] = {
      {Programme(), '"' + Programme() + '"'},
      {'"' + Programme() + "\" a", '"' + Programme() + "\" a"},
      {"Mesurial ServeurDDE", "Mesurial ServeurDDE"},
  };
  for (const auto& [ligne, attendu] : lignes) EXPECT_EQ(LigneDeCommande(ligne).toStdString(), attendu.toStdString());
}

// ---------------------------------------------------------------- single instance

// A window of a class of the test's choosing, which counts the restore
// commands it receives.
class FenetreEssai {
 public:
  // Registers a class of the test's own and creates a zero-sized popup with the given text, which
  // is never shown. SingleInstance can then find it by class and title as it would find the
  // program's window.
  FenetreEssai(const QString& classe, const QString& texte) : classe_(classe.toStdWString()) {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = Procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = classe_.c_str();
    RegisterClassExW(&description);
    fenetre_ = CreateWindowExW(0, classe_.c_str(), texte.toStdWString().c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(fenetre_, nullptr);
    // Stored only after CreateWindowExW returns, so messages sent during creation find no object;
    // Procedure checks moi for that case.
    SetWindowLongPtrW(fenetre_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // The window is destroyed first, because a class that still has windows cannot be unregistered.
  ~FenetreEssai() {
    DestroyWindow(fenetre_);
    UnregisterClassW(classe_.c_str(), GetModuleHandleW(nullptr));
  }
  int Restaurations() const { return restaurations_; }

 private:
  static LRESULT CALLBACK Procedure(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* moi = reinterpret_cast<FenetreEssai*>(GetWindowLongPtrW(fenetre, GWLP_USERDATA));
    // The system uses the four low bits of wParam internally, so they are masked off before the
    // comparison with SC_RESTORE.
    if (moi && message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
      ++moi->restaurations_;
      return 0;
    }
    return DefWindowProcW(fenetre, message, wParam, lParam);
  }

  std::wstring classe_;
  HWND fenetre_ = nullptr;
  int restaurations_ = 0;
};

TEST(Win32SingleInstance, PremiereCopieEtSaFenetreDApplication) {
  const QString marqueur = NomUnique("ZelorEssai");
  SingleInstance premiere(marqueur);
  int restaurations = 0;
  int minimisations = 0;
  QObject::connect(&premiere, &SingleInstance::RestaurationDemandee, [&] { ++restaurations; });
  QObject::connect(&premiere, &SingleInstance::MinimisationDemandee, [&] { ++minimisations; });
  // Premiere creates a hidden top-level window of the marker's class titled Titre. A second
  // SingleInstance on the same marker restores that window, and the first copy receives this as
  // RestaurationDemandee. A minimize arrives as MinimisationDemandee.
  ASSERT_EQ(premiere.Verifie(Titre), SingleInstance::Resultat::Premiere);

  const HWND fenetre = FindWindowW(SingleInstance::NomClasseFenetre(marqueur).toStdWString().c_str(),
                                   Titre.toStdWString().c_str());
  ASSERT_NE(fenetre, nullptr);
  EXPECT_FALSE(IsWindowVisible(fenetre));
  EXPECT_EQ(GetAncestor(fenetre, GA_PARENT), GetDesktopWindow()) << "a top-level window";

  {
    SingleInstance seconde(marqueur);
    EXPECT_EQ(seconde.Verifie(Titre), SingleInstance::Resultat::AutreRestauree);
  }
  EXPECT_TRUE(AttendsQue([&] { return restaurations == 1; }));
  PostMessageW(fenetre, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(AttendsQue([&] { return minimisations == 1; }));
  // Any other command is left to the system.
  PostMessageW(fenetre, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // The maximize must change neither count, while the earlier restore and minimize each still
  // count once.
  EXPECT_TRUE(AttendsQue([&] { return minimisations == 1 && restaurations == 1; }));
}

// When the first SingleInstance is destroyed it releases the marker, so the next one is Premiere
// again and owns a window of the class.
TEST(Win32SingleInstance, MarqueurLibereQuandLaCopieSeTermine) {
  const QString marqueur = NomUnique("ZelorEssai");
  {
    SingleInstance premiere(marqueur);
    ASSERT_EQ(premiere.Verifie(Titre), SingleInstance::Resultat::Premiere);
  }
  SingleInstance suivante(marqueur);
  EXPECT_EQ(suivante.Verifie(Titre), SingleInstance::Resultat::Premiere);
  EXPECT_NE(FindWindowW(SingleInstance::NomClasseFenetre(marqueur).toStdWString().c_str(), nullptr), nullptr);
}

// The marker is there but its window is not the program's: a window of
// another class with the title is skipped and the copy starts beside it; one
// of the class whose text goes on after the title is taken.
TEST(Win32SingleInstance, ClasseEtTitreDeLaFenetre) {
  struct Cas {
    const char* nom;
    bool memeClasse;
    QString texte;
    SingleInstance::Resultat attendu;
  };
  const Cas cas[] = {
      {"autre classe, meme titre", false, Titre, SingleInstance::Resultat::SansReponse},
      {"meme classe, titre prolonge", true, Titre + " - essai", SingleInstance::Resultat::AutreRestauree},
      {"meme classe, titre plus court", true, Titre.left(Titre.size() - 1), SingleInstance::Resultat::SansReponse},
      {"meme classe, autre casse", true, Titre.toUpper(), SingleInstance::Resultat::SansReponse},
  };
  for (const Cas& c : cas) {
    const QString marqueur = NomUnique("ZelorEssai");
    // The test creates the marker itself, so the copy finds it present but held by no
    // SingleInstance, and has only the window to go on. The class must match, and Titre must begin
    // the window text with the same case; otherwise the result is SansReponse.
    const HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, marqueur.toStdWString().c_str());
    ASSERT_NE(semaphore, nullptr);
    {
      const QString classe = c.memeClasse ? SingleInstance::NomClasseFenetre(marqueur) : NomUnique("AutreClasse");
      FenetreEssai fenetre(classe, c.texte);
      SingleInstance copie(marqueur);
      EXPECT_EQ(copie.Verifie(Titre), c.attendu) << c.nom;
      if (c.attendu == SingleInstance::Resultat::AutreRestauree) {
        EXPECT_TRUE(AttendsQue([&] { return fenetre.Restaurations() == 1; })) << c.nom;
      } else {
        // Lets a posted restore be handled before the check that none arrived.
        QCoreApplication::processEvents();
        EXPECT_EQ(fenetre.Restaurations(), 0) << c.nom;
      }
    }
    // Closed at the end of each case, after the window and the copy are gone, so the next case
    // starts with no marker of this name.
    CloseHandle(semaphore);
  }
}

// Copies in processes of their own, as a user starts the program twice.
TEST(Win32SingleInstance, SecondeCopieRestaureLaPremiereEtSeTermine) {
  const QString marqueur = NomUnique("ZelorEssai");
  // Held by unique_ptr so the first copy can be killed partway through the test.
  auto premiere = std::make_unique<Copie>(QStringList{"instance", marqueur, Titre});
  ASSERT_TRUE(premiere->AttendLigne("premiere")) << premiere->Lu().toStdString();

  Copie seconde({"instance", marqueur, Titre});
  // The second copy exits on its own with code 0 once it has restored the first. Its "restauree"
  // and the first copy's "restauration" show both sides of the exchange.
  ASSERT_TRUE(seconde.AttendFin());
  EXPECT_EQ(seconde.CodeSortie(), 0);
  EXPECT_TRUE(seconde.AttendLigne("restauree")) << seconde.Lu().toStdString();
  EXPECT_TRUE(premiere->AttendLigne("restauration")) << premiere->Lu().toStdString();

  // A copy killed leaves no marker behind.
  premiere.reset();
  Copie suivante({"instance", marqueur, Titre});
  EXPECT_TRUE(suivante.AttendLigne("premiere")) << suivante.Lu().toStdString();
}

// ---------------------------------------------------------------- port holder

TEST(Win32DetenteurPort, AucunDetenteurNomme) {
  // DetenteurPort names no holder for a port that nothing holds. MessagePortTenu(1) gives text
  // that contains "COM1" and the French phrase saying the port is already used by another program.
  EXPECT_FALSE(DetenteurPort("\\\\.\\COM1"));
  const std::string message = MessagePortTenu(1);
  EXPECT_NE(message.find("COM1"), std::string::npos) << message;
  EXPECT_NE(message.find(" est déjà utilisé par un autre programme"), std::string::npos) << message;
}

}  // namespace
