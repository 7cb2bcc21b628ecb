#pragma once
// The four-function calculator behind the number edit's popup, free of
// widgets: one character at a time (digits, ".", "+-*/%", "=" or Enter,
// "C" or Esc, Backspace, "I" sign change, "R" reciprocal, "S" square root).
#include <QChar>
#include <QString>
#include <QVariant>

enum TCalcStateEh { csFirst, csValid, csError };

class TVelCalcEngine {
public:
  TVelCalcEngine() { Clear(); }

  void ProcessKey(QChar key);
  void Clear();
  // Clears, then shows `value`.
  void SetValue(double value);
  // The shown number; an empty value in the error state.
  QVariant GetValue() const;

  const QString& DisplayText() const { return FDisplay; }
  double DisplayValue() const;
  void SetDisplayValue(double value);
  TCalcStateEh Status() const { return FStatus; }
  QChar Operator() const { return FOperator; }
  double Operand() const { return FOperand; }
  // "=" while a binary operation is pending, "Ok" otherwise.
  const QString& EqualCaption() const { return FEqualCaption; }
  bool IsOperationPending() const { return FEqualCaption == u"="; }

private:
  void StartNumber();
  void SetError();
  void UpdateEqual();
  QString FDisplay;
  double FOperand = 0;
  QChar FOperator = u'=';
  TCalcStateEh FStatus = csFirst;
  QString FEqualCaption;
};
