/*
 * Turns the argument list into a TDemandeScan or a French error message, without contacting the
 * instrument. AnalyseLigne takes the first argument as the command, then walks the rest. It looks
 * each option up in the static table that Options builds and checks that the option belongs to the
 * command. It then takes the option's values from "=" or from the following arguments and applies
 * them through the option's function, which validates them and fills the request. Arguments that
 * are not options are kept as positionals, and Complete then checks the combinations each command
 * needs; the first error ends the parse.
 */
#include "tools/zelor-scan/LigneCommande.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/Labutil.h"
#include "measure/PlanningLectures.h"
#include "platform/DeviceMap.h"

namespace {

// Inclusive bounds for the --attente seconds and for the readings lire --n may average.
constexpr int AttenteMini = 1;
constexpr int AttenteMaxi = 3600;
constexpr int LecturesMini = 1;
constexpr int LecturesMaxi = 1000;
// A kinetics run lasts at most a week, and makes no more readings than its
// file may hold and be read back.
constexpr double DureeMaxiS = 7 * 24 * 3600;
// Caps both --nombre and the number of readings a --duree implies, as Complete computes it.
constexpr int LecturesCinetiqueMaxi = 100000;

// Maps each command word to its enum value; AnalyseLigne matches the word exactly, case included.
struct TNomCommande {
  const char* nom;
  TCommandeScan commande;
};
constexpr TNomCommande Commandes[] = {
    {"identify", TCommandeScan::Identifie}, {"blanc", TCommandeScan::Blanc}, {"spectre", TCommandeScan::Spectre},
    {"aller", TCommandeScan::Aller},        {"lire", TCommandeScan::Lire},  {"cinetique", TCommandeScan::Cinetique},
};

// A separate literal used in the messages for a missing or unknown command; adding an entry to
// Commandes does not change it.
const QString ListeCommandes = QStringLiteral("identify, blanc, spectre, aller, lire, cinetique");

using TApplique = std::function<QString(const QStringList& valeurs, TDemandeScan& d)>;

// One entry of the option table: its spellings, how many following arguments it takes, the
// commands it is allowed for, and the function that checks the values, writes them into the
// request and returns an empty string on success or the error text.
struct TOption {
  QStringList noms;
  // 0 for a flag, 3 for --param, 1 for the others; AnalyseLigne accepts the "--name=value" form
  // only when this is 1.
  int nbValeurs;
  // Commands the option belongs to; empty: every command.
  std::vector<TCommandeScan> pour;
  TApplique applique;
};

// Trims spaces, then parses; nullopt for anything toInt rejects, such as "500nm", "5.5" or a
// number beyond int.
std::optional<int> Entier(const QString& texte) {
  bool ok = false;
  const int n = texte.trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

// Writes the parsed value, or nullopt, into cible and returns a message naming the option when the
// text is not an integer; no range is checked here.
QString LitLongueurOnde(const QString& texte, std::optional<int>& cible, const QString& option) {
  cible = Entier(texte);
  if (!cible) return QStringLiteral("%1 attend une longueur d'onde entière en nm, pas « %2 »").arg(option, texte);
  return {};
}

// Seconds, with a point or a comma.
std::optional<double> Secondes(const QString& texte) {
  bool ok = false;
  QString t = texte.trimmed();
  t.replace(',', '.');
  const double s = t.toDouble(&ok);
  return ok && std::isfinite(s) ? std::optional<double>(s) : std::nullopt;
}

QString LitIntervalle(const QString& texte, TDemandeScan& d) {
  const std::optional<double> s = Secondes(texte);
  // Both bounds are inclusive; the lower one is printed with a decimal comma, as the French
  // messages write numbers.
  if (!s || *s < kIntervalleMiniS || *s > kIntervalleMaxiS)
    return QStringLiteral("--intervalle attend un nombre de secondes de %1 à %2, pas « %3 »")
        .arg(QString::number(kIntervalleMiniS).replace('.', ','))
        .arg(kIntervalleMaxiS)
        .arg(texte);
  d.intervalle = *s;
  return {};
}

QString LitDuree(const QString& texte, TDemandeScan& d) {
  const std::optional<double> s = Secondes(texte);
  // Zero and negative durations are refused; the upper limit is one week, 7 × 24 × 3600 = 604800
  // s.
  if (!s || *s <= 0 || *s > DureeMaxiS)
    return QStringLiteral("--duree attend un nombre de secondes positif jusqu'à %1, pas « %2 »")
        .arg(DureeMaxiS)
        .arg(texte);
  d.duree = *s;
  return {};
}

QString LitNombre(const QString& texte, TDemandeScan& d) {
  const auto n = Entier(texte);
  // --nombre uses the kinetics cap, not the 1000-reading limit of lire --n, but writes the same
  // nbLectures field.
  if (!n || *n < LecturesMini || *n > LecturesCinetiqueMaxi)
    return QStringLiteral("--nombre attend un nombre de lectures de %1 à %2").arg(LecturesMini).arg(LecturesCinetiqueMaxi);
  d.nbLectures = *n;
  return {};
}

const std::vector<TOption>& Options() {
  using C = TCommandeScan;
  // Built on the first call and never changed afterwards; Cherche returns pointers into this
  // vector, which stay valid for the rest of the program.
  static const std::vector<TOption> options = {
      {{"--from"}, 1, {C::Blanc, C::Spectre},
       [](const QStringList& v, TDemandeScan& d) { return LitLongueurOnde(v[0], d.debut, "--from"); }},
      {{"--to"}, 1, {C::Blanc, C::Spectre},
       [](const QStringList& v, TDemandeScan& d) { return LitLongueurOnde(v[0], d.fin, "--to"); }},
      {{"-o", "--output"}, 1, {C::Spectre, C::Cinetique},
       [](const QStringList& v, TDemandeScan& d) {
         d.sortie = v[0];
         return QString();
       }},
      {{"--comment"}, 1, {C::Spectre, C::Cinetique},
       [](const QStringList& v, TDemandeScan& d) {
         d.commentaire = v[0];
         return QString();
       }},
      {{"--param"}, 3, {C::Spectre, C::Cinetique},
       [](const QStringList& v, TDemandeScan& d) {
         // The name must not be blank, and the unit is taken as given, even empty; the value is
         // refused when TexteVersReel gives ValeurIndefinie, yet it is stored as the typed text.
         if (v[0].trimmed().isEmpty()) return QStringLiteral("--param : le nom du paramètre est vide");
         if (TexteVersReel(v[2].toStdString()) == ValeurIndefinie)
           return QStringLiteral("--param : la valeur « %1 » n'est pas un nombre").arg(v[2]);
         // A second --param replaces the first: only one is kept.
         d.parametre = TParametreScan{v[0], v[1], v[2]};
         return QString();
       }},
      {{"--lambda"}, 1, {C::Lire, C::Cinetique},
       [](const QStringList& v, TDemandeScan& d) {
         return LitLongueurOnde(v[0], d.lambdaLecture, "--lambda");
       }},
      {{"--n"}, 1, {C::Lire},
       [](const QStringList& v, TDemandeScan& d) {
         const auto n = Entier(v[0]);
         // lire --n is limited to 1..1000, a narrower range than the kinetics --nombre.
         if (!n || *n < LecturesMini || *n > LecturesMaxi)
           return QStringLiteral("--n attend un nombre de lectures de %1 à %2")
               .arg(LecturesMini)
               .arg(LecturesMaxi);
         d.nbLectures = *n;
         return QString();
       }},
      {{"--intervalle"}, 1, {C::Cinetique},
       [](const QStringList& v, TDemandeScan& d) { return LitIntervalle(v[0], d); }},
      {{"--duree"}, 1, {C::Cinetique}, [](const QStringList& v, TDemandeScan& d) { return LitDuree(v[0], d); }},
      {{"--nombre"}, 1, {C::Cinetique}, [](const QStringList& v, TDemandeScan& d) { return LitNombre(v[0], d); }},
      {{"--brut"}, 0, {C::Lire, C::Cinetique},
       [](const QStringList&, TDemandeScan& d) {
         d.brut = true;
         return QString();
       }},
      {{"--port"}, 1, {},
       [](const QStringList& v, TDemandeScan& d) {
         // Allowed for every command, since its list of commands is empty; the number PortNumberOf
         // gives is stored, and any text it rejects is an error.
         const auto n = PortNumberOf(v[0].trimmed().toStdString());
         if (!n) return QStringLiteral("--port attend un port COMn (COM1, COM2…), pas « %1 »").arg(v[0]);
         d.port = *n;
         return QString();
       }},
      {{"--ini"}, 1, {},
       [](const QStringList& v, TDemandeScan& d) {
         // Only an empty name is refused; whether the file exists is not looked at here.
         if (v[0].isEmpty()) return QStringLiteral("--ini attend un nom de fichier");
         d.ini = v[0];
         return QString();
       }},
      {{"--attente"}, 1, {C::Blanc, C::Spectre, C::Aller, C::Lire, C::Cinetique},
       [](const QStringList& v, TDemandeScan& d) {
         const auto n = Entier(v[0]);
         if (!n || *n < AttenteMini || *n > AttenteMaxi)
           return QStringLiteral("--attente attend un nombre de secondes de %1 à %2").arg(AttenteMini).arg(AttenteMaxi);
         d.attente = *n;
         return QString();
       }},
      {{"--json"}, 0, {},
       [](const QStringList&, TDemandeScan& d) {
         // AnalyseLigne has already set this from the raw list; the entry exists so that the flag
         // is accepted as a known option.
         d.json = true;
         return QString();
       }},
      {{"--quiet", "-q"}, 0, {},
       [](const QStringList&, TDemandeScan& d) {
         d.silencieux = true;
         return QString();
       }},
  };
  return options;
}

// Compares against every spelling of every option; nullptr for an unknown name, which AnalyseLigne
// then keeps as a positional when it is a number.
const TOption* Cherche(const QString& nom) {
  for (const TOption& o : Options())
    if (o.noms.contains(nom)) return &o;
  return nullptr;
}

bool Accepte(const TOption& o, TCommandeScan c) {
  // An empty list means every command.
  if (o.pour.empty()) return true;
  for (TCommandeScan p : o.pour)
    if (p == c) return true;
  return false;
}

// Checks what each command needs once every option is read.
QString Complete(TDemandeScan& d, const QStringList& positionnels) {
  // Only aller takes a positional, and exactly one, its wavelength; any positional given to
  // another command is refused, naming the first one.
  const bool aller = d.commande == TCommandeScan::Aller;
  if (aller && positionnels.size() != 1)
    return QStringLiteral("« aller » attend une longueur d'onde en nm, par exemple : zelor-scan aller 500");
  if (!aller && !positionnels.isEmpty())
    return QStringLiteral("argument en trop pour « %1 » : « %2 »").arg(d.nomCommande, positionnels.front());
  if (aller) {
    std::optional<int> lambda;
    if (QString erreur = LitLongueurOnde(positionnels.front(), lambda, "aller"); !erreur.isEmpty()) return erreur;
    d.lambda = *lambda;
  }
  // Without --lambda there is no averaged reading, so --n or --brut given alone is refused.
  if (d.commande == TCommandeScan::Lire && !d.lambdaLecture && (d.nbLectures || d.brut))
    return QStringLiteral("--n et --brut vont avec --lambda N : zelor-scan lire --lambda 500 --n 5");
  if (d.commande == TCommandeScan::Cinetique) {
    if (!d.lambdaLecture) return QStringLiteral("« cinetique » attend la longueur d'onde : --lambda 500");
    // 0 is the struct's default and is taken here as --intervalle not given.
    if (d.intervalle == 0) return QStringLiteral("« cinetique » attend l'intervalle entre les lectures : --intervalle 2");
    // Exactly one of the two is required: given both or neither, the two has_value() results are
    // equal.
    if (d.duree.has_value() == d.nbLectures.has_value())
      return QStringLiteral("« cinetique » attend soit --duree S, soit --nombre K (l'un des deux)");
    // A run of duree seconds with a reading every intervalle seconds makes duree/intervalle + 1
    // readings, the first one included: --duree 60 --intervalle 2 gives 31, while --duree 604800
    // --intervalle 1 gives 604801 and is refused.
    if (d.duree && *d.duree / d.intervalle + 1 > LecturesCinetiqueMaxi)
      return QStringLiteral("--duree %1 s toutes les %2 s : plus de %3 lectures")
          .arg(*d.duree)
          .arg(d.intervalle)
          .arg(LecturesCinetiqueMaxi);
    if (d.sortie.isEmpty())
      return QStringLiteral("« cinetique » attend le fichier à écrire : -o cinetique.csv (ou .jdx)");
  }
  if (d.commande == TCommandeScan::Spectre && d.sortie.isEmpty())
    return QStringLiteral("« spectre » attend le fichier à écrire : -o echantillon.jdx (ou .csv, .txt)");
  // Equal bounds are refused along with reversed ones; a single bound alone is not compared.
  if (d.debut && d.fin && *d.fin <= *d.debut)
    return QStringLiteral("bornes inversées : --from %1 doit être inférieur à --to %2").arg(*d.debut).arg(*d.fin);
  return {};
}

}  // namespace

// Stops at the first error, which it returns in erreur, with the request holding whatever was
// filled before it.
TAnalyseLigne AnalyseLigne(const QStringList& arguments) {
  TAnalyseLigne r;
  TDemandeScan& d = r.demande;
  auto echec = [&r](const QString& erreur) {
    r.erreur = erreur;
    return r;
  };
  // --json and --quiet count even on a bad line, so a script still gets its object.
  d.json = arguments.contains("--json");
  d.silencieux = arguments.contains("--quiet") || arguments.contains("-q");
  if (arguments.isEmpty()) return echec(QStringLiteral("commande manquante (%1)").arg(ListeCommandes));
  // --help or -h anywhere on the line wins over everything, even an unknown command or a bad
  // option; nothing else is parsed then.
  if (arguments.contains("--help") || arguments.contains("-h")) {
    d.commande = TCommandeScan::Aide;
    return r;
  }
  d.nomCommande = arguments.front();
  bool connue = false;
  // No break: each entry is compared, and the command names are all distinct.
  for (const TNomCommande& c : Commandes) {
    if (d.nomCommande == QLatin1String(c.nom)) {
      d.commande = c.commande;
      connue = true;
    }
  }
  if (!connue)
    return echec(QStringLiteral("commande inconnue « %1 » (%2)").arg(d.nomCommande, ListeCommandes));

  QStringList positionnels;
  // Starts at 1 because arguments[0] is the command word; the loop also advances i when an option
  // takes the arguments that follow it.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString nom = arguments[i];
    QStringList valeurs;
    // "--to=700" as well as "--to 700".
    if (const qsizetype egal = nom.indexOf('='); nom.startsWith("--") && egal > 0) {
      valeurs << nom.mid(egal + 1);
      nom = nom.left(egal);
    }
    const TOption* o = Cherche(nom);
    if (o == nullptr) {
      // A negative number is a value, not an option.
      if (nom.startsWith('-') && !Entier(nom)) return echec(QStringLiteral("option inconnue « %1 »").arg(nom));
      positionnels << nom;
      continue;
    }
    if (!Accepte(*o, d.commande))
      return echec(QStringLiteral("l'option %1 ne s'applique pas à « %2 »").arg(nom, d.nomCommande));
    // "--brut=1" or "--param=a" is refused, since the "=" form carries exactly one value.
    if (!valeurs.isEmpty() && o->nbValeurs != 1)
      return echec(QStringLiteral("l'option %1 ne prend pas de valeur après « = »").arg(nom));
    // Takes the missing values from the next arguments, whatever they look like: "-o --json"
    // stores "--json" as the file name, and json is already on from the earlier scan.
    while (valeurs.size() < o->nbValeurs) {
      if (++i >= arguments.size())
        return echec(QStringLiteral("l'option %1 attend %2 valeur(s)").arg(nom).arg(o->nbValeurs));
      valeurs << arguments[i];
    }
    if (QString erreur = o->applique(valeurs, d); !erreur.isEmpty()) return echec(erreur);
  }
  // Runs only after every argument has been applied, so the checks see the whole request whatever
  // the order of the options.
  if (QString erreur = Complete(d, positionnels); !erreur.isEmpty()) return echec(erreur);
  return r;
}

// %1 takes the default --attente of a fresh TDemandeScan (30) and %2 takes LecturesParDefaut (3),
// since arg fills the lowest placeholder first.
QString AideScan() {
  return QStringLiteral(
      "Usage : zelor-scan <commande> [options]\n"
      "Pilote le spectrophotomètre ZELOR 1000 sans fenêtre, pour les scripts.\n"
      "\n"
      "Commandes :\n"
      "  identify                          nom, numéro, version et gamme du spectro\n"
      "  blanc [--from N] [--to N]         enregistre la ligne de base (début 325 à 549 nm,\n"
      "                                    fin 551 à 999 nm) dans le fichier de configuration\n"
      "  spectre -o FICHIER [--from N] [--to N] [--comment T] [--param NOM UNITE VALEUR]\n"
      "                                    mesure un spectre ; le format suit l'extension\n"
      "                                    (.jdx JCAMP-DX, .csv, .txt texte d'export)\n"
      "  aller N                           amène le spectro à N nm\n"
      "  lire                              une absorbance à la longueur d'onde actuelle\n"
      "  lire --lambda N [--n K] [--brut]  amène le spectro à N nm, moyenne et écart type de\n"
      "                                    K lectures (%2), moins la ligne de base à N nm\n"
      "                                    (--brut : sans la soustraire)\n"
      "  cinetique --lambda N --intervalle S (--duree S | --nombre K) -o FICHIER\n"
      "            [--brut] [--comment T] [--param NOM UNITE VALEUR]\n"
      "                                    une lecture toutes les S secondes (0,5 à 3600) à\n"
      "                                    N nm, moins la ligne de base à N nm ; le fichier\n"
      "                                    (.csv ou .jdx) puis l'ajustement du premier ordre\n"
      "\n"
      "Options communes :\n"
      "  --port COMn     port du spectro (par défaut celui du fichier de configuration)\n"
      "  --ini FICHIER   fichier de configuration (par défaut celui de la fenêtre zelor)\n"
      "  --json          un objet JSON sur la sortie standard\n"
      "  --quiet, -q     ni progression ni remarques\n"
      "  --attente S     attente maximale sans que la mesure avance (%1 s)\n"
      "\n"
      "Codes de sortie : 0 terminé, 1 spectro introuvable ou occupé, 2 ligne de commande\n"
      "incorrecte, 3 liaison perdue, 4 fichier non écrit, 5 arrêté (Ctrl+C, SIGTERM, SIGHUP ;\n"
      "les points d'un spectre ou d'une cinétique dans NOM-partiel.ext), 6 réponse\n"
      "incorrecte du spectro.\n")
      .arg(TDemandeScan{}.attente)
      .arg(LecturesParDefaut);
}
