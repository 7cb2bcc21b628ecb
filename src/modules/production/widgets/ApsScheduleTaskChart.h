#pragma once
// "加工排程": the tasks of one order in sequence as a Gantt chart (title
// "任务排程"); dragging a task moves the whole order by whole days, and
// 保存 sends the shift since the last save through Tcio_aps_special.Delay.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "modules/production/VelGanttLayout.h"
#include "runtime/widgets/VelActionButton.h"

class QAction;
class QComboBox;
class QToolBar;
class TVelGanttView;

class Tfrm_aps_schedule_aps : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_aps_schedule_aps, TVelForm)

public:
  explicit Tfrm_aps_schedule_aps(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_aps_schedule_aps() override;

  // The task list ("排程情况": sRefno, sCode, sName, …, sProcName,
  // dBeginDate, dEndDate per task).
  void SetItems(const QVariant& Tasks);
  // A task dropped on Day: every task moves by the days between.
  void TaskDropped(int Index, const QDate& Day);
  // Sends the pending shift; true when there was none or it was saved.
  bool Save();
  void SetDisplayStyle(const QString& Name);  // "日期" or "星期"

  TVelParameters SessionParam;
  TVelParameters RecordParam;
  TVelGanttLayout Tasks;
  TVelTaskShift Shift;
  bool IsChanged = false;

  QToolBar* tbButtons;
  QAction* btnSave;
  QAction* btn_close;
  QComboBox* cbx_style;
  TVelGanttView* APSChart;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void Redraw();
  TVelRecordsetPtr FItems;
};

// "加工排程": the task chart of the current schedule row's order.
class Taps_schedule_aps : public TVelActionButton {
  VEL_CLASS(Taps_schedule_aps, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;
};
