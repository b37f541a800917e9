/*
 * Filters the whole application's events while the object lives: poll() dispatches what is
 * pending, and eventFilter() sets the flag that poll() then returns.
 */
#include "app/escapewatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace sarumo {

EscapeWatch::EscapeWatch(Input input) : input_(input) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

EscapeWatch::~EscapeWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool EscapeWatch::poll() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return pressed_;
}

bool EscapeWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Nothing clears the flag, so one press keeps later polls true; under Block the Escape press
      // itself is dropped too.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) pressed_ = true;
      return input_ == Input::Block;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return input_ == Input::Block;
    default:
      // Paint, timer and queued-call events get through even under Block, so slots may run inside
      // poll().
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace sarumo
