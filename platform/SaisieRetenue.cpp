#include "platform/SaisieRetenue.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QTabletEvent>
#include <QThread>
#include <QWindow>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

bool EstSaisie(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// Input whose replay would only act many times in a row once the wait is
// over: a key held down repeats (about 200 steps of a spin box after a
// long wait), a pointer moved with no button down changes nothing lasting.
// A release always stays, so that a kept press is never left without one.
bool SansSuite(const QEvent* evenement) {
  switch (evenement->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return static_cast<const QKeyEvent*>(evenement)->isAutoRepeat();
    case QEvent::MouseMove:
      return static_cast<const QMouseEvent*>(evenement)->buttons() == Qt::NoButton;
#if QT_CONFIG(tabletevent)  // the Windows toolkit is built without tablets
    case QEvent::TabletMove:
      return static_cast<const QTabletEvent*>(evenement)->buttons() == Qt::NoButton;
#endif
    default:
      return false;
  }
}

// The close box of a top-level window: held like a click, so that closing
// (and what the window does then) comes after the wait.
bool EstFermeture(QObject* objet, const QEvent* evenement) {
  if (evenement->type() != QEvent::Close) return false;
  const auto* fenetre = qobject_cast<const QWindow*>(objet);
  return fenetre != nullptr && fenetre->isTopLevel();
}

// An action kept with the held input, run in its turn.
class ActionDifferee : public QEvent {
 public:
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  ActionDifferee(QObject* contexte, std::function<void()> action)
      : QEvent(Type()), contexte(contexte), action(std::move(action)) {}
  QPointer<QObject> contexte;
  std::function<void()> action;
};

// The application's filter: it sees every event of the user-interface thread
// before its receiver. Input reaches a window first and only then the
// widget under the pointer or with the focus, so holding it at the window
// holds it whole.
class Retenue : public QObject {
 public:
  int profondeur = 0;
  bool finDemandee = false;

  bool eventFilter(QObject* objet, QEvent* evenement) override {
    // Outside any event loop a quit changes nothing (one posted when the last
    // window closed may still come after the loop has ended).
    if (evenement->type() == QEvent::Quit && objet == QCoreApplication::instance()) {
      if (thread()->loopLevel() > 0) AbandonneAttentes();
      return false;
    }
    if (profondeur == 0) return false;
    if (evenement->type() == QEvent::Shortcut) return true;
    if (!objet->isWindowType()) return false;
    if (evenement->type() == QEvent::Show) {
      nouvelles_.insert(objet);
      return false;
    }
    // The toolkit closes every window before it quits: those closes must go
    // through, or the quit would be refused.
    const bool fermeture = !finDemandee && EstFermeture(objet, evenement);
    if (!(fermeture || EstSaisie(evenement->type())) || nouvelles_.count(objet) != 0) return false;
    if (fermeture) {
      evenement->ignore();  // the window system keeps the window open for now
      Differe(objet, [fenetre = QPointer<QWindow>(static_cast<QWindow*>(objet))] { Ferme(fenetre); });
    } else if (!finDemandee && !SansSuite(evenement)) {
      retenues_.emplace_back(objet, evenement->clone());
    }
    return true;
  }

  // A close request given back as the window system would give it: refused
  // while a modal window of the program (opened since) blocks this one.
  static void Ferme(QWindow* fenetre) {
    const QWindow* modale = QGuiApplication::modalWindow();
    if (fenetre == nullptr || (modale != nullptr && modale != fenetre)) return;
    QCloseEvent fermeture;
    QCoreApplication::sendEvent(fenetre, &fermeture);
  }

  void Differe(QObject* contexte, std::function<void()> action) {
    if (finDemandee) return;
    retenues_.emplace_back(this, std::make_unique<ActionDifferee>(contexte, std::move(action)));
  }

  // Posted, not sent: each acts once the code that waited has returned to
  // the event loop. A wait that starts before then holds them again.
  void Rend() {
    nouvelles_.clear();
    for (auto& [cible, evenement] : std::exchange(retenues_, {})) {
      if (cible) QCoreApplication::postEvent(cible, evenement.release());
    }
  }

  // The program quits: nothing held will act, and every wait gives up.
  void AbandonneAttentes() {
    retenues_.clear();
    finDemandee = true;
  }

  // The event loop has ended: a later wait (in a program that runs it
  // again) waits as usual.
  void FinBoucle() { finDemandee = false; }

 protected:
  bool event(QEvent* evenement) override {
    if (evenement->type() != ActionDifferee::Type()) return QObject::event(evenement);
    auto* differee = static_cast<ActionDifferee*>(evenement);
    if (profondeur > 0) {
      Differe(differee->contexte, std::move(differee->action));
    } else if (differee->contexte && differee->action) {
      differee->action();
    }
    return true;
  }

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> retenues_;
  std::set<QObject*> nouvelles_;
};

// Only the user-interface thread has windows; the filter lives as long as the
// application object.
Retenue* RetenueDuFil() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() != application->thread()) return nullptr;
  static QPointer<Retenue> retenue;
  if (!retenue) {
    retenue = new Retenue;
    retenue->setParent(application);
    application->installEventFilter(retenue);
    QObject::connect(application, &QCoreApplication::aboutToQuit, retenue, &Retenue::FinBoucle);
  }
  return retenue;
}

}  // namespace

TSaisieRetenue::TSaisieRetenue() {
  if (Retenue* r = RetenueDuFil()) ++r->profondeur;
}

TSaisieRetenue::~TSaisieRetenue() {
  Retenue* r = RetenueDuFil();
  if (r == nullptr || r->profondeur == 0) return;
  if (--r->profondeur == 0) r->Rend();
}

bool TSaisieRetenue::Active() {
  const Retenue* r = RetenueDuFil();
  return r != nullptr && r->profondeur > 0;
}

void TSaisieRetenue::ApresAttente(QObject* contexte, std::function<void()> action) {
  Retenue* r = RetenueDuFil();
  if (r != nullptr && r->profondeur > 0) {
    r->Differe(contexte, std::move(action));
  } else if (action) {
    action();
  }
}

bool TSaisieRetenue::FinDemandee() {
  const Retenue* r = RetenueDuFil();
  return r != nullptr && r->finDemandee;
}
