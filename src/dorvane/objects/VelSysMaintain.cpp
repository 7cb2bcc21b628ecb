#include "dorvane/objects/VelSysMaintain.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_maintain.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/security/VelLogon.h"
#include "dorvane/security/VelRights.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QHash>
#include <QMutex>
#include <memory>

namespace VelSysMaintainImpl {

QString M(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kFunction = "系统管理-数据更正";

bool IsWord(const TVelSqlToken& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t.Is(w)) return true;
  return false;
}

// A statement's check depends on its text alone, and a workbook sends the
// same few statements once per row: the outcome ("" when it may run, else
// the refusal) is kept per text, with the statement's tokens for binding.
// Bounded: a full cache starts again.
struct TCheckedStatement {
  QString Refusal;
  QVector<TVelSqlToken> Tokens;
  // A statement bound by its placeholder names alone keeps its bound text
  // and those names: a row then only looks up its values.
  bool Planned = false;
  QString BoundSql;
  QStringList Names;
};

std::shared_ptr<const TCheckedStatement> CheckedStatement(const QString& Sql, bool AccessDates) {
  static QMutex lock;
  static QHash<QString, std::shared_ptr<const TCheckedStatement>> outcomes;
  const QString key = (AccessDates ? QStringLiteral("A:") : QStringLiteral("P:")) + Sql;
  {
    QMutexLocker locker(&lock);
    const auto it = outcomes.constFind(key);
    if (it != outcomes.constEnd()) return it.value();
  }
  auto outcome = std::make_shared<TCheckedStatement>();
  try {
    VelCheckRectifyStatement(Sql, AccessDates);
    outcome->Tokens = VelSqlTokenize(Sql, AccessDates);
    outcome->Planned = VelSqlBindPlan(outcome->Tokens, outcome->BoundSql, outcome->Names);
  } catch (const EVelError& e) {
    outcome->Refusal = e.Message().isEmpty() ? M("语句不能执行。") : e.Message();
  }
  QMutexLocker locker(&lock);
  if (outcomes.size() >= 512) outcomes.clear();
  outcomes.insert(key, outcome);
  return outcome;
}

// A correction method as the suite holds it: its name and its items
// (name, statement) in order; Found is false when there is none.
struct TRectifyMethod {
  bool Found = false;
  QString Name;
  QVector<std::pair<QString, QString>> Items;
};

// The method and its items in one read: a method without items gives one
// row with empty item columns. The methods are part of the design, so a
// call keeps what it read under the suite's design stamp: a changed method
// is read again by the next call, on every server of the suite.
TRectifyMethod ReadMethod(TVelCallContext& c, qint64 id) {
  TRectifyMethod m;
  const TVelRecordsetPtr rs =
      c.Query(QStringLiteral("SELECT r.sName, d.sItemName, d.sSqlString, d.rid FROM sys_rectify r "
                             "LEFT JOIN sys_rectify_detail d ON d.iRectifyId = r.rid WHERE r.rid = ? ORDER BY d.orderno, d.rid"),
              {id});
  if (rs->IsEmpty()) return m;
  m.Found = true;
  m.Name = rs->TextAt(0, 0);
  if (rs->IsNullAt(0, 3)) return m;
  for (int i = 0; i < rs->RecordCount(); ++i) m.Items.append({rs->TextAt(i, 1), rs->TextAt(i, 2).trimmed()});
  return m;
}

// One spreadsheet row: the items of the definition in order, each changing
// at least one row; the call's transaction undoes them all on a refusal.
void RectifyData(TVelCallContext& c) {
  static const QString function = M(kFunction);
  static const QString system = M("系统管理");
  static const QString action = M("数据更正");
  VelRights::RequireFunction(c, function);
  const QString idText = c.SessionText(QStringLiteral("sys_rectify_iRectifyId")).trimmed();
  bool ok = false;
  const qint64 id = idText.toLongLong(&ok);
  if (!ok) throw EVelError(M("未发现更正定义“%1”。").arg(idText));
  const std::shared_ptr<const TRectifyMethod> method =
      VelDataTables::DesignFact<TRectifyMethod>(c, QStringLiteral("rectify\n") + QString::number(id), [&] { return ReadMethod(c, id); });
  if (!method->Found) throw EVelError(M("未发现更正定义“%1”。").arg(idText));
  if (method->Items.isEmpty()) throw EVelError(M("更正方法“%1”没有定义更正项目。").arg(method->Name));
  const bool access = !c.IsPostgreSQL();
  // The row's values alone fill the placeholders: never the caller's
  // global set, never spliced into the text.
  TVelBindSources sources;
  sources.Session = &c.Session;
  for (const auto& [item, sql] : method->Items) {
    const std::shared_ptr<const TCheckedStatement> checked = CheckedStatement(sql, access);
    if (!checked->Refusal.isEmpty()) throw EVelError(M("更正项目“%1”的语句不能执行：%2").arg(item, checked->Refusal));
    TVelBoundSql bound;
    if (checked->Planned) {
      bound.Sql = checked->BoundSql;
      bound.Params.reserve(checked->Names.size());
      for (const QString& name : checked->Names) {
        const QVariant v = VelPlaceholderValue(name, sources);
        bound.Params << (VarIsEmpty(v) ? VarNull() : v);
      }
    } else {
      bound = VelSqlBindTokens(checked->Tokens, sources);
    }
    if (c.Db().Execute(bound.Sql, bound.Params) <= 0) throw EVelError(M("更正项目“%1”没有找到需要更正的记录。").arg(item));
  }
  VelLogon::WriteLog(c, c.User.UserName, system, function, action, method->Name);
  c.Answer();
}

}  // namespace VelSysMaintainImpl

void VelCheckRectifyStatement(const QString& Sql, bool AccessDates) {
  using namespace VelSysMaintainImpl;
  const QVector<TVelSqlToken> tokens = VelSqlTokenize(Sql, AccessDates);
  int first = -1;
  int last = -1;
  for (int i = 0; i < tokens.size(); ++i)
    if (tokens[i].kind != TVelSqlToken::Space) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) throw EVelError(M("语句为空。"));
  if (!IsWord(tokens[first], {"UPDATE", "DELETE", "INSERT"})) throw EVelError(M("只能执行 UPDATE、DELETE 或 INSERT 语句。"));
  for (int i = first; i <= last; ++i) {
    const TVelSqlToken& t = tokens[i];
    if (t.kind == TVelSqlToken::Comment) throw EVelError(M("语句中不能有注释。"));
    if (t.kind == TVelSqlToken::Param) throw EVelError(M("语句中不能有参数标记“%1”。").arg(t.text));
    if (t.IsSymbol(";") && i != last) throw EVelError(M("只能执行一条语句。"));
    if (t.kind == TVelSqlToken::String && (t.text.size() < 2 || !t.text.endsWith(QLatin1Char('\''))))
      throw EVelError(M("引号没有结束。"));
    if (IsWord(t, {"CREATE", "DROP", "ALTER", "TRUNCATE", "GRANT", "REVOKE", "ATTACH", "DETACH", "PRAGMA", "VACUUM", "COPY",
                   "EXEC", "EXECUTE", "CALL", "DO", "REINDEX", "ANALYZE", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE",
                   "BEGIN", "LISTEN", "NOTIFY", "LOCK", "SECURITY", "OWNER", "LOAD_EXTENSION"}))
      throw EVelError(M("语句中不能有“%1”。").arg(t.text));
  }
  // Never the log-on, user or grant tables, however their names are written.
  const QString named = VelSqlGuard::FindProtectedName(tokens, true);
  if (!named.isEmpty()) throw EVelError(M("不能访问“%1”。").arg(named));
}

QVector<TVelMethodDef> TVelSysMaintain::Methods() {
  using namespace VelSysMaintainImpl;
  // A deleted method takes its items with it.
  static const bool writer = [] {
    TVelTableWriter w;
    w.Table = QStringLiteral("sys_rectify");
    w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
      if (write.Kind == TVelWriteKind::wkDelete)
        c.Exec(QStringLiteral("DELETE FROM sys_rectify_detail WHERE iRectifyId = ?"), {write.Rid});
    };
    VelModuleOperations::RegisterWriter(w);
    // An item is checked when it is stored (insert, update, a loaded
    // method file) as well as when it runs: a refused statement is never
    // kept.
    TVelTableWriter items;
    items.Table = QStringLiteral("sys_rectify_detail");
    items.After = [](TVelCallContext& c, const TVelTableWrite& write) {
      if (write.Kind == TVelWriteKind::wkDelete) return;
      const TVelRecordsetPtr rs =
          c.Query(QStringLiteral("SELECT sItemName, sSqlString FROM sys_rectify_detail WHERE rid = ?"), {write.Rid});
      if (rs->IsEmpty()) return;
      const QString sql = rs->TextAt(0, 1).trimmed();
      if (sql.isEmpty()) return;
      const std::shared_ptr<const TCheckedStatement> checked = CheckedStatement(sql, !c.IsPostgreSQL());
      if (!checked->Refusal.isEmpty())
        throw EVelError(M("更正项目“%1”的语句不能执行：%2").arg(rs->TextAt(0, 0), checked->Refusal));
    };
    VelModuleOperations::RegisterWriter(items);
    return true;
  }();
  (void)writer;
  QVector<TVelMethodDef> methods;
  methods << VelMethod("RectifyData", RectifyData, ulAdmin);
  return methods;
}
