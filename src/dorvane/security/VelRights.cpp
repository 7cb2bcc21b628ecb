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

TVelFunctionRights FunctionRights(TVelCallContext& c, const QString& functionName) {
  // The same rule as UsableFunctions, asked of the one function: a call
  // checks a single name, and reading the whole catalogue for it cost more
  // than most calls' own work.
  TVelFunctionRights rights;
  // A window's calls name the same function at the same level call after
  // call: the thread keeps the last name with its forms below.
  struct TNamed {
    QString Given, Name, Key, Fact;
    int Level = 0;
  };
  thread_local TNamed last;
  if (functionName.isNull() || last.Given.isNull() || last.Level != c.User.Level || last.Given != functionName) {
    TNamed named;
    named.Given = functionName;
    named.Name = functionName.trimmed();
    named.Key = named.Name.toLower();
    named.Level = c.User.Level;
    // The catalogue is a design table: its answer for a level is kept while
    // the suite's design stands (the design stamp moves with every write to
    // it, and nothing is kept in a call that wrote the design).
    named.Fact = QStringLiteral("usable-function\n%1\n%2").arg(c.User.Level).arg(named.Key);
    last = std::move(named);
  }
  const QString name = last.Name;
  const QString key = last.Key;
  const QString fact = last.Fact;
  const bool catalogued = *VelDataTables::DesignFact<bool>(c, fact, [&] {
    TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sFunction FROM sys_function WHERE lower(sFunction) = lower(?) AND sEnabled <> ? AND iLevel <= ?"),
                                  {name, QStringLiteral("否"), c.User.Level});
    for (rs->First(); !rs->Eof(); rs->Next())
      if (rs->AsString(0).toLower() == key) return true;
    return false;
  });
  if (c.User.Level >= ulAdmin) {
    rights.Usable = catalogued;
    rights.Admin = true;
    return rights;
  }
  // Grants are read on every call, never kept: a right taken away holds
  // from the next call on. One statement answers the function's deploy
  // entries with the user's grant row of each.
  TVelRecordsetPtr rs = c.Query(
      QStringLiteral("SELECT d.sFunction, d.iLevel, g.rid, g.sGrant FROM sys_deploy d LEFT JOIN sys_grant g "
                     "ON lower(g.sFunction) = lower(d.sName) AND lower(g.sUserName) = lower(?) WHERE lower(d.sFunction) = lower(?)"),
      {c.User.UserName, name});
  bool granted = false;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (rs->AsString(0).toLower() != key) continue;
    const bool controls = rs->AsInteger(1) != 0;
    const bool held = !rs->IsNull(2);
    rights.Controlled = rights.Controlled || controls;
    granted = granted || (controls && held);
    if (held) rights.GrantTexts << (rs->IsNull(3) ? QString() : rs->AsString(3));
  }
  rights.Usable = catalogued && (!rights.Controlled || granted);
  return rights;
}

bool TVelFunctionRights::Allows(const QString& action) const {
  if (Admin) return true;
  static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
  const QString wanted = GrantName(action);
  for (const QString& text : GrantTexts)
    for (const QString& line : text.split(breaks, Qt::SkipEmptyParts))
      if (GrantName(line).compare(wanted, Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool CanUseFunction(TVelCallContext& c, const QString& functionName) { return FunctionRights(c, functionName).Usable; }

TVelFunctionRights RequireFunction(TVelCallContext& c, const QString& functionName) {
  TVelFunctionRights rights = FunctionRights(c, functionName);
  if (!rights.Usable) throw EVelError(QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  return rights;
}

bool HasActionGrant(TVelCallContext& c, const QString& functionName, const QString& action) {
  if (c.User.Level >= ulAdmin) return true;
  return FunctionRights(c, functionName).Allows(action);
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
