#pragma once
// The salary list and its adjustments:
// - Tfrm_slm_salary_mtn ("工资清单"): one row per employee and period, one
//   column per salary item (the grid's multi-column expansion of the
//   amount); only the item columns can be typed in. Leaving an edited item
//   cell stores it through Tcio_slm_special.UpdateSalary, which computes
//   the employee's items again and answers the row; a refused edit puts the
//   old value back.
// - TSlmSalaryUpdate with TfrmSlmSalaryUpdate ("工资修改"): every item of
//   the current row; the 手工调整 amounts are stored together.
// - TSlmSalaryReCalc: the selected rows computed again, in list order;
//   Tsly_list_calc: every row.
#include "actions/widgets/VelRowActions.h"
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class TVelRecordset;

class Tfrm_slm_salary_mtn : public Tfrm_sys_maintain {
  Q_OBJECT
  VEL_CLASS(Tfrm_slm_salary_mtn, Tfrm_sys_maintain)

public:
  Tfrm_slm_salary_mtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  bool FormInit() override;
  // The salary item of a grid column: the part of its title after the last
  // "|" (the whole title without one) when its field expands a column of
  // the grid definition marked multi-column; empty otherwise.
  QString ItemOfColumn(int Column) const;
  // The column last entered.
  int EditingCol() const { return FEditingCol; }

private:
  // The row being posted after an item cell was typed in: stored through
  // UpdateSalary and the answered amounts written into it; raises when the
  // server refuses (the grid then cancels the edit).
  void StoreItemCell(TVelRecordset& Row);
  void EnterCell(int Column);

  int FEditingCol = -1;
};

// "工资修改": the items of one employee and period; only the amounts of
// 手工调整 items can be typed in.
class TfrmSlmSalaryUpdate : public TVelDialogForm {
  Q_OBJECT

public:
  explicit TfrmSlmSalaryUpdate(QWidget* parent = nullptr);

  QLineEdit* edt_sEmpCode = nullptr;
  QLineEdit* edt_sEmpName = nullptr;
  QLineEdit* edt_sPeriodYear = nullptr;
  QLineEdit* edt_sPeriodNo = nullptr;
  QTableWidget* sgItem = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The global string and the row's values (short names).
  void Setup(const QVariant& GlobalParamstr, const QVariant& SessionParamstr);
  // Fills the edits and lists the items ("工资信息查询"); false when the
  // query was refused.
  bool FormInit();
  // Whether a typed character may go into the amount cell holding Text.
  static bool AcceptsKey(const QString& Text, QChar Key);
  // 确定: the 手工调整 amounts into the session values, then OnConfirm;
  // closes when it answers true.
  void Confirm();

  // Stores the dialog's session values; answers whether they were stored.
  std::function<bool(const TVelParameters& Session)> OnConfirm;
  const TVelParameters& Session() const { return FSession; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CellChanged(int row, int column);

  TVelParameters FGlobal;
  TVelParameters FSession;
};

class TSlmSalaryUpdate : public TVelRowAction {
  VEL_CLASS(TSlmSalaryUpdate, TVelRowAction)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The dialog's values stored through UpdateSalary; the grid row replaced
  // by the answer.
  bool Store(const TVelParameters& DialogSession);

private:
  QString FTableName;
};

class TSlmSalaryReCalc : public TVelRowAction {
  VEL_CLASS(TSlmSalaryReCalc, TVelRowAction)

public:
  TVelActionResult Execute(QVariant& rec) override;
};

// Every row of the salary list, selected or not, computed again through
// the data service's "工资计算" in list order; a refused row stays as it was
// and the run goes on. Enabled when the list has rows.
class Tsly_list_calc : public TVelRowAction {
  VEL_CLASS(Tsly_list_calc, TVelRowAction)

public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;
};

void RegisterSlmSalaryList();
