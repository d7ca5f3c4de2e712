/*
 * Prints a graph on one page and runs the save-path and image-size dialogs. ImprimeGraphe scales
 * the painter so the page becomes a logical rectangle about 900 units high and lets DessinePage
 * draw in it. ChoisitEnregistrement joins the filters with ";;", asks for a path, then gives a
 * suffix-less path the first extension of the chosen filter. DialogueTaille asks for a width and
 * height within the image bounds.
 */
#include "export/ChoixSorties.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <algorithm>

#include "export/ImageSpectre.h"

namespace {
// A printed page is drawn at about this many device pixels high, so the
// graph's text and lines keep their screen proportions on any printer.
constexpr double kHauteurLogiquePage = 900;
}  // namespace

bool ImprimeGraphe(const Tgraphe& graphe, QPrinter& imprimante, const QString& legende,
                   const QString& commentaire) {
  QPainter peintre;
  if (!peintre.begin(&imprimante)) return false;
  const QSize page = imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size();
  // The scale never drops below 1: a page 3600 pixels high gives 4 and a logical height of 900,
  // while a page under 900 pixels is drawn unscaled.
  const double echelle = std::max(1.0, page.height() / kHauteurLogiquePage);
  peintre.scale(echelle, echelle);
  // Dividing both sides by the same scale keeps the page's proportions.
  const QRect logique(0, 0, static_cast<int>(page.width() / echelle),
                      static_cast<int>(page.height() / echelle));
  DessinePage(graphe, peintre, logique, legende, commentaire);
  return peintre.end();
}

QString Filtres(std::initializer_list<const char*> filtres) {
  QStringList l;
  for (const char* f : filtres) l << QString::fromUtf8(f);
  return l.join(QStringLiteral(";;"));
}

// Example: "spectre" with filter "Images (*.png *.jpg)" finds "*." and then the space after it, so
// ".png" is appended. An empty path (a cancelled dialog), a path with a suffix, or a filter
// without "*." is returned unchanged.
QString AvecSuffixe(const QString& chemin, const QString& filtre) {
  if (chemin.isEmpty() || !QFileInfo(chemin).suffix().isEmpty()) return chemin;
  const qsizetype etoile = filtre.indexOf(QLatin1String("*."));
  if (etoile < 0) return chemin;
  const qsizetype fin = filtre.indexOf(QRegularExpression(QStringLiteral("[ )]")), etoile);
  return chemin + filtre.mid(etoile + 1, fin - etoile - 1);
}

QString ChoisitEnregistrement(QWidget* parent, const QString& titre, const QString& dossier,
                              std::initializer_list<const char*> filtres) {
  QString filtre;
  // filtre receives the filter the user had selected.
  const QString chemin = QFileDialog::getSaveFileName(parent, titre, dossier, Filtres(filtres), &filtre);
  return AvecSuffixe(chemin, filtre);
}

std::optional<QSize> DialogueTaille(QWidget* parent, QSize initiale) {
  QDialog dialogue(parent);
  dialogue.setWindowTitle(QStringLiteral("Taille de l'image"));
  auto* formulaire = new QFormLayout(&dialogue);
  // Every box is a child of the dialog and goes with it; an initial side out of range is shown at
  // the nearest bound.
  auto cote = [&dialogue](int valeur) {
    auto* boite = new QSpinBox(&dialogue);
    boite->setRange(kCoteMinImage, kCoteMaxImage);
    boite->setSuffix(QStringLiteral(" px"));
    boite->setValue(std::clamp(valeur, kCoteMinImage, kCoteMaxImage));
    return boite;
  };
  QSpinBox* largeur = cote(initiale.width());
  QSpinBox* hauteur = cote(initiale.height());
  formulaire->addRow(QStringLiteral("&Largeur :"), largeur);
  formulaire->addRow(QStringLiteral("&Hauteur :"), hauteur);
  auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogue);
  boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Abandon"));
  QObject::connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
  QObject::connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
  formulaire->addRow(boutons);
  // Cancel or closing the dialog gives no size.
  if (dialogue.exec() != QDialog::Accepted) return std::nullopt;
  return QSize(largeur->value(), hauteur->value());
}
