// The message function of the real program: modal boxes with one OK button,
// information under the application's title, errors under "Erreur".
#pragma once

#include <memory>

#include "export/TFormDDE.h"

class QMessageBox;

TFormDDE::AfficheMessage BoiteMessage();

// The box BoiteMessage shows, not shown yet. A text too long for a screen
// (a client's command of any length, say) is cut in the box with "…", and
// stays whole in the box's details, where it scrolls.
std::unique_ptr<QMessageBox> CreeBoiteMessage(TFormDDE::GenreMessage genre, const QString& texte);

// Name of the application object's property that holds the application title.
inline constexpr char ProprieteTitreApplication[] = "titreApplication";
