// The boxes of a measurement's own texts, laid out alike in every dialog
// that measures: its parameter (name, unit, value) and its comment.
#pragma once

#include <QtGlobal>

class QGroupBox;
class QLineEdit;
class QWidget;

// The comment travels in the graph's title slot: 255 characters at most.
inline constexpr qsizetype LongueurCommentaireMaxi = 255;

struct TBoitesTextes {
  QGroupBox* parametre = nullptr;
  QLineEdit* nom = nullptr;
  QLineEdit* unite = nullptr;
  QLineEdit* valeur = nullptr;
  QGroupBox* commentaire = nullptr;
  QLineEdit* titre = nullptr;
};

TBoitesTextes CreeBoitesTextes(QWidget* parent);
