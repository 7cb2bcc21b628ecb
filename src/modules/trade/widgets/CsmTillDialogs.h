#pragma once
// What the till (前台收银) and the front-desk return (客户退货) share: the
// line-edit dialog ("输入"), the sale chooser ("销售单选择") over a
// companion function's list, and plain number texts.
#include "platform/ado/VelRecordset.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QDoubleSpinBox;
class QListWidget;
// A number without trailing zeros ("2", "0.125").
QString VelPlainNumber(double Value);

// The rows of a companion function (Function) read as that function with
// its "查询"; null when the call was refused (the proxy has said why).
TVelRecordsetPtr VelCompanionRows(const QVariant& Global, const QString& Function);
// One row of those rows, as a record set of one row; null when cancelled.
TVelRecordsetPtr VelChooseSale(const TVelRecordsetPtr& Rows, const QString& Table, QWidget* Parent);

// 销售单选择: one row of a companion function's list.
class TfrmSaleChoice : public QDialog {
public:
  TfrmSaleChoice(const TVelRecordsetPtr& Rows, const QString& Table, QWidget* Parent);
  QListWidget* lst_Sales;
};

// 输入: the line's quantity, discount rate, actual price and discount amount.
class TfrmLineEdit : public QDialog {
public:
  explicit TfrmLineEdit(QWidget* Parent);
  double Price = 0;
  QDoubleSpinBox *flt_nQty, *flt_nDiscount, *flt_nActualPrice, *flt_mDiscountAmt;
  // Loads row Row of the lines.
  void Load(const TVelRecordsetPtr& Lines, const QString& Table, int Row);
};

// The value of a line field, with or without the table's prefix (0 when
// the lines have no such field).
QVariant VelLineValue(const TVelRecordsetPtr& Lines, const QString& Table, int Row, const QString& Field);
