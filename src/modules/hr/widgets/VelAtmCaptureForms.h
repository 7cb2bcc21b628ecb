#pragma once
// The attendance windows built on the hand-over form: the user ticks source
// rows and starts the run, and each ticked row goes to one step of its own:
// - TfrmAtmAttendanceGen: daily attendance through the attendance object's
//   GenDailyAttend, with the full-attendance rule chosen in "设置";
// - TfrmAtmCheckInCapture: a schedule row becomes the punches its employee
//   would have made (on, the rest's two for "两班考勤", off), each dated by
//   its own moment;
// - TfrmAtmSalaryCalc: attendance pay of a chosen business period through
//   the attendance object's CalcSalary.
// The two computing windows never ask "数据生成前，是否需要显示交互画面？".
#include "core/widgets/VelDialogForm.h"
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_data_capture_frm.h"

class QPushButton;
class QRadioButton;

// "设置": the full-attendance rule, by days worked (chosen at first) or by
// time worked.
class TfrmAtmAttendanceGenConfig : public TVelDialogForm {
  Q_OBJECT

public:
  explicit TfrmAtmAttendanceGenConfig(QWidget* parent = nullptr);
  QRadioButton* rdoByDay = nullptr;
  QRadioButton* rdoByTime = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  // "按天" or "按时间".
  QString Means() const;
};

class TfrmAtmAttendanceGen : public Tfrm_sys_data_capture {
  Q_OBJECT
  VEL_CLASS(TfrmAtmAttendanceGen, Tfrm_sys_data_capture)

public:
  using Tfrm_sys_data_capture::Tfrm_sys_data_capture;
  bool ConfirmBeforeCapture() override;
  bool InputCaptureParams() override { return true; }
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  QString FullAttendanceCalcMeans() const { return FFullAttendanceCalcMeans; }

private:
  QString FFullAttendanceCalcMeans;
};

class TfrmAtmSalaryCalc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmAtmSalaryCalc, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  // The business period ("业务期间"); false on cancel.
  bool ConfirmBeforeCapture() override;
  bool InputCaptureParams() override { return true; }
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  void SetPeriod(const QString& Year, const QString& No, const QVariant& Begin, const QVariant& End);

private:
  QVariant FBegDate, FEndDate;
  QString FPeriodYear, FPeriodNo;
};

class TfrmAtmCheckInCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmAtmCheckInCapture, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  // The punches of the current schedule row; true only when every insert
  // succeeded (each refusal has been shown, the next punch still tried).
  bool GenerateRecord(bool& Abort) override;
};

void RegisterAtmCaptureForms();
