#pragma once
// Unit prices of sales lines from prices the business server looks up:
// - 价格管理 (Tsal_order_price_mgr): every shown line gets the price of a
//   kind picked in "价格管理" (Tfrm_sal_order_price_sel): the product's
//   cost price, or the last, lowest or highest price sold to the customer;
//   a refused line is reported and the run goes on;
// - 价格设置 (TSalOrderSetPrice, TSalTrxDetailSetPrice): every line of the
//   vouchers of the selected rows gets the customer's quoted price, or the
//   uniform price when the quote is exactly 0; a voucher with an approved
//   line is refused once per selected row; a failure ends the run.
// The business server stores the price with "价格设置" (and refuses
// confirmed vouchers itself).
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>
#include <QVariant>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TVelProgressIndicator;

class Tfrm_sal_order_price_sel : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_sal_order_price_sel(QWidget* AOwner = nullptr);
  // The kinds in the radio buttons' order, each button tagged with its index.
  void FormInit();
  // OK only with a kind checked ("请选择一种价格方式").
  void btn_okClick();
  // The checked kind; empty with none.
  QString PriceType() const;

  QVariant FGlobalParamstr;
  QStringList PriceTypes;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* rdo_cost = nullptr;
  QRadioButton* rdo_last_price = nullptr;
  QRadioButton* rdo_min_price = nullptr;
  QRadioButton* rdo_max_price = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;
};

class Tcio_sys_data;
class TVelParameters;

// "query" with the operation in Session; Price = the first field of the
// first answer row read as a number (0 without one). False when refused.
bool VelQueryFirstPrice(Tcio_sys_data& Proxy, const QVariant& Global, const QVariant& Record, TVelParameters& Session,
                        const QString& Operation, double& Price);

// Shows "价格管理"; the modal result, PriceType set on OK.
int SelectPriceType(const QVariant& GlobalParamstr, QString& PriceType);

class Tsal_order_price_mgr : public TVelActionButton {
  VEL_CLASS(Tsal_order_price_mgr, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class TSalOrderSetPrice : public TVelActionButton {
  VEL_CLASS(TSalOrderSetPrice, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  // False when a call failed (the run ends).
  bool SetVoucherPrices(const QString& Table, qint64 Vid);
  // The first field of the first row of a named query; 0 without one.
  bool QueryPrice(const QString& Operation, double& Price);
};

class TSalTrxDetailSetPrice : public TSalOrderSetPrice {
  VEL_CLASS(TSalTrxDetailSetPrice, TSalOrderSetPrice)
};
