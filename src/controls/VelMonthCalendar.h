#pragma once
// The month calendar the date edit drops down. Enter accepts the
// highlighted date, Esc cancels, a click on a day (a greyed day of a
// neighbouring month too) accepts it, the month arrows only turn the month,
// the wheel moves the date a day per notch; every close goes through the
// owner's CloseUp.
#include "controls/VelEditButtons.h"

#include <QCalendarWidget>

class QAbstractItemView;

class TPopupMonthCalendar : public QCalendarWidget {
  Q_OBJECT
public:
  TPopupMonthCalendar(QWidget* owner, IComboEdit* combo);
  // The day grid (keys and the wheel act on it).
  QAbstractItemView* View() const { return FView; }
  // A key the edit hands on while the calendar is shown.
  void ForwardKey(QKeyEvent* e);
  // The calendar takes this date (false: outside its range).
  bool SetDate(const QDate& date);
  // The mouse button pressed elsewhere (the edit's drop-down button) went
  // up at GlobalPos: over a day of the grid, that day is chosen as a click
  // would choose it; elsewhere nothing happens. True when a day was hit.
  bool ReleaseAt(const QPoint& GlobalPos);
  int BorderWidth() const { return FBorderWidth; }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  void Wheel(int notchesDown);
  IComboEdit* FCombo;
  QAbstractItemView* FView = nullptr;
  int FBorderWidth = 2;
};
