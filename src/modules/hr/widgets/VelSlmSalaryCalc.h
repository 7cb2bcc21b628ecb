#pragma once
// The salary hand-over windows: the user ticks employees, presses "确定",
// chooses a business period in the window's dialog, and the business
// server computes each ticked employee:
// - Tfrm_slm_salary_calc with Tfrm_slm_salary_calc_config ("工资计算"):
//   the items ticked in the dialog (CalcSalary); an employee who left on or
//   before the period's first day is passed over and counts as done;
// - TfrmSlmCalcAttendSalary with TfrmSlmCalcAttendSalaryConfig
//   ("考勤工资计算"): one salary item from attendance (CalcAttendSalary);
// - Tfrm_sly_list_last_capture: the plain hand-over of the salary list.
// Each answered row goes to the result grid when the window has one.
#include "core/VelCollections.h"
#include "core/widgets/VelDialogForm.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class TVelPeriodManager;
class Tcio_slm_special;

// The period part both dialogs share: "基本设置" with year, number, dates
// and description, filled from the suite's business periods.
class TSlmPeriodConfig : public TVelDialogForm {
  Q_OBJECT

public:
  explicit TSlmPeriodConfig(QWidget* parent = nullptr);
  ~TSlmPeriodConfig() override;

  QComboBox* prp_sPeriodYear = nullptr;
  QComboBox* prp_sPeriodNo = nullptr;
  QDateEdit* dat_begin = nullptr;
  QDateEdit* dat_end = nullptr;
  QLineEdit* edt_sPeriodDescr = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Loads the periods of the global values' suite and what the dialog
  // lists besides.
  virtual void FormInit(const QVariant& GlobalParamstr);
  // Chooses a period (tests and callers that know it).
  void ChoosePeriod(const QString& Year, const QString& No);
  QString PeriodYear() const;
  QString PeriodNo() const;
  // The dates as "yyyy-MM-dd".
  QString BeginDate() const;
  QString EndDate() const;
  QString PeriodDescr() const;
  // 确定: the checks, then closes with OK.
  void Confirm();

protected:
  // The dialog's own checks after the period's; an empty text lets it close.
  virtual QString Refusal() const { return QString(); }
  // Where the dialog's own controls go, below the period group.
  QVBoxLayout* Body() const { return FBody; }

private:
  std::unique_ptr<TVelPeriodManager> FPeriods;
  QVBoxLayout* FBody = nullptr;
};

class Tfrm_slm_salary_calc_config : public TSlmPeriodConfig {
  Q_OBJECT

public:
  explicit Tfrm_slm_salary_calc_config(QWidget* parent = nullptr);

  QListWidget* lst_items = nullptr;
  QCheckBox* chk_SelectAll = nullptr;

  // The periods, then the items of "工资项目查询", all ticked.
  void FormInit(const QVariant& GlobalParamstr) override;
  // The ticked items in list order.
  QStringList CheckedItems() const;

protected:
  QString Refusal() const override;
};

class TfrmSlmCalcAttendSalaryConfig : public TSlmPeriodConfig {
  Q_OBJECT

public:
  explicit TfrmSlmCalcAttendSalaryConfig(QWidget* parent = nullptr);

  QComboBox* prp_sItem = nullptr;

  // The periods, then the values of the dictionary "<系统>-薪资项目".
  void FormInit(const QVariant& GlobalParamstr) override;

protected:
  QString Refusal() const override;
};

class Tfrm_slm_salary_calc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_slm_salary_calc, Tfrm_sys_capture)

public:
  Tfrm_slm_salary_calc(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_slm_salary_calc() override;

  // "工资计算": the period and the items into the session; false on cancel.
  bool ConfirmBeforeCapture() override;
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  void AfterGenerate() override;
  // The dialog's answers as the session values of a run.
  void TakeSettings(const Tfrm_slm_salary_calc_config& Dialog);

private:
  std::unique_ptr<TVelKeyValues> FFieldChsNames;
  std::unique_ptr<Tcio_slm_special> cio_slm_special;
};

class TfrmSlmCalcAttendSalary : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmSlmCalcAttendSalary, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;

  // "考勤工资计算": the period and the item; false on cancel.
  bool ConfirmBeforeCapture() override;
  void BeforeGenerate() override;
  bool InputCaptureParams() override { return true; }
  bool GenerateRecord(bool& Abort) override;
  void TakeSettings(const TfrmSlmCalcAttendSalaryConfig& Dialog);

private:
  QString FPeriodYear, FPeriodNo, FItem;
  QVariant FBegDate, FEndDate;
};

class Tfrm_sly_list_last_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_sly_list_last_capture, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
};

void RegisterSlmSalaryCalc();
