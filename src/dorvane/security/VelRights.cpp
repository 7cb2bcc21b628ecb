#include "dorvane/security/VelRights.h"

#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"

#include <QRegularExpression>

namespace VelRightsImpl {

QSet<QString> Column(const TVelRecordsetPtr& rs) {
  QSet<QString> names;
  for (rs->First(); !rs->Eof(); rs->Next()) names.insert(rs->AsString(0).toLower());
  return names;
}

}  // namespace VelRightsImpl

namespace VelRights {

QSet<QString> UsableFunctions(TVelCallContext& c) {
  using VelRightsImpl::Column;
  QSet<QString> usable = Column(c.Query(QStringLiteral("SELECT sFunction FROM sys_function WHERE sEnabled <> ? AND iLevel <= ?"),
                                        {QStringLiteral("否"), c.User.Level}));
  if (c.User.Level >= ulAdmin) return usable;
  const QSet<QString> controlled = Column(c.Query(QStringLiteral("SELECT DISTINCT sFunction FROM sys_deploy WHERE iLevel <> 0")));
  const QSet<QString> granted = Column(c.Query(
      QStringLiteral("SELECT DISTINCT d.sFunction FROM sys_deploy d JOIN sys_grant g ON lower(g.sFunction) = lower(d.sName) "
                     "WHERE d.iLevel <> 0 AND lower(g.sUserName) = lower(?)"),
      {c.User.UserName}));
  for (auto it = usable.begin(); it != usable.end();) {
    if (controlled.contains(*it) && !granted.contains(*it))
      it = usable.erase(it);
    else
      ++it;
  }
  return usable;
}

bool CanUseFunction(TVelCallContext& c, const QString& functionName) {
  // The same rule as UsableFunctions, asked of the one function: a call
  // checks a single name, and reading the whole catalogue for it cost more
  // than most calls' own work.
  const QString name = functionName.trimmed();
  const QString key = name.toLower();
  auto named = [&key](const TVelRecordsetPtr& rs) {
    for (rs->First(); !rs->Eof(); rs->Next())
      if (rs->AsString(0).toLower() == key) return true;
    return false;
  };
  // The catalogue is a design table: its answer for a level is kept while
  // the suite's design stands (the design stamp moves with every write to
  // it, and nothing is kept in a call that wrote the design).
  const QString fact = QStringLiteral("usable-function\n%1\n%2").arg(c.User.Level).arg(key);
  const bool catalogued = *VelDataTables::DesignFact<bool>(c, fact, [&] {
    return named(c.Query(QStringLiteral("SELECT sFunction FROM sys_function WHERE lower(sFunction) = lower(?) AND sEnabled <> ? AND iLevel <= ?"),
                         {name, QStringLiteral("否"), c.User.Level}));
  });
  if (!catalogued) return false;
  if (c.User.Level >= ulAdmin) return true;
  if (!named(c.Query(QStringLiteral("SELECT sFunction FROM sys_deploy WHERE lower(sFunction) = lower(?) AND iLevel <> 0"), {name})))
    return true;
  return named(c.Query(
      QStringLiteral("SELECT d.sFunction FROM sys_deploy d JOIN sys_grant g ON lower(g.sFunction) = lower(d.sName) "
                     "WHERE lower(d.sFunction) = lower(?) AND d.iLevel <> 0 AND lower(g.sUserName) = lower(?)"),
      {name, c.User.UserName}));
}

void RequireFunction(TVelCallContext& c, const QString& functionName) {
  if (!CanUseFunction(c, functionName))
    throw EVelError(QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
}

bool HasActionGrant(TVelCallContext& c, const QString& functionName, const QString& action) {
  if (c.User.Level >= ulAdmin) return true;
  TVelRecordsetPtr rs = c.Query(
      QStringLiteral("SELECT g.sGrant FROM sys_grant g JOIN sys_deploy d ON lower(g.sFunction) = lower(d.sName) "
                     "WHERE lower(d.sFunction) = lower(?) AND lower(g.sUserName) = lower(?)"),
      {functionName, c.User.UserName});
  static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QStringList lines = rs->AsString(0).split(breaks, Qt::SkipEmptyParts);
    for (const QString& l : lines)
      if (GrantName(l).compare(GrantName(action), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString GrantName(const QString& line) {
  const QString name = line.trimmed();
  return name == QStringLiteral("新增") ? QStringLiteral("增加") : name;
}

QString GrantText(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines) {
    const bool cr = l.endsWith(QLatin1Char('\r'));
    if (GrantName(l) != l.trimmed()) l = GrantName(l) + (cr ? QStringLiteral("\r") : QString());
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace VelRights
