#include "runtime/widgets/VelQuery.h"

#include "base/VelError.h"

#include <QRegularExpression>

TVelActionResult TVelQuery::Execute(QVariant& rec) {
  TVelActionNode::Execute(rec);
  const QStringList lines = NodeInfo() ? NodeInfo()->FParameter.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))
                                       : QStringList();
  SessionParam.SetValue(QStringLiteral("wherestr"), QString());
  SessionParam.SetValue(QStringLiteral("appendwherestr"), QString());
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QString());
  const QString where;
  for (const QString& line : lines) {
    if (line.isEmpty()) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? line : line.left(eq);
    if (name.trimmed().compare(QStringLiteral("ClickSessionClassName"), Qt::CaseInsensitive) == 0) {
      // Query-condition dialogs are not offered yet: a node that names one
      // says so instead of querying without its conditions.
      if (!line.mid(eq + 1).trimmed().isEmpty())
        throw EVelError(QStringLiteral("查询条件对话框“%1”尚不可用。").arg(line.mid(eq + 1).trimmed()));
      continue;
    }
    QString value = eq < 0 ? QString() : line.mid(eq + 1);
    value.replace(QStringLiteral("[clicksession.wherestr]"), where);
    SessionParam.SetValue(name, GlobalParam.ReplacePlaceholders(&SessionParam, value));
  }
  rec = SessionParam.Str();
  return arParameter;
}
