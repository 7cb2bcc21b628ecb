/*
 * Turns the reference text of a parameter into an editor kind with its list items, and tests an
 * entered value against that. The check parses the reference anew on every call, so nothing is
 * kept between calls, and it answers with a finished message instead of raising.
 */
#include "core/VelSysParamRule.h"

#include "core/utl_public.h"

#include <QRegularExpression>

TVelSysParamRule VelSysParamRule(const QString& Reference) {
  QString kind = QStringLiteral("i");
  QString detail = QStringLiteral("s");
  // Only the first "=" separates, so a later one stays in the detail: "L=a=b;c" gives the items
  // "a=b" and "c". Without one, the two presets above make it text.
  const int eq = int(Reference.indexOf(QLatin1Char('=')));
  if (eq >= 0) {
    kind = Reference.left(eq).toLower();
    detail = Reference.mid(eq + 1);
  }
  TVelSysParamRule rule;
  if (kind == QStringLiteral("i")) {
    const QString s = detail.toLower();
    rule.Editor = s == QStringLiteral("s")   ? TVelSysParamEditor::speString
                  : s == QStringLiteral("f") ? TVelSysParamEditor::speFloat
                  : s == QStringLiteral("i") ? TVelSysParamEditor::speInteger
                                             : TVelSysParamEditor::speNone;
    return rule;
  }
  rule.Editor = TVelSysParamEditor::speList;
  SplitText(detail, QLatin1Char(';'), rule.Items);
  return rule;
}

QString VelSysParamRefusal(const QString& Name, const QString& Reference, const QString& Value, const QString& Stored) {
  if (Value.isEmpty()) return QString();
  const TVelSysParamRule rule = VelSysParamRule(Reference);
  switch (rule.Editor) {
    case TVelSysParamEditor::speString:
      return QString();
    case TVelSysParamEditor::speFloat: {
      // One side of the point needs a digit: "5.", ".5" and "-1e3" pass, "." and "1,5" do not.
      static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
      return number.match(Value.trimmed()).hasMatch() ? QString() : QStringLiteral("参数“%1”的值必须是数字。").arg(Name);
    }
    case TVelSysParamEditor::speInteger: {
      bool ok = false;
      // The range is that of int, so "2147483648" is refused too.
      Value.trimmed().toInt(&ok);
      return ok ? QString() : QStringLiteral("参数“%1”的值必须是整数。").arg(Name);
    }
    case TVelSysParamEditor::speList:
      // Compared untrimmed and with capitals, unlike the numbers above.
      return rule.Items.contains(Value) || Value == Stored
                 ? QString()
                 : QStringLiteral("参数“%1”的值必须是以下之一：%2。").arg(Name, rule.Items.join(QStringLiteral("；")));
    case TVelSysParamEditor::speNone:
      break;
  }
  return QStringLiteral("参数“%1”没有可以输入的值。").arg(Name);
}
