#pragma once
// "排程图" of the detailed schedule: the schedule rows as day bars by make
// number, group or process (TVelGanttView over TVelGanttLayout). Dragging a
// bar moves it, and its batch or group, to another day; the red cursor
// shows each device's use of its day ("日设备能力", Qt Charts); 保存 writes
// the new days back through the function's grid.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "modules/production/VelGanttLayout.h"
#include "runtime/widgets/VelActionButton.h"

#include <QDate>
#include <functional>

class QAction;
class QChartView;
class QPushButton;
class QRadioButton;
class QToolBar;
class TVelDateTimeEdit;
class TVelGanttView;
class TVelProgressIndicator;

// Stores the changed bars ("rid=YYYY-MM-DD" lines); answers success.
using TVelSaveGanttEvent = std::function<bool(const QStringList& ChangedItems)>;

class Tfrm_aps_schedule_chart : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_aps_schedule_chart, TVelForm)

public:
  explicit Tfrm_aps_schedule_chart(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_aps_schedule_chart() override;

  bool FormInit() override;
  // The window's own copy of the schedule rows; the range shown is theirs
  // widened by a day on each side (and always holds today).
  void SetScheduleInfos(const QVariant& Rows);
  QVariant ScheduleInfos() const;
  // "刷新": the bars built again from the copy (moves not saved are asked about first).
  bool Refresh();
  // Saves the moves through OnSaveGantt; true when there was nothing to
  // save or the save succeeded. A failed save keeps the moves.
  bool SaveChanges();
  void btnSaveClick();
  void btn_setClick();
  // The use of each device on the day, as bars.
  void ShowCapacity(const QDate& Day);
  TVelGanttMode Mode() const;

  TVelSaveGanttEvent OnSaveGantt;
  std::function<void()> OnRefresh;
  TVelParameters SessionParam;
  TVelParameters RecordParam;
  QString TableName;
  TVelGanttLayout GanttLayout;
  // The capacity shown: labels and values by colour class.
  TVelCapacityBars Capacity;
  QString CapacityTitle;

  QToolBar* tbButtons;
  QAction* btnSave;
  QAction* btn_close;
  TVelDateTimeEdit* dat_Begin;
  TVelDateTimeEdit* dat_End;
  QRadioButton* rdo_ByRid;
  QRadioButton* rdo_ByGroupNo;
  QRadioButton* rdo_ByMakeno;
  QPushButton* btn_set;
  TVelGanttView* GanttChart;
  QChartView* CapacityChart;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void BarDropped(int Index, const QDate& Day);
  // False when the user cancels the question about unsaved moves.
  bool AskToSave();

  TVelRecordsetPtr FScheduleInfos;
  QDate FCurrentDate;
};

// "排程图": the chart window over the function's grid; its saves go back
// row by row through the data object's "修改".
class TApsScheduleChart : public TVelActionButton {
  VEL_CLASS(TApsScheduleChart, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The save routine: each changed row found in the grid by its rid and,
  // when its day differs, sent with the new day (its times moved with it);
  // a refusal ends it. True when every line was saved or skipped.
  bool SaveRows(const QStringList& ChangedItems, TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
};
