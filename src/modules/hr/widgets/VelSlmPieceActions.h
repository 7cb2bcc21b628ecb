#pragma once
// The salary module's calendar and the resignation reversal:
// - Tslm_calendar_gen with Tfrm_slm_calendar_gen ("工作日历生成"): one
//   salary-calendar day per date of the range, begin to end inclusive,
//   "正常" on the ticked weekdays, else "周末"; each stored day is added to
//   the list (a day generated again replaces its kind on the server);
// - Tslm_piece_set_coefficient with Tfrm_slm_piece_set_coefficient
//   ("计件系数设置"): every listed piece record gets the coefficient of its
//   day's kind ("工作日历查询", asked once per day), its amount = quantity ×
//   price × coefficient to 2 decimals, halves to even; an unchanged row is
//   not stored; Tslm_piece_update_by_ration: every row's price from its
//   quota ("计件定额查询"), a row without one asked about;
// - TfrmEmpEmployeeUndo with Tfrm_emp_employee_undo ("离职红冲"): the
//   ticked employees who left are taken back into the employee file with
//   the kind and status chosen in the dialog, one "离职红冲" per row, each
//   row's values sent on their own.
#include "modules/hr/widgets/VelAtmScheduleActions.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"
#include "actions/widgets/VelRowActions.h"
#include "core/VelCollections.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class QComboBox;
class QPushButton;
class QTableWidget;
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

// Whether a typed character may go into a coefficient cell holding Cell:
// digits, backspace, one "." and a "-" only into an empty cell.
bool VelCoefficientKeyAccepted(const QString& Cell, QChar Key);

// "计件系数设置": one line per kind of day, its coefficient typed in (the
// cell editors take only the characters VelCoefficientKeyAccepted lets in).
class Tfrm_slm_piece_set_coefficient : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_slm_piece_set_coefficient(QWidget* parent = nullptr);

  QTableWidget* ValueListEditor1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // One line per kind, coefficient "1".
  void SetKinds(const QStringList& Kinds);
  // Kind = typed coefficient, one pair per line.
  TVelKeyValues Coefficients() const;
};

class Tslm_piece_set_coefficient : public TVelRowAction {
  VEL_CLASS(Tslm_piece_set_coefficient, TVelRowAction)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The pass over the rows with these coefficients by kind; answers how
  // many rows were stored.
  int SetCoefficients(const TVelKeyValues& Coefficients);

protected:
  bool GetEnabled() const override;
};

class Tslm_piece_update_by_ration : public TVelRowAction {
  VEL_CLASS(Tslm_piece_update_by_ration, TVelRowAction)

public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
};

void RegisterSlmPieceActions();
