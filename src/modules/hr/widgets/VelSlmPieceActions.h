#pragma once
// The salary module's calendar and the resignation reversal:
// - Tslm_calendar_gen with Tfrm_slm_calendar_gen ("工作日历生成"): one
//   salary-calendar day per date of the range, begin to end inclusive,
//   "正常" on the ticked weekdays, else "周末"; each stored day is added to
//   the list (a day generated again replaces its kind on the server);
// - TfrmEmpEmployeeUndo with Tfrm_emp_employee_undo ("离职红冲"): the
//   ticked employees who left are taken back into the employee file with
//   the kind and status chosen in the dialog, one "离职红冲" per row, each
//   row's values sent on their own.
#include "modules/hr/widgets/VelAtmScheduleActions.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class QComboBox;
class QPushButton;
class Tcio_sys_data;

class Tfrm_slm_calendar_gen : public TfrmAtmCalendarGen {
  Q_OBJECT

public:
  explicit Tfrm_slm_calendar_gen(QWidget* parent = nullptr);
};

class Tslm_calendar_gen : public TAtmCalendarGen {
  VEL_CLASS(Tslm_calendar_gen, TAtmCalendarGen)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // Inserts the days of the range; answers how many were stored.
  int GenerateDays(const QDate& Begin, const QDate& End, const TVelWorkWeek& Week);
};

class Tfrm_emp_employee_undo : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_emp_employee_undo(QWidget* parent = nullptr);

  QComboBox* prp_sKind = nullptr;
  QComboBox* prp_sStatus = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The values of "<系统>-员工分类" and "<系统>-员工状态", the first chosen.
  void FormInit(const QVariant& GlobalParamstr);
  // Fills the lists (FormInit and tests).
  void SetValues(const QStringList& Kinds, const QStringList& Statuses);
  // 确定: both values chosen, then closes with OK.
  void Confirm();
};

class TfrmEmpEmployeeUndo : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmEmpEmployeeUndo, Tfrm_sys_capture)

public:
  TfrmEmpEmployeeUndo(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmEmpEmployeeUndo() override;

  // "离职红冲": the kind and the status; false on cancel.
  bool ConfirmBeforeCapture() override;
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  void AfterGenerate() override;
  void SetAnswers(const QString& Kind, const QString& Status);

private:
  QString FKind, FStatus;
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};

void RegisterSlmPieceActions();
