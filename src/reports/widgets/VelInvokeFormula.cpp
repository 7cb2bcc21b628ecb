/*
 * Asks a server formula for its value on the grid's current row and shows a non-empty answer in a
 * message. Evaluate turns the listed fields into quoted arguments and calls InvokeFormula through
 * the report functions, with the row itself as their session parameters.
 */
#include "reports/widgets/VelInvokeFormula.h"

#include "platform/dialogs/VelDialogs.h"
#include "reports/VelReportUserFunctions.h"

namespace {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// One argument as the server reads it: quoted, a quote inside doubled, so
// a comma or quote in a value stays inside that argument.
QString QuotedArgument(const QVariant& Value) {
  // O'Brien becomes 'O''Brien'; a null value becomes '', so the arguments after it keep their
  // positions.
  QString text = Value.isValid() && !Value.isNull() ? Value.toString() : QString();
  return QLatin1Char('\'') + text.replace(QLatin1Char('\''), S("''")) + QLatin1Char('\'');
}
}  // namespace

QString TVelInvokeFormula::Evaluate() {
  const TVelParameters row(GetCurrentRecordParamStr(SessionParam.GetValue(S("会话信息.操作表名")).toString()));
  QStringList args;
  for (const QString& field : ActionInfo().Parameters().GetValue(S("FormulaParams")).split(QLatin1Char(','), Qt::SkipEmptyParts))
    args << QuotedArgument(row.GetValue(field.trimmed()));
  TVelReportScriptContext report;
  report.GlobalParamstr = GlobalParamstr();
  report.SessionParamstr = row.Str();
  TVelReportUserFunctions functions(&report);
  return functions
      .CallUserFunction(S("InvokeFormula"), {ActionInfo().Parameters().GetValue(S("FormulaName")).trimmed(), args.join(S(", "))})
      .toString();
}

TVelActionResult TVelInvokeFormula::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  const QString value = Evaluate();
  // The two-text form of arg fills both places at once, so a "%2" inside the caption is not taken
  // for the value's place.
  if (!value.isEmpty()) VelDialogs::ShowInfo(S("%1：%2").arg(ActionInfo().Caption(), value));
  return result;
}
