#pragma once
// The logic of the schedule charts without widgets: the day bars of the
// schedule rows, their labels, how the bars of one label share a day, what
// a dropped bar carries along, the changed rows to save, and the colours
// and axis of the capacity bars. The chart widget (TVelGanttView) draws
// what this holds.
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// What the rows are labelled by, and which bars a dropped bar carries:
// 精细排程 (each row alone, labelled by process), 分组排程 (same group
// number), 批次排程 (same make number).
enum class TVelGanttMode { gmByRid, gmByGroupNo, gmByMakeno };

// One bar's record: the schedule row it stands for.
struct TVelGanttBarInfo {
  qint64 FRid = 0;
  QDate FDate;  // the day of the bar
  QString FGroupNo;
  QString FMakeno;
  bool FChanged = false;  // its day was changed since the bars were built
};

// A moment of the charts: a day and a time of day as the schedule shows
// them, kept without a time zone (no zone look-up per value, no
// daylight-saving jumps).
inline QDateTime VelWallClock(const QDate& Day, const QTime& Time = QTime(0, 0)) { return QDateTime(Day, Time, Qt::UTC); }
inline QDateTime VelWallClock(const QDateTime& Moment) { return VelWallClock(Moment.date(), Moment.time()); }
// The days from Day's midnight to a moment, its time of day as the fraction.
double VelDaysFrom(const QDate& Day, const QDateTime& Moment);

struct TVelGanttBar {
  int Row = 0;  // the label's chart row: its place of first appearance
  QString Label;
  QDateTime Start, End;  // wall-clock moments (VelWallClock)
  TVelGanttBarInfo Info;
};

class TVelGanttLayout {
public:
  // The bars of the rows, one per row in row order, each from its day
  // (prefixed column dTrxDate; a text that is no date gives Now) to the
  // same time a day later, labelled by sProcName, sGroupNo or sMakeno.
  // LabelColumn, when given, labels every row instead.
  void Build(const TVelRecordset& Rows, const QString& Prefix, TVelGanttMode Labels, const QDateTime& Now, const QString& LabelColumn = {});
  const QVector<TVelGanttBar>& Bars() const { return FBars; }
  const QStringList& Labels() const { return FLabels; }
  // The earliest and latest day of the rows (both Now's day when there are none).
  QDate FirstDay() const { return FFirst; }
  QDate LastDay() const { return FLast; }

  // The bars of one row that lie within a day (from midnight, ending no
  // later than the next) share it in slots of 1440 div n minutes, in bar
  // order; the days from First to Last, both included.
  void Arrange(const QDate& First, const QDate& Last);

  // A bar was dragged: HasChanged even when it lands on its own day.
  void Dragged() { FHasChanged = true; }
  // The bar dropped on Day: it fills that day; when its day changed by k
  // days, the bars of the same group (分组排程) or make number (批次排程)
  // move k days too, keeping their time of day; NotBeforeOld leaves out
  // those dated before the dropped bar's old day. Arranges again. Answers
  // the days moved (0 for the same day).
  int Drop(int Index, const QDate& Day, TVelGanttMode Carry, bool NotBeforeOld);
  bool HasChanged() const { return FHasChanged; }
  void SetHasChanged(bool Value) { FHasChanged = Value; }
  // "rid=YYYY-MM-DD" for each changed bar, in bar order.
  QStringList ChangedItems() const;

  // Bars given as they are (a task list: each task's own times).
  void SetBars(const QVector<TVelGanttBar>& Bars, const QStringList& Labels);
  // Every bar moved by whole days.
  void ShiftAll(int Days);

private:
  QVector<TVelGanttBar> FBars;
  QStringList FLabels;
  QDate FFirst, FLast, FArrangedFirst, FArrangedLast;
  bool FHasChanged = false;
};

// The colour class and axis of the capacity bars of a day: blue up to 60,
// green up to 100, red above; the axis from the smallest value (at most 0)
// to the largest (at least 105). A usage that is no number counts 0.
struct TVelCapacityBars {
  enum TColour { ccBlue, ccGreen, ccRed };
  QStringList Labels;
  QVector<double> Values;
  QVector<TColour> Colours;
  double Minimum = 0, Maximum = 105;
};
TVelCapacityBars VelCapacityBars(const QStringList& Labels, const QStringList& Usages);

// The pending shift of a task list: the sum of its moves since the last save.
class TVelTaskShift {
public:
  void Move(int Days) { FDays += Days; }
  int Days() const { return FDays; }
  void Saved() { FDays = 0; }

private:
  int FDays = 0;
};
