/*
 * Turns the simulator's command-line arguments into a TSimOptions. DeclareOptions registers every
 * option on a QCommandLineParser, and LitOptions parses with it, rejecting unknown options and
 * stray positional arguments. LitTout then reads each option through a TLecteur, which
 * range-checks values and keeps only the first refusal message. AideOptions builds its own parser
 * from the same declarations to produce the help text. LitConcentration and LitReaction sit
 * outside the anonymous namespace, so other code can call them too.
 */
#include "tools/zelor-sim/SimOptions.h"

#include <QCommandLineParser>

namespace {

// --truncate alone cuts one text reply in this many.
constexpr int kTronqueTousParDefaut = 3;
// Bounds of a sample's concentration and of a reaction's rate (per second).
constexpr double kConcentrationMaxi = 1000;
constexpr double kVitesseMaxi = 1000;

// Gathers errors while every option is still read: ok turns false at the first refusal, and only
// that first message reaches erreur, so the user sees the earliest bad option in LitTout's order.
struct TLecteur {
  QCommandLineParser& parseur;
  QString* erreur;
  bool ok = true;

  // Any later refusal only keeps ok false; it never overwrites the message already written.
  void Refuse(const QString& option, const QString& pourquoi) {
    if (ok) *erreur = QStringLiteral("Option --%1 : %2").arg(option, pourquoi);
    ok = false;
  }

  // An option that is not given leaves the default already in cible. A value that does not parse
  // or is out of range also leaves cible unchanged and refuses it. For example, --noise 12 against
  // 0..10 gives "nombre entre 0 et 10 attendu".
  void Reel(const QString& option, double mini, double maxi, double* cible) {
    if (!parseur.isSet(option)) return;
    bool conv = false;
    const double v = parseur.value(option).toDouble(&conv);
    if (!conv || v < mini || v > maxi)
      Refuse(option, QStringLiteral("nombre entre %1 et %2 attendu").arg(mini).arg(maxi));
    else
      *cible = v;
  }

  // toInt fails on a value like "1.5", so that is refused as an integer rather than rounded.
  void Entier(const QString& option, int mini, int maxi, int* cible) {
    if (!parseur.isSet(option)) return;
    bool conv = false;
    const int v = parseur.value(option).toInt(&conv);
    if (!conv || v < mini || v > maxi)
      Refuse(option, QStringLiteral("entier entre %1 et %2 attendu").arg(mini).arg(maxi));
    else
      *cible = v;
  }

  void Texte(const QString& option, QString* cible) {
    if (parseur.isSet(option)) *cible = parseur.value(option);
  }
};

void DeclareOptions(QCommandLineParser& p) {
  // Makes a single dash name a long option, so -fast is read as --fast and not as the short
  // options f, a, s, t.
  p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const auto valeur = [&p](const char* nom, const char* aide, const char* nomValeur) {
    p.addOption(QCommandLineOption(QString::fromLatin1(nom), QString::fromUtf8(aide),
                                   QString::fromLatin1(nomValeur)));
  };
  const auto drapeau = [&p](const char* nom, const char* aide) {
    p.addOption(QCommandLineOption(QString::fromLatin1(nom), QString::fromUtf8(aide)));
  };
  drapeau("help", "Affiche cette aide.");
  valeur("serial", "Numéro de série annoncé (12345).", "texte");
  valeur("name", "Nom annoncé (ZELOR 1000).", "texte");
  valeur("firmware", "Version annoncée (2.10).", "texte");
  valeur("lowest-nm", "Plus petite longueur d'onde en nm (190).", "nm");
  valeur("highest-nm", "Plus grande longueur d'onde en nm (1100).", "nm");
  valeur("start-nm", "Longueur d'onde au démarrage (500).", "nm");
  valeur("motor-ms-per-nm", "Temps du moteur par nm en ms (0.5).", "ms");
  valeur("busy-ms", "Durée d'occupation après un déplacement en ms (0).", "ms");
  valeur("cuvette", "Cuve au démarrage : blank ou sample (blank).", "cuve");
  valeur("concentration", "Concentration de l'échantillon, 0 pour le solvant seul (1).", "c");
  valeur("reaction",
         "Réaction d'ordre 1 dès le démarrage : la concentration tend vers FIN à la vitesse K (s⁻¹).",
         "k=K,fin=FIN");
  valeur("noise", "Écart type du bruit de mesure (0.0005).", "A");
  valeur("seed", "Graine du générateur aléatoire.", "n");
  valeur("bad-nm", "Plage sans mesure, par exemple 480-490.", "a-b");
  valeur("over-above", "Absorbance au-delà de laquelle la lecture est OVER (3.0).", "A");
  valeur("baud", "Débit simulé de la ligne (9600).", "bauds");
  drapeau("fast", "Ni cadence de ligne ni temps moteur.");
  drapeau("silent", "Ne répond jamais.");
  valeur("garble", "Probabilité d'altérer une réponse (0).", "p");
  drapeau("truncate", "Coupe une réponse sur trois avant son ETX.");
  valeur("truncate-every", "Coupe une réponse sur N avant son ETX.", "N");
  drapeau("no-etx", "Les réponses ne finissent jamais par ETX.");
  valeur("chunk", "Écrit les réponses par paquets de N octets.", "N");
  valeur("disconnect-after", "Ferme la ligne après N commandes.", "N");
  valeur("babble", "Après un déplacement, jamais d'ACK mais « RPSBUSY » toutes les N ms.", "ms");
  valeur("answer", "Répond TEXTE à la commande CMD au lieu de sa réponse (répétable).", "CMD=TEXTE");
  valeur("log", "Journal des octets reçus et envoyés (sinon l'erreur standard).", "fichier");
#ifdef _WIN32
  valeur("device-file", "Fichier recevant le nom du port.", "fichier");
  valeur("port", "Port série sur lequel servir, par exemple COM9 (obligatoire).", "port");
#else
  valeur("device-file", "Fichier recevant le chemin du terminal esclave.", "fichier");
  valeur("com", "Inscrit le terminal comme port COMn.", "n");
  valeur("port", "Sert sur ce périphérique série (/dev/ttyS0) au lieu d'un pseudo-terminal.", "chemin");
#endif
  valeur("exit-when-idle", "S'arrête après S secondes sans commande.", "s");
}

// Case-insensitive, so "Sample" is accepted. Any other word leaves cuvette untouched and returns
// false.
bool LitCuvette(const QString& texte, TCuvette* cuvette) {
  if (texte.compare(QLatin1String("blank"), Qt::CaseInsensitive) == 0) {
    *cuvette = TCuvette::Blanc;
    return true;
  }
  if (texte.compare(QLatin1String("sample"), Qt::CaseInsensitive) == 0) {
    *cuvette = TCuvette::Echantillon;
    return true;
  }
  return false;
}

// Splitting on '-' means exactly one dash. "480-490" gives 480..490 and equal bounds are allowed.
// "490-480" is refused because the end comes first, and "-5-10" splits into three parts and is
// refused.
std::optional<TPlageNm> LitPlage(const QString& texte) {
  const QStringList bornes = texte.split(QLatin1Char('-'));
  if (bornes.size() != 2) return std::nullopt;
  bool ok1 = false, ok2 = false;
  TPlageNm plage{bornes[0].toDouble(&ok1), bornes[1].toDouble(&ok2)};
  if (!ok1 || !ok2 || plage.fin < plage.debut) return std::nullopt;
  return plage;
}

#ifdef _WIN32
// Windows has no pseudo-terminal: the simulator always serves on a port,
// which the program opens by its own name, without a device map (--com).
void RegleLigne(TLecteur& l, const TSimOptions& o) {
  // With --help the missing port is not an error, so asking for help alone succeeds.
  if (o.aide) return;
  if (o.port.isEmpty()) l.Refuse("port", QStringLiteral("port série attendu, par exemple --port COM9"));
}
#else
void RegleLigne(TLecteur&, const TSimOptions&) {}
#endif

void LitTout(TLecteur& l, TSimOptions& o) {
  l.Texte("serial", &o.numero);
  l.Texte("name", &o.nom);
  l.Texte("firmware", &o.version);
  l.Entier("lowest-nm", 0, 2000, &o.lambdaMini);
  l.Entier("highest-nm", 0, 2000, &o.lambdaMaxi);
  l.Reel("start-nm", 0, 2000, &o.lambdaDepart);
  l.Reel("motor-ms-per-nm", 0, 1000, &o.msParNm);
  l.Entier("busy-ms", 0, 3600000, &o.busyMs);
  l.Reel("noise", 0, 10, &o.bruit);
  l.Reel("over-above", -0.3, 10, &o.surGamme);
  l.Entier("baud", 50, 4000000, &o.baud);
  l.Reel("garble", 0, 1, &o.probaAltere);
  // --truncate-every is read after this, so when both are given its N wins over the default of 3.
  if (l.parseur.isSet("truncate")) o.tronqueTous = kTronqueTousParDefaut;
  l.Entier("truncate-every", 1, 1000000, &o.tronqueTous);
  l.Entier("chunk", 1, 65536, &o.tranche);
  l.Entier("disconnect-after", 1, 1000000000, &o.deconnecteApres);
  l.Entier("babble", 1, 3600000, &o.bavardMs);
  // Each repeated --answer adds one entry. The split is at the first '=', so the reply text may
  // itself contain '='. A missing '=' or an empty command (egal 0) refuses and stops reading the
  // remaining answers.
  for (const QString& reponse : l.parseur.values("answer")) {
    const qsizetype egal = reponse.indexOf(QLatin1Char('='));
    if (egal <= 0) {
      l.Refuse("answer", QStringLiteral("« commande=texte » attendu"));
      break;
    }
    o.reponsesForcees.insert(reponse.left(egal).toLatin1(), reponse.mid(egal + 1).toLatin1());
  }
#ifndef _WIN32
  l.Entier("com", 1, 255, &o.com);
#endif
  l.Reel("exit-when-idle", 0, 1e6, &o.sortieSiInactif);
  l.Texte("log", &o.journal);
  l.Texte("device-file", &o.fichierPeripherique);
  l.Texte("port", &o.port);
  o.aide = l.parseur.isSet("help");
  o.rapide = l.parseur.isSet("fast");
  o.silencieux = l.parseur.isSet("silent");
  o.sansEtx = l.parseur.isSet("no-etx");
  if (l.parseur.isSet("cuvette") && !LitCuvette(l.parseur.value("cuvette"), &o.cuvette))
    l.Refuse("cuvette", QStringLiteral("blank ou sample attendu"));
  if (l.parseur.isSet("concentration")) {
    const auto c = LitConcentration(l.parseur.value("concentration"));
    if (c)
      o.concentration = *c;
    else
      l.Refuse("concentration", QStringLiteral("nombre entre 0 et %1 attendu").arg(kConcentrationMaxi));
  }
  if (l.parseur.isSet("reaction")) {
    o.reaction = LitReaction(l.parseur.value("reaction"));
    if (!o.reaction)
      l.Refuse("reaction",
               QStringLiteral("« k=K,fin=FIN » attendu, K au-dessus de 0 et jusqu'à %1, FIN de 0 à %2")
                   .arg(kVitesseMaxi)
                   .arg(kConcentrationMaxi));
  }
  if (l.parseur.isSet("seed")) {
    bool conv = false;
    const qulonglong graine = l.parseur.value("seed").toULongLong(&conv);
    if (conv)
      o.graine = graine;
    else
      l.Refuse("seed", QStringLiteral("entier positif attendu"));
  }
  if (l.parseur.isSet("bad-nm")) {
    o.plageInvalide = LitPlage(l.parseur.value("bad-nm"));
    if (!o.plageInvalide) l.Refuse("bad-nm", QStringLiteral("plage « début-fin » attendue"));
  }
  // Checked only when everything before passed, so this message is never added on top of another.
  // It also covers defaults: --lowest-nm 1200 alone is refused if the default highest is lower.
  if (l.ok && o.lambdaMaxi <= o.lambdaMini)
    l.Refuse("highest-nm", QStringLiteral("doit dépasser --lowest-nm"));
  // The port check comes last, after help is known, because it depends on o.aide.
  RegleLigne(l, o);
}

}  // namespace

std::optional<double> LitConcentration(QStringView texte) {
  bool ok = false;
  const double c = texte.trimmed().toDouble(&ok);
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // rejected too.
  if (!ok || !(c >= 0 && c <= kConcentrationMaxi)) return std::nullopt;
  return c;
}

// Each comma-separated term is name=value, with names trimmed and case-insensitive. Both k and fin
// are required, each at most once. "k=0.1, fin=0" gives {0.1, 0}, while "k=0,fin=1" fails because
// k must be above 0.
std::optional<TReaction> LitReaction(QStringView texte) {
  std::optional<double> k, fin;
  for (QStringView terme : texte.split(QLatin1Char(','))) {
    const qsizetype egal = terme.indexOf(QLatin1Char('='));
    if (egal <= 0) return std::nullopt;
    const QStringView nom = terme.left(egal).trimmed();
    const QStringView valeur = terme.mid(egal + 1);
    // The !k test sends a second k= term to the final else, so a repeated key rejects the whole
    // text.
    if (nom.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0 && !k) {
      bool ok = false;
      k = valeur.trimmed().toDouble(&ok);
      if (!ok || !(*k > 0 && *k <= kVitesseMaxi)) return std::nullopt;
    } else if (nom.compare(QLatin1String("fin"), Qt::CaseInsensitive) == 0 && !fin) {
      // fin goes through LitConcentration, which trims the value and holds it to the same
      // 0..kConcentrationMaxi bounds as --concentration.
      fin = LitConcentration(valeur);
      if (!fin) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!k || !fin) return std::nullopt;
  return TReaction{*k, *fin};
}

std::optional<TSimOptions> LitOptions(const QStringList& arguments, QString* erreur) {
  QCommandLineParser parseur;
  DeclareOptions(parseur);
  // parse takes the first element as the program name, so one is prepended to make every real
  // argument count as an option.
  if (!parseur.parse(QStringList{QStringLiteral("zelor-sim")} + arguments)) {
    // An unknown option gets its own message naming the first one. Other parse failures, such as a
    // missing value, fall back to the parser's error text.
    if (!parseur.unknownOptionNames().isEmpty())
      *erreur = QStringLiteral("Option inconnue : %1").arg(parseur.unknownOptionNames().first());
    else
      *erreur = QStringLiteral("Ligne de commande incorrecte : %1").arg(parseur.errorText());
    return std::nullopt;
  }
  if (!parseur.positionalArguments().isEmpty()) {
    *erreur = QStringLiteral("Argument inattendu : %1").arg(parseur.positionalArguments().first());
    return std::nullopt;
  }
  TSimOptions options;
  TLecteur lecteur{parseur, erreur};
  LitTout(lecteur, options);
  // Options are returned only if no option was refused, even though every option was read.
  if (!lecteur.ok) return std::nullopt;
  return options;
}

QString AideOptions() {
  // Uses a fresh parser with the same declarations, so the help can be built without parsing
  // anything. Only the description differs between Windows and other platforms.
  QCommandLineParser parseur;
  DeclareOptions(parseur);
#ifdef _WIN32
  parseur.setApplicationDescription(QStringLiteral("Simulateur du spectrophotomètre ZELOR 1000 sur un port série."));
#else
  parseur.setApplicationDescription(
      QStringLiteral("Simulateur du spectrophotomètre ZELOR 1000 sur un pseudo-terminal."));
#endif
  return parseur.helpText();
}
