#pragma once
// 存货核价 of the accounts (and, below them, of ifm and 成本核算 of led): the
// action asks for a period and one costing method, fetches the items that
// need pricing in the period from its function's "需核价物料", and shows
// them in the run window of the function "<calling function>-<caption>".
// 核价 prices every listed item with that method through the module's
// proxy; a failed item shows the proxy's own warning and the run goes on.
#include "modules/trade/widgets/InvTrxDetailCalc.h"

class Tfrm_acc_inventory_calc_set : public TfrmInvTrxDetailCalcSet {
  Q_OBJECT
  VEL_CLASS(Tfrm_acc_inventory_calc_set, TfrmInvTrxDetailCalcSet)

public:
  explicit Tfrm_acc_inventory_calc_set(QWidget* AOwner = nullptr);
  QComboBox* prp_kind = nullptr;  // the four methods, no other text
};

class Tfrm_acc_inventory_calc : public TfrmInvTrxDetailCalc {
  Q_OBJECT
  VEL_CLASS(Tfrm_acc_inventory_calc, TfrmInvTrxDetailCalc)

public:
  explicit Tfrm_acc_inventory_calc(QWidget* AOwner = nullptr) : TfrmInvTrxDetailCalc(AOwner) {}

  QVariant FRecordset;      // the items the action fetched
  QString FCalcMeans;       // the method of every item
  QString FTargetFunction;  // the function whose default grid lays out the window

protected:
  QVariant LoadRows() override { return FRecordset; }
  bool PricesTickedRows() const override { return false; }
  QString RowPrefix() const override { return QStringLiteral("acc_inventory_"); }
  // "CalcMeans" and the item as "sCode", "sName", "sSpec", "sType", "sUom".
  void SetItemValues(const TVelRecordset& Row, TVelParameters& Session) const override;
  bool PriceItem(const TVelRecordset& Row, TVelParameters& Session, QString& Message) override;
  // The module's call of one item, its proxy not silent.
  virtual bool CallModule(const TVelParameters& Session, QString& Message) const;
};

class Tacc_inventory_calc : public TVelActionButton {
  VEL_CLASS(Tacc_inventory_calc, TVelActionButton)
public:
  // The base step's result whatever the dialog or the run does.
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
  virtual std::unique_ptr<Tfrm_acc_inventory_calc_set> MakeDialog() const;
  virtual std::unique_ptr<Tfrm_acc_inventory_calc> MakeWindow() const;
};
