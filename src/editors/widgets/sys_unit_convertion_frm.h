#pragma once
// "单位换算": a quantity in an item's base unit entered as quantities in
// several units. One row per conversion rule (unit, rate to the base unit;
// the first rule is the base unit); the total is the sum of quantity × rate.
#include "platform/ado/VelRecordset.h"

#include <QDialog>
#include <QValidator>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The key rules of a quantity cell: digits and backspace, "-" only in an
// empty cell, "." only while the cell holds none. Key is the typed
// character (QChar(8) for backspace).
bool VelQuantityKeyAllowed(const QString& CellText, QChar Key);

// The same rules over a whole text, so pasted text passes only when it
// could have been typed: an optional leading "-", digits and one ".".
class TVelQuantityValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString& Input, int& Pos) const override;
};

// A cell's text as a number; 0 for an empty text or one that is no number.
double VelQuantityValue(const QString& Text);

// The row of "确定" (accepts) and "取消" (rejects) at the foot of a dialog.
void VelAddOkCancelRow(QDialog* Dialog, QBoxLayout* Layout, QPushButton*& OK, QPushButton*& Cancel);

class Tfrm_sys_unit_convertion : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_unit_convertion(QWidget* AOwner = nullptr);
  ~Tfrm_sys_unit_convertion() override;

  const TVelRecordsetPtr& ConvertRules() const { return FConvertRules; }
  void SetConvertRules(const TVelRecordsetPtr& Value) { FConvertRules = Value; }
  // Reading works the total out from the cells again.
  double Value();
  void SetValue(double Value) { FValue = Value; }

  // One row per rule, the given value in the first row's quantity, the total.
  void FormInit();
  // "总数量：" followed by the total, a blank and the first row's unit.
  void UpdateTotal();
  // The quantity editor of a data row (rows from 0).
  QLineEdit* QuantityEdit(int Row) const;

  QTableWidget* sgList = nullptr;
  QLabel* lblTotal = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  TVelRecordsetPtr FConvertRules;
  double FValue = 0;
};

// Opens "单位换算" on the rules with Quantity; on OK Quantity is the total.
bool ShowUnitConversion(const QVariant& GlobalParamstr, const TVelRecordsetPtr& Rules, double& Quantity);
