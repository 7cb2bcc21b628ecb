#pragma once
// Schedule calculation on the client: the toolbar actions "排程运算" of the
// schedule function (TApsScheduleCalc) and "工厂日历生成" of the factory
// calendar (Taps_calendar_gen), their dialogs, and the hand-over forms that
// take production plans over into the detailed schedule
// (TfrmApsScheduleCalc, a start date) and the master schedule
// (TfrmMpsScheduleCalc, a date range). The business server places the
// operations and stores the rows; these collect the dates and send.
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelActionButton.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <QDate>
#include <QVariant>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TVelDateTimeEdit;
class TVelProgressIndicator;
class Tcio_aps_special;
class Tcio_mps_special;

// A date range and the seven weekday boxes (Monday first) with 确定/取消.
class TApsRangeWeekForm : public TVelForm {
  Q_OBJECT

public:
  TApsRangeWeekForm(const QString& Caption, QWidget* AOwner = nullptr);

  bool FormInit() override;
  void reject() override { SetModalResult(mrCancel); }
  // OK when the checks of Refusal pass (the edits' own warnings first).
  void btn_okClick();

  QDate BeginDate() const;
  QDate EndDate() const;
  void SetRange(const QDate& Begin, const QDate& End);
  // Sunday first, as the week of the schedule and the calendar counts.
  std::array<bool, 7> Week() const;

  TVelDateTimeEdit* dat_begin;
  TVelDateTimeEdit* dat_end;
  QLabel* Label1;
  QCheckBox* days[7];  // Monday … Sunday
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

protected:
  // The message of the first check that refuses, else empty.
  virtual QString Refusal() const { return {}; }
};

// "生产排程": the range and working weekdays of a run of 排程运算.
class Tfrm_aps_schedule_calc_set : public TApsRangeWeekForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_aps_schedule_calc_set, TVelForm)

public:
  explicit Tfrm_aps_schedule_calc_set(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  QCheckBox* chkXQ(int n) const { return days[n - 1]; }  // 1 = 星期一 … 7 = 星期日
};

// "工厂日历生成": the range and the work days; at least one day, the start
// not after the end.
class Tfrm_aps_calendar_gen : public TApsRangeWeekForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_aps_calendar_gen, TVelForm)

public:
  explicit Tfrm_aps_calendar_gen(QWidget* AOwner = nullptr, bool IsMdiChild = false);

protected:
  QString Refusal() const override;
};

// "排程运算": every row of the grid placed again by the business server
// inside the range on the ticked weekdays; the grid then shows the rows it
// answered. A refused row ends the run: the rows answered so far and the
// rows not yet sent stay in the grid.
class TApsScheduleCalc : public TVelActionButton {
  VEL_CLASS(TApsScheduleCalc, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The run over the grid's rows (Indicator may be null); answers how many
  // rows were sent successfully.
  int Calculate(const QDate& Begin, const QDate& End, const std::array<bool, 7>& Week, TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override;

private:
  QString FTableName;
};

// "工厂日历生成": one calendar day per date from the start up to (not
// including) the end, each through the data object's "装入", shown in the grid.
class Taps_calendar_gen : public TVelActionButton {
  VEL_CLASS(Taps_calendar_gen, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // Answers how many days were stored.
  int Generate(const QDate& Begin, const QDate& End, const std::array<bool, 7>& Week, TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override { return true; }
};

// The hand-over of production plans into the detailed schedule: a start
// date asked once per run, each ticked plan placed from it.
class TfrmApsScheduleCalc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmApsScheduleCalc, Tfrm_sys_capture)

public:
  TfrmApsScheduleCalc(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmApsScheduleCalc() override;

  bool ConfirmBeforeCapture() override;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  void AfterGenerate() override;

  QVariant FBeginDate;

protected:
  // The session of the current source row: the hand-over's values and the
  // plan's columns under their own names.
  void SourceSession();
  // The global set of the call: the target function's.
  QVariant TargetGlobal() const;

  std::unique_ptr<Tcio_aps_special> cio_aps_special;
};

// The master-schedule twin: a range asked once per run.
class TfrmMpsScheduleCalc : public TfrmApsScheduleCalc {
  Q_OBJECT
  VEL_CLASS(TfrmMpsScheduleCalc, TfrmApsScheduleCalc)

public:
  TfrmMpsScheduleCalc(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmMpsScheduleCalc() override;

  bool ConfirmBeforeCapture() override;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  void AfterGenerate() override;

  QVariant FEndDate;

private:
  std::unique_ptr<Tcio_mps_special> cio_mps_special;
};
