// Any bytes as a command sent to the program's DDE server: the server runs or
// refuses it without a crash, shows at most one message and asks for the
// focus at most once; a refused command shows nothing. The first byte
// picks the topic (the server's own, in either case, or the form's caption,
// which runs nothing); the rest is the command text.
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "export/TFormDDE.h"

namespace {

struct Serveur {
  int messages = 0;
  int focus = 0;
  TFormDDE form;

  Serveur()
      : form([this](TFormDDE::GenreMessage, const QString&) { ++messages; },
             [this] {
               ++focus;
               return focus % 2 == 0;
             }) {}
};

// No session bus, display or registry file: the parser alone is under test.
// Set once, before the application and the server exist.
Serveur& ServeurSansBus() {
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DISPLAY");
  qputenv("XDG_RUNTIME_DIR", "/nonexistent-zelor-runtime");
  qputenv("ZELOR_REGISTRY_FILE", "/nonexistent/registre.ini");
  static int argc = 1;
  static char nom[] = "zelor-fuzz";
  static char* argv[] = {nom, nullptr};
  static QCoreApplication application(argc, argv);
  static Serveur serveur;
  return serveur;
}

[[noreturn]] void Rompue(const char* promesse) {
  std::fprintf(stderr, "serveur DDE : %s\n", promesse);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static Serveur& serveur = ServeurSansBus();
  if (taille == 0) return 0;
  static const QString topics[] = {QString::fromLatin1(TFormDDE::kTopicServeur), QStringLiteral("serveurdde"),
                                   QString::fromLatin1(TFormDDE::kCaption)};
  const QString& topic = topics[donnees[0] % std::size(topics)];
  const QByteArray texte(reinterpret_cast<const char*>(donnees + 1), static_cast<qsizetype>(taille - 1));
  serveur.messages = 0;
  serveur.focus = 0;
  const auto ack = serveur.form.RecoitExecute(topic, texte);
  if (ack == DdeServeur::Acquittement::NonTraite) {
    if (serveur.messages + serveur.focus != 0) Rompue("commande refusée mais montrée");
  } else if (serveur.messages > 1 || serveur.focus > 1) {
    Rompue("plus d'un message ou d'une demande de focus");
  }
  return 0;
}
