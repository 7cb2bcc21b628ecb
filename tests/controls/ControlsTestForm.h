#pragma once
// A shown, active form for the edit tests, so that focus moves and key
// presses behave as on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

class TControlsTestForm : public QWidget {
public:
  TControlsTestForm() { setGeometry(50, 50, 640, 420); }
  // Shows the form and makes it the active window.
  bool ShowActive() {
    show();
    activateWindow();
    QApplication::setActiveWindow(this);
    return QTest::qWaitForWindowActive(this);
  }
  // Types characters QTest has no key for (full-width, Chinese).
  static void TypeChars(QWidget* w, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &release);
    }
  }
  // Focuses `w` and waits until it has the focus.
  static bool FocusOn(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return w->hasFocus();
  }
};
