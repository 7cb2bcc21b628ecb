#pragma once
// 存货核价 of the stock ledger: the action asks for a period
// (TfrmInvTrxDetailCalcSet, dates only) and opens the run window
// TfrmInvTrxDetailCalc of the function "<calling function>-<caption>" (a
// "\" of the caption as "-"), whose 查询 lists the items moved in the
// period with their costing method (sIssCalcMeans). The user ticks items
// and presses 核价: each is priced by the business server
// (Tcio_inv_special.InvCalc) with its own method.
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/sys_range_date_sel_frm.h"

#include <QDate>
#include <memory>

class QPushButton;
class TVELDBGrids;
class TVelDBGrid;

class TfrmInvTrxDetailCalcSet : public Tfrm_sys_range_date_sel {
  Q_OBJECT
  VEL_CLASS(TfrmInvTrxDetailCalcSet, Tfrm_sys_range_date_sel)

public:
  explicit TfrmInvTrxDetailCalcSet(QWidget* AOwner = nullptr);
};

class TfrmInvTrxDetailCalc : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TfrmInvTrxDetailCalc, TVelFunctionForm)

public:
  explicit TfrmInvTrxDetailCalc(QWidget* AOwner = nullptr);
  ~TfrmInvTrxDetailCalc() override;

  // The schema of the window's function, its default grid with the check
  // column, and the items of the period from its 查询.
  bool FormInit() override;
  // 核价 over the ticked rows (nothing on an empty grid).
  void btn_OkClick();

  QString FTableName;
  QDate FBeginDate, FEndDate;

  TVELDBGrids* Grid() const { return grd_data; }
  QPushButton* OkButton() const { return btn_Ok; }

private:
  TVELDBGrids* grd_data;
  std::unique_ptr<TVelDBGrid> DBGrid;
  QPushButton* btn_Ok;
  QPushButton* btn_cancel;
};

class TInvTrxDetailCalc : public TVelActionButton {
  VEL_CLASS(TInvTrxDetailCalc, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
};

// "<function>-<caption>" with every "\" of the caption as "-".
QString VelCostingWindowFunction(const QString& Function, const QString& Caption);
