/*
 * Works through the checks in a fixed order and stops at the first that settles the matter:
 * exemptions, then the workflow, then, for private data, either the level paths or the name of the
 * last modifier. An empty string lets the action go on; other results are texts for the user.
 */
#include "core/VelRecordRules.h"

#include "base/VelVariant.h"

namespace {

QString Text(const TVelParameters& p, const char* name) { return p.GetValue(QString::fromUtf8(name)).toString(); }

}  // namespace

QString VelRecordStateRefusal(const TVelRecordStateQuery& Query) {
  static const TVelParameters none;
  const TVelParameters& g = Query.Global ? *Query.Global : none;
  bool ok = false;
  // A missing or non-numeric level leaves ok false, so it never exempts: "3" passes, "2" and "" go
  // on to the checks.
  const int level = Text(g, "用户信息.用户级别").trimmed().toInt(&ok);
  if (Query.ActionName == QStringLiteral("审核") || (ok && level >= 3)) return QString();
  // Guards an unset callback, since calling an empty std::function throws.
  auto value = [&](const char* column) { return Query.Value ? Query.Value(QString::fromLatin1(column)) : QVariant(); };
  auto text = [&](const char* column) {
    const QVariant v = value(column);
    return VarIsEmptyOrNull(v) ? QString() : v.toString();
  };
  // A record under a workflow carries its workflow's id.
  if (!text("hCtrlId").trimmed().isEmpty())
    return QStringLiteral("当前记录已经进行了流转，不允许进行“%1”").arg(Query.ActionName);
  if (!Query.PrivateData) return QString();
  if (text("hStatus") != QStringLiteral("审核")) {
    if (Query.Shared) return QString();
    // The user's path must equal the record's or be its prefix up to a backslash: "A" covers "A\B"
    // but not "AB". If either path is empty, the comparison is skipped.
    const QString user = Text(g, "用户信息.用户层级");
    const QString record = text("hPersonLevel");
    if (!user.isEmpty() && !record.isEmpty() && user.compare(record, Qt::CaseInsensitive) != 0 &&
        !record.startsWith(user + QLatin1Char('\\'), Qt::CaseInsensitive))
      return QStringLiteral("当前记录的用户层级为“%1”，您的用户层级为“%2”，必须是本层用户或是上层用户才能进行记录的%3")
          .arg(record, user, Query.ActionName);
    return QString();
  }
  // The last modifier counts as the auditor; the creator stands in only when no modifier is
  // stored.
  QString who = text("hModifier");
  if (who.isEmpty()) who = text("hCreater");
  if (who.isEmpty()) return QString();
  if (who != Text(g, "用户信息.用户姓名"))
    return QStringLiteral("当前记录由 ") + who + QStringLiteral(" 于 ") + text("hMDate") + QLatin1Char(' ') + text("hMTime") +
           QStringLiteral(" 审核，请联系 ") + who + QStringLiteral(" 予以解除审核状态");
  return QStringLiteral("当前记录处于审核状态，请先解除审核状态！");
}

QString VelStaleRecordMessage(const QString& Modifier, const QString& When) {
  return QStringLiteral("该记录已被%1于%2修改，请刷新后重新操作。").arg(Modifier, When);
}
