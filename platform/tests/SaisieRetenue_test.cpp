/*
 * Exercises TSaisieRetenue, which holds the user's input while a wait runs its own event loop and
 * gives that input back once the wait is over. Each test shows a real window and calls Attends,
 * where a timer inside a nested QEventLoop posts clicks, keys, mouse moves or a close request. The
 * test then checks that nothing acted during the wait and that the right events arrive afterwards.
 * Other cases cover chained waits, shortcuts, windows opened inside a wait, actions queued with
 * ApresAttente, and quitting mid-wait.
 */
#include "platform/SaisieRetenue.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tests/SaisieDifferee.h"

namespace {

// This is an upper bound, in ms, on waiting for held input to act; qWaitFor returns as soon as its
// condition holds, so only a failing check costs the full time.
constexpr int DelaiMs = 10000;
// Long enough for the posted input to reach the loop several times over.
constexpr int AttenteMs = 200;

// A shown 200×100 window with one OK button at (10,10) that counts its clicks; it is the target of
// the posted input.
struct Fenetre {
  Fenetre() {
    bouton = new QPushButton("OK", &widget);
    bouton->setGeometry(10, 10, 80, 30);
    widget.resize(200, 100);
    QObject::connect(bouton, &QPushButton::clicked, [this] { ++clics; });
    widget.show();
  }
  QWidget widget;
  QPushButton* bouton;
  int clics = 0;
};

// Runs the event loop for a while with the input held, after `pendant` ran
// from a timer inside the wait.
void Attends(const std::function<void()>& pendant) {
  // The guard lives until this function returns, so Active() is true throughout the nested loop
  // and false once Attends is done, as the first test checks.
  const TSaisieRetenue retenue;
  QEventLoop boucle;
  // The zero-delay timer runs `pendant` from inside boucle.exec(), so the input it posts arrives
  // while the guard is alive; the second timer ends the loop after AttenteMs.
  QTimer::singleShot(0, pendant);
  QTimer::singleShot(AttenteMs, &boucle, &QEventLoop::quit);
  boucle.exec();
}

// For a click and for a space press on the focused button, the click count must stay unchanged
// through the wait and rise by exactly one afterwards.
TEST(SaisieRetenue, ClicsEtTouchesDUneAttenteAgissentApres) {
  Fenetre f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
  f.widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.widget));
  f.bouton->setFocus();
  struct Cas {
    const char* nom;
    std::function<void()> saisie;
  };
  const Cas cas[] = {
      {"clic", [&] { PosteClic(f.bouton); }},
      {"touche", [&] { PosteTouche(f.bouton, Qt::Key_Space, " "); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const int avant = f.clics;
    bool activeDansLAttente = false;
    Attends([&] {
      activeDansLAttente = TSaisieRetenue::Active();
      c.saisie();
    });
    EXPECT_TRUE(activeDansLAttente);
    EXPECT_EQ(f.clics, avant);  // nothing acted inside the wait
    EXPECT_FALSE(TSaisieRetenue::Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.clics == avant + 1; }, DelaiMs));
  }
}

// The click from the first wait is still held when the second wait begins, and after both waits it
// must act exactly once.
TEST(SaisieRetenue, AttentesEnChaineGardentLaSaisieJusquALaDerniere) {
  Fenetre f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
  Attends([&] { PosteClic(f.bouton); });
  // A second wait begins before the loop took the input back: held again.
  Attends([] {});
  EXPECT_EQ(f.clics, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.clics == 1; }, DelaiMs));
  // This drains anything still queued, so a second replay of the click would show up in the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.clics, 1);  // once, not once per wait
}

// A window created inside the wait, like a message box the wait shows, must still receive its
// click; clicsBoite starts at -1 so that a box which never got exposed fails the check.
TEST(SaisieRetenue, FenetreOuverteDansLAttenteRecoitSaSaisie) {
  Fenetre derriere;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&derriere.widget));
  int clicsBoite = -1;
  Attends([&] {
    // A message box of the wait: the user can still close it.
    Fenetre boite;
    if (!QTest::qWaitForWindowExposed(&boite.widget)) return;
    PosteClic(boite.bouton);
    (void)QTest::qWaitFor([&] { return boite.clics == 1; }, DelaiMs);
    clicsBoite = boite.clics;
  });
  EXPECT_EQ(clicsBoite, 1);
}

TEST(SaisieRetenue, RaccourciRefusePendantLAttente) {
  Fenetre f;
  auto* action = new QAction(&f.widget);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  f.widget.addAction(action);
  int declenchements = 0;
  QObject::connect(action, &QAction::triggered, [&] { ++declenchements; });
  f.widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.widget));
  Attends([&] {
    using QWSI = QWindowSystemInterface;
    // Synchronous delivery hands Ctrl+K to the window inside the wait; the action must not fire
    // then, nor after processEvents gives any held copy its chance.
    QWSI::handleKeyEvent<QWSI::SynchronousDelivery>(f.widget.windowHandle(), QEvent::KeyPress, Qt::Key_K,
                                                    Qt::ControlModifier);
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(declenchements, 0);
  // Outside a wait the same keys run the action.
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
      f.widget.windowHandle(), QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(declenchements, 1);
}

// What reaches a window after the input held for it was given back.
class Compteur : public QObject {
 public:
  explicit Compteur(QObject* cible) { cible->installEventFilter(this); }
  // This returns false, so every event still reaches its target; moves are split by buttons() so
  // that a drag's moves can be told apart from free pointer motion.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        ++nombre[e->type()];
        break;
      case QEvent::MouseMove:
        ++(static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton ? deplacementsLibres : deplacementsTenus);
        break;
      default:
        break;
    }
    return false;
  }
  std::map<QEvent::Type, int> nombre;
  int deplacementsLibres = 0;
  int deplacementsTenus = 0;
};

// `boutons` is the button state after the event and Qt::LeftButton is the button that changed, so
// a release passes Qt::NoButton; `decalage` shifts the point right of the centre of `cible`.
void PosteSouris(QWidget* cible, QEvent::Type type, Qt::MouseButtons boutons, int decalage) {
  QWidget* fenetre = cible->window();
  const QPoint point = cible->rect().center() + QPoint(decalage, 0);
  using QWSI = QWindowSystemInterface;
  QWSI::handleMouseEvent<QWSI::AsynchronousDelivery>(fenetre->windowHandle(), cible->mapTo(fenetre, point),
                                                     cible->mapToGlobal(point), boutons, Qt::LeftButton,
                                                     type);
}

void PosteToucheRepetee(QWidget* cible, QEvent::Type type, bool repetee) {
  QWindowSystemInterface::handleExtendedKeyEvent(cible->window()->windowHandle(), type, Qt::Key_Up,
                                                 Qt::NoModifier, 0, 0, 0, {}, repetee);
}

// Expected results: a held key's autorepeat pairs are dropped, leaving only the first press and
// the last release; free pointer motion is dropped entirely; a drag comes back whole with all five
// button-held moves.
TEST(SaisieRetenue, SaisieSansSuiteLaisseeDansLAttente) {
  struct Cas {
    const char* nom;
    std::function<void(QWidget*)> saisie;
    int pressions, relachements, libres, tenus;
  };
  constexpr int Repetitions = 5;
  const Cas cas[] = {
      // Only the key's first press and its last release act afterwards.
      {"touche tenue enfoncée",
       [](QWidget* w) {
         PosteToucheRepetee(w, QEvent::KeyPress, false);
         for (int i = 0; i < Repetitions; ++i) {
           PosteToucheRepetee(w, QEvent::KeyRelease, true);
           PosteToucheRepetee(w, QEvent::KeyPress, true);
         }
         PosteToucheRepetee(w, QEvent::KeyRelease, false);
       },
       1, 1, 0, 0},
      {"pointeur promené",
       [](QWidget* w) {
         for (int i = 0; i < Repetitions; ++i) PosteSouris(w, QEvent::MouseMove, Qt::NoButton, i);
       },
       0, 0, 0, 0},
      // A drag is kept whole.
      {"glisser",
       [](QWidget* w) {
         PosteSouris(w, QEvent::MouseButtonPress, Qt::LeftButton, 0);
         for (int i = 1; i <= Repetitions; ++i) PosteSouris(w, QEvent::MouseMove, Qt::LeftButton, i);
         PosteSouris(w, QEvent::MouseButtonRelease, Qt::NoButton, Repetitions);
       },
       1, 1, 0, Repetitions},
  };
  Fenetre f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
  f.widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.widget));
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // A fresh counter for each case, filtering the QWindow, so each case counts only the events
    // replayed to it.
    Compteur compteur(f.widget.windowHandle());
    Attends([&] { c.saisie(f.bouton); });
    // Some of it was kept: once that has come back, everything has.
    (void)QTest::qWaitFor([&] { return !compteur.nombre.empty(); }, AttenteMs);
    QCoreApplication::processEvents();
    const int pressions = compteur.nombre[QEvent::KeyPress] + compteur.nombre[QEvent::MouseButtonPress];
    const int relachements =
        compteur.nombre[QEvent::KeyRelease] + compteur.nombre[QEvent::MouseButtonRelease];
    EXPECT_EQ(pressions, c.pressions);
    EXPECT_EQ(relachements, c.relachements);
    EXPECT_EQ(compteur.deplacementsLibres, c.libres);
    EXPECT_EQ(compteur.deplacementsTenus, c.tenus);
  }
}

// A close requested during the wait leaves the window visible; afterwards it closes unless an
// application-modal window opened in between blocks it.
TEST(SaisieRetenue, FermetureDemandeeDansLAttenteFaiteApres) {
  struct Cas {
    const char* nom;
    bool boiteModaleApres;  // as the port choice opened when the wait failed
    bool fermee;
  };
  const Cas cas[] = {{"fenêtre libre", false, true}, {"fenêtre bloquée par une boîte", true, false}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Fenetre f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
    bool visibleDansLAttente = false;
    Attends([&] {
      QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          f.widget.windowHandle());
      QCoreApplication::processEvents();
      visibleDansLAttente = f.widget.isVisible();
    });
    // The constructor shows the box, so it is hidden again; only the modal case shows it, as an
    // application-modal window that blocks f.
    Fenetre boite;
    boite.widget.hide();
    if (c.boiteModaleApres) {
      boite.widget.setWindowModality(Qt::ApplicationModal);
      boite.widget.show();
    }
    EXPECT_TRUE(visibleDansLAttente);
    // The window system refuses a close of a blocked window: so does its replay.
    EXPECT_EQ(QTest::qWaitFor([&] { return !f.widget.isVisible(); }, c.fermee ? DelaiMs : AttenteMs),
              c.fermee);
  }
}

// Actions queued with ApresAttente run at once outside a wait; inside one they run after it, in
// order with the held click, and an action whose context object was destroyed is dropped.
TEST(SaisieRetenue, ActionsGardeesAvecLaSaisieDeLAttente) {
  Fenetre f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
  std::vector<std::string> ordre;
  QObject::connect(f.bouton, &QPushButton::clicked, [&] { ordre.push_back("clic"); });
  QObject contexte;
  const auto action = [&](const char* nom) {
    TSaisieRetenue::ApresAttente(&contexte, [&ordre, nom] { ordre.push_back(nom); });
  };
  action("hors attente");
  EXPECT_EQ(ordre, std::vector<std::string>{"hors attente"});
  ordre.clear();
  {
    auto oubliee = std::make_unique<QObject>();
    Attends([&] {
      action("avant");
      PosteClic(f.bouton);
      QCoreApplication::processEvents();
      action("après");
      TSaisieRetenue::ApresAttente(oubliee.get(), [&] { ordre.push_back("oubliée"); });
    });
    // Destroying the context before the input is given back must drop its action, so the final
    // order has three entries, not four.
    oubliee.reset();
  }
  // Given back, then held again by a second wait before the loop took it.
  Attends([] {});
  // Nothing has run yet, because the empty second wait held everything again before the loop could
  // give it back.
  EXPECT_TRUE(ordre.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return ordre.size() == 3; }, DelaiMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(ordre, (std::vector<std::string>{"avant", "clic", "après"}));
}

// A quit requested inside the wait: FinDemandee reports it there, the held click and the queued
// action are discarded, and afterwards FinDemandee is false again.
TEST(SaisieRetenue, FinDuProgrammePendantLAttente) {
  Fenetre f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
  QObject contexte;
  bool actionFaite = false;
  bool finVueDansLAttente = false;
  // The wait runs from a timer inside QCoreApplication::exec, so that quit() ends a running
  // application loop.
  QTimer::singleShot(0, [&] {
    Attends([&] {
      PosteClic(f.bouton);
      QCoreApplication::processEvents();
      TSaisieRetenue::ApresAttente(&contexte, [&] { actionFaite = true; });
      QCoreApplication::quit();
      finVueDansLAttente = TSaisieRetenue::FinDemandee();
    });
  });
  QCoreApplication::exec();
  QCoreApplication::processEvents();
  // This gives any click or action that was wrongly kept time to arrive before the checks.
  QTest::qWait(AttenteMs);
  EXPECT_TRUE(finVueDansLAttente);
  // Nothing held acts in a program that ends, and the next run of the
  // event loop waits as usual.
  EXPECT_EQ(f.clics, 0);
  EXPECT_FALSE(actionFaite);
  EXPECT_FALSE(TSaisieRetenue::FinDemandee());
}

}  // namespace
