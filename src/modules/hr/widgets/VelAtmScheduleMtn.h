#pragma once
// The employee schedules as a date pivot, every cell coloured by the
// employee's own work calendar: "周末" days in the weekend colour, holidays
// yellow; a legend of the two sits at the right of the tool strip.
// TfrmAtmScheduleQuery is its read-only variant: no cell menu, the records
// not bound for editing, the first two columns frozen.
#include "statements/widgets/sys_pivot_mtn_frm.h"

#include <QHash>
#include <memory>

class TVelColorLegend;

class TfrmAtmScheduleMtn : public Tfrm_sys_date_pivot_mtn {
  Q_OBJECT
  VEL_CLASS(TfrmAtmScheduleMtn, Tfrm_sys_date_pivot_mtn)

public:
  TfrmAtmScheduleMtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmAtmScheduleMtn() override;
  bool FormInit() override;

  // The two calendar queries ("员工工作日历查询", "日历查询" over the
  // range), then the dates; false when either was refused.
  bool GetPivotValues(QStringList& Values) override;
  void DrawCell(int Row, const QString& FieldName, TVelCellStyle& Style) override;
  // A shift from the cell menu takes its moments on the cell's day (a
  // night shift ending the next morning); a shift that cannot be
  // scheduled is named and the cell left empty.
  bool PrepareCellInsert() override;
  // The function's buttons (排班, the adjustments) above the grid.
  void CreateButtonPanel(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* Repository) override {
    CreateButtonBar(Panel, Grid, Repository);
  }

  static QColor WeekendColor() { return QColor(255, 204, 153); }
  static QColor HolidayColor() { return QColor(255, 255, 0); }
  // The colour of a day of a calendar; invalid for a working day or one
  // not in the calendar.
  QColor DayColor(const QString& EmpCode, const QString& EmpName, const QString& Day) const;
  QWidget* LegendPanel() const { return FLegendPanel; }

private:
  QHash<QString, QString> FCalendarByCode, FCalendarByName;  // employee → calendar
  QHash<QString, QString> FCalendars;                          // "day\ncalendar" → sWorkType
  std::unique_ptr<TVelColorLegend> ColorLegend;
  QWidget* FLegendPanel = nullptr;
};

class TfrmAtmScheduleQuery : public TfrmAtmScheduleMtn {
  Q_OBJECT
  VEL_CLASS(TfrmAtmScheduleQuery, TfrmAtmScheduleMtn)

public:
  using TfrmAtmScheduleMtn::TfrmAtmScheduleMtn;
  bool IsReadOnlyPivot() const override { return true; }
  void BuildGridMenu() override {}
  void BuildGrid() override;
};
