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
#include <memory>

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
  // "生成": the hand-over from the production plans.
  std::function<void()> OnGenerate;
  TVelParameters SessionParam;
  TVelParameters RecordParam;
  QString TableName;
  TVelGanttLayout GanttLayout;
  // The capacity shown: labels and values by colour class.
  TVelCapacityBars Capacity;
  QString CapacityTitle;

  QToolBar* tbButtons;
  QAction* btn_gen;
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
  // What the master-schedule window does differently.
  virtual bool CarriesOnlyLater() const { return true; }
  virtual QString CapacityOperation() const;
  virtual QString LabelColumn() const { return {}; }
  virtual void CapacityShown(const QDate& Day) { Q_UNUSED(Day); }
  virtual void Refreshed() {}
  QWidget* pnl_shortage = nullptr;

private:
  void BarDropped(int Index, const QDate& Day);
  // False when the user cancels the question about unsaved moves.
  bool AskToSave();

  TVelRecordsetPtr FScheduleInfos;
  QDate FCurrentDate;
};

// "排程图" of the master schedule: rows labelled by item, bars moved with
// their group or batch on any day, each day's use of the items' capacity
// ("日生产能力") and the shortages: per day the items short ("缺料品种")
// and the items over their capacity ("产能不足"), and the cursor day's
// items short with their balance ("缺料明细").
class QTableWidget;
class QTreeWidget;
class Tfrm_mps_schedule_chart : public Tfrm_aps_schedule_chart {
  Q_OBJECT
  VEL_CLASS(Tfrm_mps_schedule_chart, Tfrm_aps_schedule_chart)

public:
  explicit Tfrm_mps_schedule_chart(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  bool FormInit() override;
  // The shortage counts of every day shown (Indicator may be null).
  void CountShortages(TVelProgressIndicator* Indicator);

  QTableWidget* sgShortage;
  QTreeWidget* lvShortage;

protected:
  bool CarriesOnlyLater() const override { return false; }
  QString CapacityOperation() const override;
  QString LabelColumn() const override { return QStringLiteral("sItemName"); }
  void CapacityShown(const QDate& Day) override;
  void Refreshed() override;
};

// "排程图": the chart window over the function's grid; its saves go back
// row by row through the data object's "修改".
class TApsScheduleChart : public TVelActionButton {
  VEL_CLASS(TApsScheduleChart, TVelActionButton)

public:
  TApsScheduleChart();
  ~TApsScheduleChart() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The window of the action's kind.
  virtual std::unique_ptr<Tfrm_aps_schedule_chart> CreateForm() const;
  // The save routine: each changed row found in the grid by its rid and,
  // when its day differs, sent with the new day (its times moved with it);
  // a refusal ends it. True when every line was saved or skipped.
  bool SaveRows(const QStringList& ChangedItems, TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override { return true; }

protected:
  QString FTableName;

private:
  // The hand-over of "生成", kept for later presses.
  std::unique_ptr<class TVelCapture> FCapture;
};

// "排程图" of the master schedule: its saves send the new dTrxDate.
class TMpsScheduleChart : public TApsScheduleChart {
  VEL_CLASS(TMpsScheduleChart, TApsScheduleChart)

public:
  std::unique_ptr<Tfrm_aps_schedule_chart> CreateForm() const override;

protected:
  bool GetEnabled() const override;
};
