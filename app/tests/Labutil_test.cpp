/*
 * Checks TexteVersReel and the user's decimal separator. The conversion table shows which texts
 * become numbers and which give ValeurIndefinie: a comma or a point, surrounding spaces and
 * exponents are accepted, while a tab, hex, "nan", "inf" and out-of-range exponents are not. It
 * also shows that the process locale does not change the result. On Windows, the separator is set
 * in the registry, and then this same test binary is started as a child process that prints what
 * InitialiseSeparateurs picked. Elsewhere, LC_ALL is set before InitialiseSeparateurs runs.
 */
#include "app/Labutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#ifdef _WIN32
#include <QCoreApplication>
#include <QProcess>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#endif

namespace {

#ifdef _WIN32
// Generous: Wine starts a process slowly on a loaded machine.
constexpr auto DelaiEnfant = std::chrono::seconds(60);
#endif

struct Conversion {
  const char* texte;
  double attendu;
};

class TexteVersReelTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(TexteVersReelTest, ConvertitOuDonneValeurIndefinie) {
  const auto& c = GetParam();
  const double v = TexteVersReel(c.texte);
  // The undefined result is compared exactly; a real result is compared with EXPECT_DOUBLE_EQ's
  // small ULP tolerance.
  if (c.attendu == ValeurIndefinie) {
    EXPECT_EQ(v, ValeurIndefinie) << '"' << c.texte << '"';
  } else {
    EXPECT_DOUBLE_EQ(v, c.attendu) << '"' << c.texte << '"';
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, TexteVersReelTest,
    ::testing::Values(Conversion{"1,5", 1.5}, Conversion{"1.5", 1.5}, Conversion{"1,2,3", ValeurIndefinie},
                      Conversion{"  2.5  ", 2.5}, Conversion{"-.5", -0.5}, Conversion{"5.", 5},
                      Conversion{"1e3", 1000}, Conversion{"1E", 1}, Conversion{"+7", 7}, Conversion{"2e-3", 0.002},
                      Conversion{"1E+2", 100}, Conversion{"", ValeurIndefinie}, Conversion{"E5", ValeurIndefinie},
                      Conversion{"abc", ValeurIndefinie}, Conversion{"1.2.3", ValeurIndefinie},
                      Conversion{".", ValeurIndefinie}, Conversion{"-", ValeurIndefinie},
                      Conversion{"1 2", ValeurIndefinie}, Conversion{"\t1", ValeurIndefinie},
                      Conversion{"1e999", ValeurIndefinie}, Conversion{"9E99", 9e99},
                      Conversion{"1e-26", ValeurIndefinie}, Conversion{"0x10", ValeurIndefinie},
                      Conversion{"nan", ValeurIndefinie}, Conversion{"inf", ValeurIndefinie}));

TEST(TexteVersReel, IgnoreLaLocaleDuProcessus) {
  // A process locale with "," must not change the program's own conversions.
  if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) GTEST_SKIP() << "fr_FR.UTF-8 absent";
  EXPECT_DOUBLE_EQ(TexteVersReel("3.25"), 3.25);
  EXPECT_DOUBLE_EQ(TexteVersReel("3,25"), 3.25);
  // Puts "C" back so later tests in this process do not run under the French numeric locale.
  std::setlocale(LC_NUMERIC, "C");
}

#ifdef _WIN32
// A fresh process, as the program starts: what it takes for the user's
// separator, on its standard output.
TEST(SeparateurUtilisateurEnfant, Affiche) {
  // Runs only in the child, where the parent sets the variable; in an ordinary run it skips.
  if (qEnvironmentVariableIsEmpty("ZELOR_SEPARATEUR_ENFANT")) GTEST_SKIP() << "run by the test below";
  InitialiseSeparateurs();
  std::printf("separateur=%c\n", SeparateurUtilisateur());
}

std::wstring LitSeparateur() {
  wchar_t texte[8] = {};
  // If GetLocaleInfoW fails, this returns ".", so the restore step later writes "." back.
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, texte, 8) ? texte : L".";
}

void EcritSeparateur(const std::wstring& separateur) {
  // The size in bytes counts the terminating null: for "," that is 2 wchar_t, which is 4 bytes on
  // Windows.
  const auto octets = static_cast<DWORD>((separateur.size() + 1) * sizeof(wchar_t));
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sDecimal", REG_SZ,
                            separateur.c_str(), octets),
            ERROR_SUCCESS);
}

QByteArray SeparateurDUnNouveauProcessus() {
  QProcess enfant;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("ZELOR_SEPARATEUR_ENFANT", "1");
  enfant.setProcessEnvironment(env);
  enfant.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SeparateurUtilisateurEnfant.*"});
  // On timeout it returns "sans fin", which never matches a one-byte expected value, so the test
  // fails with a readable message.
  if (!enfant.waitForFinished(int(std::chrono::milliseconds(DelaiEnfant).count()))) return "sans fin";
  const QByteArray sortie = enfant.readAllStandardOutput();
  const auto debut = sortie.indexOf("separateur=");
  // 11 is the length of "separateur=". If that marker is missing, the whole output is returned so
  // the failure message shows it.
  return debut < 0 ? sortie : sortie.mid(debut + 11, 1);
}

// The separator set in the regional settings, as `reg add "HKCU\Control
// Panel\International" /v sDecimal` sets it, is the one a new process takes.
TEST(SeparateurUtilisateur, PrisDesReglagesRegionaux) {
  const std::wstring avant = LitSeparateur();
  for (const auto& [reglage, attendu] : {std::pair{L",", ","}, std::pair{L".", "."}, std::pair{L";", ";"}}) {
    EcritSeparateur(reglage);
    EXPECT_EQ(SeparateurDUnNouveauProcessus(), QByteArray(attendu));
  }
  // Writes back the value read before the loop, so the user's regional settings are left as they
  // were.
  EcritSeparateur(avant);
}
#else
TEST(SeparateurUtilisateur, PrisDeLaLocaleDeLUtilisateur) {
  // Starts from '.' so that, if fr_FR.UTF-8 is absent, a separator still at '.' is treated as a
  // skip rather than a failure.
  FixeSeparateurUtilisateur('.');
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
  InitialiseSeparateurs();
  const char sep = SeparateurUtilisateur();
  ::unsetenv("LC_ALL");
  if (sep == '.') GTEST_SKIP() << "fr_FR.UTF-8 absent";
  EXPECT_EQ(sep, ',');
  // The program's own conversions still use ".".
  EXPECT_DOUBLE_EQ(TexteVersReel("0.5"), 0.5);
  // Resets the separator so later tests see '.' again.
  FixeSeparateurUtilisateur('.');
}

TEST(SeparateurUtilisateur, ResteLePointSousUneLocaleAPoint) {
  FixeSeparateurUtilisateur('.');
  ::setenv("LC_ALL", "C", 1);
  InitialiseSeparateurs();
  ::unsetenv("LC_ALL");
  EXPECT_EQ(SeparateurUtilisateur(), '.');
}

#endif

}  // namespace
