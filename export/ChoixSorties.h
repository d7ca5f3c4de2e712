// The outputs of a plot shared by the main window and the measurement
// dialogs: its printed page, and the choosers behind its files: a file name to save under (with the suffix of
// the chosen filter when the user typed none) and the size of a picture.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;
class QWidget;
class Tgraphe;

inline constexpr char kFiltrePng[] = "Image PNG (*.png)";
inline constexpr char kFiltreSvg[] = "Image SVG (*.svg)";
inline constexpr char kFiltrePdf[] = "Document PDF (*.pdf)";

// `filtres` joined the way the file dialog takes them.
QString Filtres(std::initializer_list<const char*> filtres);

inline constexpr char kImpressionImpossible[] =
    "Impression impossible : l'imprimante n'a pas pu commencer la page.";

// One printed page of the plot: the caption in bold, the comment under it,
// the plot in the rest, in the screen's proportions whatever the printer's
// resolution. False when the printer could not start the page.
bool ImprimeGraphe(const Tgraphe& graphe, QPrinter& imprimante, const QString& legende,
                   const QString& commentaire);

// The suffix of the chosen filter ("*.svg" → ".svg") when the name has none
// of its own.
QString AvecSuffixe(const QString& chemin, const QString& filtre);

// The save dialog with `filtres`; the chosen filter's suffix added. Empty:
// cancelled.
QString ChoisitEnregistrement(QWidget* parent, const QString& titre, const QString& dossier,
                              std::initializer_list<const char*> filtres);

// "Taille de l'image": width and height in pixels, within the limits of a
// picture; nullopt: cancelled.
std::optional<QSize> DialogueTaille(QWidget* parent, QSize initiale);
