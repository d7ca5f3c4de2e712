// zelor-render: draws a spectrum file (JCAMP-DX, CSV, export text or two
// columns) with the graph kernel into a PNG, for documentation pictures and
// visual checks.
//   zelor-render [--width W] [--height H] [--points] [--amax A]
//                [--transmittance fraction|pourcent] --output out.png spectre.txt
#include "app/Labutil.h"
#include "graph/CanvasPrete.h"
#include "graph/Graphe.h"
#include "graph/QPainterCanvas.h"
#include "graph/TexteMesurial.h"
#include "tools/zelor-render/OuvertureSpectre.h"
#include "tools/zelor-render/RemplitGraphe.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <iostream>
#include <memory>
#include <optional>

namespace {

constexpr int LargeurParDefaut = 800;
constexpr int HauteurParDefaut = 500;
constexpr int TailleMax = 10000;

// Every failure the tool detects itself ends the run with exit code 1 and one prefixed line on
// stderr.
int Echec(const std::string& message) {
  std::cerr << "zelor-render : " << message << '\n';
  return 1;
}

// The window asks the user when a transmittance could be a fraction or a
// percent; here the command line says it.
constexpr char OptionTransmittance[] = "transmittance";

// Only these two exact lowercase words are accepted; anything else gives nullopt, which main
// reports as an error.
std::optional<UniteY> TransmittanceDe(const QString& texte) {
  if (texte == QLatin1String("fraction")) return UniteY::Transmittance;
  if (texte == QLatin1String("pourcent")) return UniteY::TransmittancePourcent;
  return std::nullopt;
}

// Non-numeric text makes toInt fail and leaves ok false; "0" or "10001" are refused by the range 1
// to TailleMax.
bool LitTaille(const QString& texte, int& taille) {
  bool ok = false;
  taille = texte.toInt(&ok);
  return ok && taille > 0 && taille <= TailleMax;
}

}  // namespace

int main(int argc, char** argv) {
  // Rendering needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Constructed after the platform variable is set, since the platform is chosen here.
  QGuiApplication app(argc, argv);
  QCommandLineParser options;
  options.setApplicationDescription("Trace un spectre (longueur d'onde, absorbance) dans une image PNG.");
  options.addHelpOption();
  const QCommandLineOption largeur("width", "Largeur de l'image en pixels.", "pixels",
                                   QString::number(LargeurParDefaut));
  const QCommandLineOption hauteur("height", "Hauteur de l'image en pixels.", "pixels",
                                   QString::number(HauteurParDefaut));
  const QCommandLineOption sortie("output", "Image PNG à écrire.", "fichier");
  const QCommandLineOption points("points", "Trace une marque par point au lieu de la courbe.");
  const QCommandLineOption plafond("amax", "Haut de l'axe des absorbances (sinon d'après les données).", "A");
  const QCommandLineOption transmittance(
      OptionTransmittance, "Transmittance dont l'unité ne le dit pas : « fraction » (0 à 1) ou « pourcent » (0 à 100).",
      "fraction|pourcent");
  options.addOptions({largeur, hauteur, sortie, points, plafond, transmittance});
  options.addPositionalArgument("spectre",
                                "Fichier de spectre : JCAMP-DX, CSV, texte d'export ou deux colonnes.");
  // process handles --help and malformed options itself, printing and exiting before the checks
  // below.
  options.process(app);

  int w = 0;
  int h = 0;
  // The defaults come back from the parser as text, so they pass through the same check as given
  // values.
  if (!LitTaille(options.value(largeur), w) || !LitTaille(options.value(hauteur), h))
    return Echec("taille d'image invalide (1 à " + std::to_string(TailleMax) + " pixels)");
  if (!options.isSet(sortie)) return Echec("indiquer l'image à écrire avec --output");
  if (options.positionalArguments().size() != 1) return Echec("indiquer un seul fichier de spectre");
  // ValeurIndefinie means no ceiling, and RemplitGraphe then derives the top from the data; an
  // unreadable --amax comes back as that same value, hence the check.
  double amax = ValeurIndefinie;
  if (options.isSet(plafond)) {
    amax = TexteVersReel(options.value(plafond).toStdString());
    if (amax == ValeurIndefinie) return Echec("valeur de --amax illisible");
  }

  TOptionsLecture lire;
  // Left unset, lire.transmittance stays empty and the reader decides, possibly reporting an
  // ambiguity.
  if (options.isSet(transmittance)) {
    lire.transmittance = TransmittanceDe(options.value(transmittance));
    if (!lire.transmittance) return Echec("--transmittance : « fraction » ou « pourcent » attendu");
  }

  const QString chemin = options.positionalArguments().front();
  const std::string nom = chemin.toStdString();
  const TLectureSpectre lecture = OuvreSpectreARendre(chemin, lire);
  // Tested before the missing spectrum, so this case always carries the hint naming the option.
  if (lecture.transmittanceAmbigue) {
    return Echec(nom + " : " + lecture.erreur.toStdString() +
                 " ; le préciser avec --transmittance fraction ou --transmittance pourcent");
  }
  if (!lecture.spectre) return Echec(nom + " : " + lecture.erreur.toStdString());
  // Remarks, such as data cut outside the table, are only reported and the run continues.
  for (const QString& remarque : lecture.remarques)
    std::cerr << "zelor-render : " << nom << " : " << remarque.toStdString() << '\n';
  std::string erreur;
  auto graphe = std::make_unique<Tgraphe>();
  if (!RemplitGraphe(*lecture.spectre, options.isSet(points), amax, *graphe, erreur))
    return Echec(nom + " : " + erreur);
  // X is labelled by the single character CodeLambda in nm, and Y by A.
  graphe->mondeX.nom = std::string(1, CodeLambda);
  graphe->mondeX.unite = "nm";
  graphe->mondeY.nom = "A";

  QImage image(w, h, QImage::Format_RGB32);
  {
    // The painter lives only inside this block, so it is done with the image before the save
    // below.
    QPainter peintre(&image);
    QPainterCanvas canvas(peintre);
    const TCanvasPrete prete(*graphe, canvas);
    // The frame covers the whole image and is set while prete is alive, before Dessine draws.
    graphe->cadre = {0, 0, w, h};
    graphe->Dessine();
  }
  // Written aside and renamed, so a failed run leaves no half-written image.
  QSaveFile png(options.value(sortie));
  // Each step stops the chain on failure, so commit is reached only after a full PNG was written.
  if (!png.open(QIODevice::WriteOnly) || !image.save(&png, "PNG") || !png.commit())
    return Echec("impossible d'écrire " + options.value(sortie).toStdString());
  return 0;
}
