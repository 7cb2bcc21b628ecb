#include "dorvane/security/VelRights.h"

#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/schema/VelFunctionLinks.h"

#include <QMultiHash>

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
  const QSet<QString> deployed = Column(c.Query(QStringLiteral("SELECT DISTINCT sFunction FROM sys_deploy")));
  const QSet<QString> controlled = Column(c.Query(QStringLiteral("SELECT DISTINCT sFunction FROM sys_deploy WHERE iLevel <> 0")));
  const QSet<QString> granted = Column(c.Query(
      QStringLiteral("SELECT DISTINCT d.sFunction FROM sys_deploy d JOIN sys_grant g ON lower(g.sFunction) = lower(d.sName) "
                     "WHERE d.iLevel <> 0 AND lower(g.sUserName) = lower(?)"),
      {c.User.UserName}));
  // A function no tree node shows (a look-up, a sheet, a sub-function, a
  // hand-over source) is usable through the usable functions that name it
  // or that belong to its system, and through no other way.
  QSet<QString> undeployed;
  for (auto it = usable.begin(); it != usable.end();) {
    if (!deployed.contains(*it)) {
      undeployed.insert(*it);
      it = usable.erase(it);
    } else if (controlled.contains(*it) && !granted.contains(*it)) {
      it = usable.erase(it);
    } else {
      ++it;
    }
  }
  if (undeployed.isEmpty()) return usable;
  QSet<QString> systems;  // the systems of usable deployed functions
  QHash<QString, QString> systemOf;
  TVelRecordsetPtr all = c.Query(QStringLiteral("SELECT sFunction, sSystem FROM sys_function"));
  for (all->First(); !all->Eof(); all->Next()) {
    const QString f = all->AsString(0).toLower(), s = all->AsString(1).trimmed().toLower();
    systemOf.insert(f, s);
    if (usable.contains(f) && !s.isEmpty()) systems.insert(s);
  }
  for (auto it = undeployed.begin(); it != undeployed.end();) {
    if (systems.contains(systemOf.value(*it))) {
      usable.insert(*it);
      it = undeployed.erase(it);
    } else {
      ++it;
    }
  }
  QMultiHash<QString, QString> namedBy;  // function -> the functions naming it
  TVelRecordsetPtr links = c.Query(QStringLiteral("SELECT sFunction, sName FROM sys_function_link WHERE sKind = ?"),
                                   {QString::fromUtf8(VelFunctionLinks::KindFunction)});
  for (links->First(); !links->Eof(); links->Next()) namedBy.insert(links->AsString(1).toLower(), links->AsString(0).toLower());
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = undeployed.begin(); it != undeployed.end();) {
      bool reached = false;
      for (auto by = namedBy.constFind(*it); by != namedBy.constEnd() && by.key() == *it && !reached; ++by)
        reached = usable.contains(by.value());
      if (reached) {
        usable.insert(*it);
        it = undeployed.erase(it);
        grew = true;
      } else {
        ++it;
      }
    }
  }
  return usable;
}

namespace {

// A function no deploy entry shows is usable by a user below level 3 when
// a deployed function of its system is usable, or a function naming it in
// its definition (a look-up, a sheet, a function it opens) is usable,
// followed a few steps up.
bool NamedByUsable(TVelCallContext& c, const QString& key, int depth) {
  if (depth > 4) return false;
  const bool ofSystem = !c.Query(QStringLiteral(
      "SELECT 1 FROM sys_function f JOIN sys_function g ON g.sSystem = f.sSystem AND g.sSystem <> '' AND g.sEnabled <> ? AND g.iLevel <= ? "
      "WHERE lower(f.sFunction) = lower(?) AND EXISTS (SELECT 1 FROM sys_deploy d WHERE lower(d.sFunction) = lower(g.sFunction)) "
      "AND (NOT EXISTS (SELECT 1 FROM sys_deploy d WHERE lower(d.sFunction) = lower(g.sFunction) AND d.iLevel <> 0) "
      "OR EXISTS (SELECT 1 FROM sys_deploy d JOIN sys_grant r ON lower(r.sFunction) = lower(d.sName) "
      "WHERE lower(d.sFunction) = lower(g.sFunction) AND d.iLevel <> 0 AND lower(r.sUserName) = lower(?)))"),
      {QStringLiteral("否"), c.User.Level, key, c.User.UserName})->IsEmpty();
  if (ofSystem) return true;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT DISTINCT sFunction FROM sys_function_link WHERE lower(sName) = lower(?) AND sKind = ?"),
                                {key, QString::fromUtf8(VelFunctionLinks::KindFunction)});
  QStringList by;
  for (rs->First(); !rs->Eof(); rs->Next())
    if (rs->AsString(0).toLower() != key) by << rs->AsString(0);
  for (const QString& f : by) {
    const TVelFunctionRights r = FunctionRightsAt(c, f, depth + 1);
    if (r.Usable) return true;
  }
  return false;
}

}  // namespace

TVelFunctionRights FunctionRights(TVelCallContext& c, const QString& functionName) { return FunctionRightsAt(c, functionName, 0); }

TVelFunctionRights FunctionRightsAt(TVelCallContext& c, const QString& functionName, int depth) {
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
  bool deployed = false;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (rs->AsString(0).toLower() != key) continue;
    deployed = true;
    const bool controls = rs->AsInteger(1) != 0;
    const bool held = !rs->IsNull(2);
    rights.Controlled = rights.Controlled || controls;
    granted = granted || (controls && held);
    if (held) rights.GrantTexts << (rs->IsNull(3) ? QString() : rs->AsString(3));
  }
  rights.Usable = catalogued && (deployed ? !rights.Controlled || granted : NamedByUsable(c, key, depth));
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
