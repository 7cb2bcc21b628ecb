#pragma once
// A shown, active form for the edit tests, so that focus moves and key
// presses behave as on screen.
#include <gtest/gtest.h>

#include <QApplication>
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
  // Focuses `w` and waits until it has the focus.
  static bool FocusOn(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return w->hasFocus();
  }
};
