#pragma once
// 存货核价 of the stock ledger (and 门店核价 of the chain stores below): the action asks for a period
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

class QCheckBox;
class QComboBox;
class QPushButton;
class TVELDBGrids;
class TVelGridInfo;
class TVelRecordset;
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

protected:
  // What the list's query and each item's call send beyond the period;
  // the call of one item (true when the server answered 1).
  virtual void AddQueryValues(TVelParameters& Session) const { Q_UNUSED(Session); }
  virtual bool PriceItem(const TVelRecordset& Row, TVelParameters& Session, QString& Message);
  // The item's values of a call ("会话信息.操作表名" and the sItem* fields).
  virtual void SetItemValues(const TVelRecordset& Row, TVelParameters& Session) const;
  // The rows of the grid: the window function's 查询 over the period.
  virtual QVariant LoadRows();
  // With the check column: only ticked rows are priced and a failure asks.
  virtual bool PricesTickedRows() const { return true; }
  // The default grid before it is laid out (the lot column's visibility).
  virtual void AdjustGrid(TVelGridInfo& Grid) const { Q_UNUSED(Grid); }
  // Tcio_inv_special.InvCalc (MekInvCalc with Mek), silent, with the
  // window's global values; true on 1, else the server's message.
  bool CallInvSpecial(bool Mek, const TVelParameters& Session, QString& Message) const;
  // The row field of that name (row prefix + name) as text, empty without one.
  QString RowText(const TVelRecordset& Row, const char* Name) const;
  // What row field names start with: the table and "_".
  virtual QString RowPrefix() const { return FTableName + QLatin1Char('_'); }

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
  // The period dialog, and the run window made for the window function.
  virtual std::unique_ptr<Tfrm_sys_range_date_sel> MakeDialog() const;
  virtual std::unique_ptr<TfrmInvTrxDetailCalc> MakeWindow(const Tfrm_sys_range_date_sel& Dialog) const;
};

// 门店核价 of the chain stores: the period with one costing method for
// every item and, ticked, one pool per lot ("按批号进行核价").
class Tfrm_mek_inventory_calc_set : public TfrmInvTrxDetailCalcSet {
  Q_OBJECT
  VEL_CLASS(Tfrm_mek_inventory_calc_set, TfrmInvTrxDetailCalcSet)

public:
  explicit Tfrm_mek_inventory_calc_set(QWidget* AOwner = nullptr);
  QComboBox* prp_kind = nullptr;  // the four methods, no other text
  QCheckBox* chk_rotno = nullptr;
};

class Tfrm_mek_inventory_calc : public TfrmInvTrxDetailCalc {
  Q_OBJECT
  VEL_CLASS(Tfrm_mek_inventory_calc, TfrmInvTrxDetailCalc)

public:
  explicit Tfrm_mek_inventory_calc(QWidget* AOwner = nullptr) : TfrmInvTrxDetailCalc(AOwner) {}
  QString FCalcMeans;
  bool FCalcByRotno = false;

protected:
  void AddQueryValues(TVelParameters& Session) const override;
  bool PriceItem(const TVelRecordset& Row, TVelParameters& Session, QString& Message) override;
  void AdjustGrid(TVelGridInfo& Grid) const override;
};

class TMekInvTrxDetailCalc : public TInvTrxDetailCalc {
  VEL_CLASS(TMekInvTrxDetailCalc, TInvTrxDetailCalc)

protected:
  std::unique_ptr<Tfrm_sys_range_date_sel> MakeDialog() const override;
  std::unique_ptr<TfrmInvTrxDetailCalc> MakeWindow(const Tfrm_sys_range_date_sel& Dialog) const override;
};

// The drop-down "核价方式" of a period dialog: the four methods, no other
// text; the dialog grows to hold it.
QComboBox* VelCostingMethodList(Tfrm_sys_range_date_sel* Dialog);

// "<function>-<caption>" with every "\" of the caption as "-".
QString VelCostingWindowFunction(const QString& Function, const QString& Caption);
