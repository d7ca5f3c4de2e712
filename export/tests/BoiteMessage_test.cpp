#include "export/BoiteMessage.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>

#include <memory>

namespace {

// The smallest screen the program is used on.
constexpr QSize PetitEcran{1280, 800};

QSize Ecran(const QWidget& boite) {
  const QSize disponible = boite.screen()->availableGeometry().size();
  return disponible.boundedTo(PetitEcran);
}

bool Tient(const QSize& taille, const QSize& ecran) {
  return taille.width() <= ecran.width() && taille.height() <= ecran.height();
}

QAbstractButton* BoutonDetails(const QMessageBox& boite) {
  for (QAbstractButton* bouton : boite.buttons())
    if (boite.buttonRole(bouton) == QMessageBox::ActionRole) return bouton;
  return nullptr;
}

// An unknown command as a client may send it, at the longest the server
// takes.
QByteArray CommandeLongue(const QByteArray& motif) {
  QByteArray ligne;
  while (ligne.size() + motif.size() < TFormDDE::kTailleMaxCommande) ligne += motif;
  return ligne;
}

// The text the server hands to the message function for `ligne`.
QString MessagePour(const QByteArray& ligne) {
  QString message;
  TFormDDE form([&](TFormDDE::GenreMessage, const QString& texte) { message = texte; }, [] { return true; });
  form.ExecuteMacro({ligne});
  return message;
}

TEST(BoiteMessage, TexteLongDansUneBoiteQuiTientALEcran) {
  struct Cas {
    const char* nom;
    TFormDDE::GenreMessage genre;
    QString texte;
    bool coupe;
  };
  QString lignes;
  for (int i = 0; i < 2000; ++i) lignes += QStringLiteral("ligne %1\n").arg(i);
  const Cas cas[] = {
      {"commande d'un seul mot", TFormDDE::GenreMessage::Erreur, MessagePour(CommandeLongue("ABCDEFGH")),
       true},
      {"commande de mots", TFormDDE::GenreMessage::Erreur, MessagePour(CommandeLongue("abc(def) ")), true},
      {"texte de lignes", TFormDDE::GenreMessage::Information, lignes, true},
      {"message court", TFormDDE::GenreMessage::Erreur, MessagePour("FOCUS "), false},
      {"balise gardée telle quelle", TFormDDE::GenreMessage::Erreur, MessagePour("<b>FOCUS</b>"), false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    ASSERT_FALSE(c.texte.isEmpty());
    const std::unique_ptr<QMessageBox> boite = CreeBoiteMessage(c.genre, c.texte);
    // The box takes its size when it is shown.
    boite->show();
    QApplication::processEvents();
    const QSize ecran = Ecran(*boite);
    EXPECT_TRUE(Tient(boite->size(), ecran)) << boite->width() << "x" << boite->height();
    EXPECT_EQ(boite->textFormat(), Qt::PlainText);
    EXPECT_EQ(boite->standardButtons(), QMessageBox::Ok);
    if (!c.coupe) {
      EXPECT_EQ(boite->text(), c.texte);
      EXPECT_TRUE(boite->detailedText().isEmpty());
      continue;
    }
    // The box starts with the text as it came, and holds the whole of it
    // where it scrolls.
    const QString debut = boite->text().chopped(1);
    EXPECT_TRUE(c.texte.startsWith(debut));
    EXPECT_GE(debut.size(), 40);
    QAbstractButton* details = BoutonDetails(*boite);
    ASSERT_NE(details, nullptr);
    details->click();
    QApplication::processEvents();
    const auto* zone = boite->findChild<QTextEdit*>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->isVisible());
    EXPECT_EQ(zone->toPlainText(), c.texte);
    EXPECT_TRUE(Tient(boite->size(), ecran)) << boite->width() << "x" << boite->height();
  }
}

}  // namespace
