/*
 * Installs the toolkit's own translations into the running application, then builds an open
 * dialog, a save dialog and a yes/no/cancel question box, shows each in turn and checks that its
 * push buttons carry the expected French texts. The test stops at once if no translation loads,
 * and the failure lists the folders that were searched.
 */
#include "app/TraductionsToolkit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Collects the text of every QPushButton below the window, ampersand mnemonics included, so the
// expected strings keep their "&".
QStringList TextesBoutons(const QWidget& fenetre) {
  QStringList textes;
  for (const QPushButton* bouton : fenetre.findChildren<QPushButton*>()) textes << bouton->text();
  return textes;
}

// The dialogs the program opens speak the program's language: the words
// come from the toolkit's own French translations, not from the program.
TEST(TraductionsToolkit, BoutonsDesDialoguesEnFrancais) {
  const QString charge = InstalleTraductionsToolkit(*QCoreApplication::instance());
  ASSERT_FALSE(charge.isEmpty()) << "qtbase_fr.qm absent de "
                                 << DossiersTraductionsToolkit().join(", ").toStdString();

  QFileDialog ouvrir(nullptr, QStringLiteral("Ouvrir un spectre"), QDir::tempPath());
  // A native dialog is not built from Qt widgets, so findChildren would find no buttons to check.
  ouvrir.setOption(QFileDialog::DontUseNativeDialog);
  ouvrir.setAcceptMode(QFileDialog::AcceptOpen);
  QFileDialog enregistrer(nullptr, QStringLiteral("Enregistrer le spectre"), QDir::tempPath());
  enregistrer.setOption(QFileDialog::DontUseNativeDialog);
  enregistrer.setAcceptMode(QFileDialog::AcceptSave);
  QMessageBox question(QMessageBox::Question, QStringLiteral("zelor"), QStringLiteral("?"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

  struct Cas {
    const char* dialogue;
    QWidget* fenetre;
    QStringList attendus;
  };
  const Cas cas[] = {
      {"ouvrir", &ouvrir, {"&Ouvrir", "Annuler"}},
      {"enregistrer", &enregistrer, {"&Enregistrer", "Annuler"}},
      {"question", &question, {"&Oui", "&Non", "Annuler"}},
  };
  for (const Cas& c : cas) {
    c.fenetre->show();
    const QStringList textes = TextesBoutons(*c.fenetre);
    for (const QString& attendu : c.attendus) {
      // On failure, prints every button text found.
      EXPECT_TRUE(textes.contains(attendu)) << c.dialogue << " : " << attendu.toStdString() << " absent de "
                                            << textes.join(" | ").toStdString();
    }
    c.fenetre->hide();
  }
}

}  // namespace
