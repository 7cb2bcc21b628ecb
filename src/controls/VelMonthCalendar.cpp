/*
 * Lets the user choose a date in a QCalendarWidget and tells the owner through CloseUp(true) or
 * CloseUp(false) that it was accepted or cancelled. Keys come in by three ways: ForwardKey from
 * the edit, keyPressEvent on the calendar, and the event filter on the grid and its viewport.
 * Wheel turns over the grid or beside it all end in Wheel. The chosen date is kept in the base
 * class's selectedDate.
 */
#include "controls/VelMonthCalendar.h"

#include "controls/VelPopup.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <qdrawutil.h>

TPopupMonthCalendar::TPopupMonthCalendar(QWidget* owner, IComboEdit* combo) : QCalendarWidget(owner), FCombo(combo) {
  setGridVisible(false);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
  // The base class keeps its day grid as a child item view. The filter goes on the view and on its
  // viewport, because keys reach the former and wheel turns the latter.
  FView = findChild<QAbstractItemView*>();
  if (FView) {
    FView->installEventFilter(this);
    FView->viewport()->installEventFilter(this);
  }
  // A day chosen with the mouse accepts; the month arrows do not click a day.
  connect(this, &QCalendarWidget::clicked, this, [this] {
    if (FCombo) FCombo->CloseUp(true);
  });
  VelPreparePopup(this);
}

bool TPopupMonthCalendar::SetDate(const QDate& date) {
  // Refusing before any change means that a false leaves the selection and the shown month as they
  // were.
  if (!date.isValid() || date < minimumDate() || date > maximumDate()) return false;
  setSelectedDate(date);
  setCurrentPage(date.year(), date.month());
  return true;
}

bool TPopupMonthCalendar::ReleaseAt(const QPoint& GlobalPos) {
  if (!FView || !isVisible()) return false;
  QWidget* grid = FView->viewport();
  const QPoint at = grid->mapFromGlobal(GlobalPos);
  const QModelIndex cell = FView->indexAt(at);
  // A point off the grid, a spot without a cell and a disabled cell all end here, before any click
  // is sent.
  if (!grid->rect().contains(at) || !cell.isValid() || !(cell.flags() & Qt::ItemIsEnabled)) return false;
  // The grid's own press and release, so the day is taken exactly as a
  // click on it (day names and dates outside the range stay unchosen).
  const QPointF local(at);
  const QPointF global(GlobalPos);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(grid, &press);
  // The button is already up in a release, hence NoButton as the held buttons. The release makes
  // the base class emit clicked, which the constructor ties to CloseUp(true).
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(grid, &release);
  return true;
}

void TPopupMonthCalendar::ForwardKey(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    if (FCombo) FCombo->CloseUp(e->key() != Qt::Key_Escape);
    return;
  }
  // The navigation keys of a month calendar.
  const QDate d = selectedDate();
  QDate to = d;
  switch (e->key()) {
    case Qt::Key_Left: to = d.addDays(-1); break;
    case Qt::Key_Right: to = d.addDays(1); break;
    case Qt::Key_Up: to = d.addDays(-7); break;
    case Qt::Key_Down: to = d.addDays(7); break;
    // addMonths shortens the day where the month needs it: 31 March goes to the last day of
    // February.
    case Qt::Key_PageUp: to = d.addMonths(-1); break;
    case Qt::Key_PageDown: to = d.addMonths(1); break;
    case Qt::Key_Home: to = QDate(d.year(), d.month(), 1); break;
    case Qt::Key_End: to = QDate(d.year(), d.month(), d.daysInMonth()); break;
    default: return;
  }
  // A step past the range is dropped, not cut to the limit.
  if (to.isValid() && to >= minimumDate() && to <= maximumDate()) {
    setSelectedDate(to);
    setCurrentPage(to.year(), to.month());
  }
}

void TPopupMonthCalendar::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    if (FCombo) FCombo->CloseUp(e->key() != Qt::Key_Escape);
    return;
  }
  QCalendarWidget::keyPressEvent(e);
}

void TPopupMonthCalendar::Wheel(int notchesDown) { setSelectedDate(selectedDate().addDays(notchesDown)); }

void TPopupMonthCalendar::wheelEvent(QWheelEvent* e) {
  // A notch is 120 units, positive when turned away from the user: -120 gives 1, a day later. Less
  // than a notch divides to 0.
  Wheel(-e->angleDelta().y() / 120);
  e->accept();
}

bool TPopupMonthCalendar::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) {
      if (FCombo) FCombo->CloseUp(k->key() != Qt::Key_Escape);
      // True keeps the view from handling the key as well.
      return true;
    }
  } else if (e->type() == QEvent::Wheel) {
    // A turn down moves the date a day later; the month does not scroll.
    Wheel(-static_cast<QWheelEvent*>(e)->angleDelta().y() / 120);
    return true;
  }
  return QCalendarWidget::eventFilter(watched, e);
}

void TPopupMonthCalendar::paintEvent(QPaintEvent* e) {
  QCalendarWidget::paintEvent(e);
  QPainter p(this);
  // A raised outer edge, then a raised inner edge.
  qDrawWinPanel(&p, rect(), palette(), false);
}
