/*
 * Builds the two group boxes a measuring dialog shows for its own texts: a grid with the Nom,
 * Unité and Valeur labels above their three edits, and a box holding the single comment edit.
 * Every widget is created with a Qt parent, so the caller's parent owns them all.
 */
#include "measure/ui/BoitesTextes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TBoitesTextes CreeBoitesTextes(QWidget* parent) {
  TBoitesTextes b;
  b.parametre = new QGroupBox(QStringLiteral("Paramètre"), parent);
  b.nom = new QLineEdit(b.parametre);
  b.unite = new QLineEdit(b.parametre);
  b.valeur = new QLineEdit(b.parametre);
  auto* grille = new QGridLayout(b.parametre);
  grille->addWidget(new QLabel(QStringLiteral("Nom"), b.parametre), 0, 0);
  grille->addWidget(new QLabel(QStringLiteral("Unité"), b.parametre), 0, 1);
  grille->addWidget(new QLabel(QStringLiteral("Valeur"), b.parametre), 0, 2);
  grille->addWidget(b.nom, 1, 0);
  grille->addWidget(b.unite, 1, 1);
  grille->addWidget(b.valeur, 1, 2);

  b.commentaire = new QGroupBox(QStringLiteral("Commentaire"), parent);
  b.titre = new QLineEdit(b.commentaire);
  // The cap matches the graph's title slot, where the comment ends up.
  b.titre->setMaxLength(LongueurCommentaireMaxi);
  (new QVBoxLayout(b.commentaire))->addWidget(b.titre);
  return b;
}
