#pragma once
// TVelInvokeFormula: a toolbar button that shows the value of a server
// formula for the current record, the way a report's script asks it
// (InvokeFormula of the report functions). Button parameters:
//   FormulaName    the formula kept on the business server (sys_formula);
//   FormulaParams  the current row's fields (short names, comma-separated)
//                  whose values are the formula's arguments, in order.
// The answer is shown as "<caption>：<value>". Granted with "查询".
#include "runtime/widgets/VelActionButton.h"

class TVelInvokeFormula : public TVelActionButton {
  VEL_CLASS(TVelInvokeFormula, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The formula's answer for the current row; "" when the server refused
  // (its message has been shown).
  QString Evaluate();

protected:
  // Reading a value is granted with "查询".
  QString GetGrantName() const override { return QStringLiteral("查询"); }
};

