#include "export/BoiteMessage.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>

namespace {

// What the box itself shows of a text at most: enough to read a message and
// to recognise a command, little enough to keep the OK button on any screen.
constexpr qsizetype CaracteresVisibles = 300;
constexpr qsizetype LignesVisibles = 10;

// The application title, kept by the start-up as a property of the
// application object (a display name would be appended to every caption).
QString TitreBoites() {
  const QString titre = qApp->property(ProprieteTitreApplication).toString();
  return titre.isEmpty() ? QCoreApplication::applicationName() : titre;
}

// Where the visible part of `texte` ends.
qsizetype FinVisible(const QString& texte) {
  qsizetype fin = std::min(texte.size(), CaracteresVisibles);
  qsizetype lignes = 1;
  for (qsizetype i = 0; i < fin; ++i) {
    if (texte[i] == u'\n' && ++lignes > LignesVisibles) fin = i;
  }
  // A character outside the basic plane is never split in two.
  if (fin < texte.size() && fin > 0 && texte[fin - 1].isHighSurrogate()) --fin;
  return fin;
}

}  // namespace

std::unique_ptr<QMessageBox> CreeBoiteMessage(TFormDDE::GenreMessage genre, const QString& texte) {
  const bool erreur = genre == TFormDDE::GenreMessage::Erreur;
  auto boite = std::make_unique<QMessageBox>(erreur ? QMessageBox::Critical : QMessageBox::Information,
                                             erreur ? QStringLiteral("Erreur") : TitreBoites(), QString(),
                                             QMessageBox::Ok);
  // Shown as it came: a client's text is not markup.
  boite->setTextFormat(Qt::PlainText);
  const qsizetype fin = FinVisible(texte);
  if (fin < texte.size()) {
    boite->setText(texte.left(fin) + QStringLiteral("…"));
    boite->setDetailedText(texte);
  } else {
    boite->setText(texte);
  }
  return boite;
}

TFormDDE::AfficheMessage BoiteMessage() {
  return [](TFormDDE::GenreMessage genre, const QString& texte) { CreeBoiteMessage(genre, texte)->exec(); };
}
