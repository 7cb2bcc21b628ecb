#include "base/VelError.h"
#include "dorvane/objects/VelMethodTable.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelAnalysisQueries.h"
#include "dorvane/objects/VelCaptureQuery.h"
#include "dorvane/objects/VelDataObjectQuery.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelRights.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QSet>

#include <array>

namespace VelSysQueryImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }


[[noreturn]] void NoRight(const QString& table) { throw EVelError(S("没有权限访问 %1。").arg(table)); }

// Raw SQL at the administrator level reads the designed tables and the
// suite's own tables, never the log-on tables. Below it: the tables of the
// data of the functions the user may use (with their sheets and data
// minings), the common suite tables and the user's own rows of the
// per-user tables; any other table answers "没有权限访问 …".
TVelTableCheck ReadableTables(TVelCallContext& c) {
  const TVelTableCheck designed = VelDataTables::DesignedTableCheck(c);
  if (c.User.Level >= ulAdmin)
    return [designed](const QString& table) { return VelFindSuiteTable(table) != nullptr || designed(table); };
  const QSet<QString> ofFunctions =
      VelDataTables::TablesOfData(c, VelDataTables::ReadableDataNames(c, VelRights::UsableFunctions(c)));
  return [ofFunctions, designed](const QString& table) {
    if (VelIsRestrictedSuiteTable(table)) NoRight(table);
    if (VelIsCommonSuiteTable(table) || VelFindOwnRowsTable(table)) return true;
    if (!ofFunctions.contains(table.trimmed().toLower()) || !designed(table)) NoRight(table);
    return true;
  };
}

// Below the administrator level the user, grant, log-on, log and
// deployment tables are refused wherever they are named, with nothing
// but that answer.
void RefuseRestricted(TVelCallContext& c, const QString& sql) {
  if (c.User.Level >= ulAdmin) return;
  for (const TVelSqlToken& t : VelSqlTokenize(sql, !c.IsPostgreSQL())) {
    if (t.kind != TVelSqlToken::Word && t.kind != TVelSqlToken::QuotedName) continue;
    const QString name = VelSqlGuard::TokenName(t);
    if (VelIsRestrictedSuiteTable(name)) NoRight(name);
  }
}

// "sqlstr": one statement that returns no rows (administrators only).
// Still one statement: no separators, no comments, no log-on tables.
void ExecSQL(TVelCallContext& c) {
  const QString sql = c.SessionText(S("sqlstr")).trimmed();
  if (sql.isEmpty()) throw EVelError(S("没有需要执行的 SQL 语句。"));
  const QVector<TVelSqlToken> tokens = VelSqlTokenize(sql, !c.IsPostgreSQL());
  const QString named = VelSqlGuard::FindProtectedName(tokens);
  if (!named.isEmpty()) throw EVelError(S("SQL 语句中含有不允许访问的名称 %1。").arg(named));
  for (int i = 0; i < tokens.size(); ++i) {
    const TVelSqlToken& t = tokens[i];
    if (t.kind == TVelSqlToken::Comment) throw EVelError(S("SQL 语句中不允许有注释。"));
    if (t.IsSymbol(";") && i + 1 < tokens.size()) {
      for (int j = i + 1; j < tokens.size(); ++j)
        if (tokens[j].kind != TVelSqlToken::Space) throw EVelError(S("一次只能执行一条 SQL 语句。"));
    }
    if (t.Is("select")) {
      // A SELECT here would return rows nobody reads; INSERT ... SELECT is fine.
      bool changes = false;
      for (const TVelSqlToken& u : tokens)
        if (u.Is("insert") || u.Is("update") || u.Is("delete")) changes = true;
      if (!changes && i == 0) throw EVelError(S("查询语句请使用 QueryBySQL。"));
    }
  }
  QString statement = sql;
  if (statement.endsWith(QLatin1Char(';'))) statement.chop(1);
  c.Db().Execute(statement);
  c.Answer();
}

// Values sent apart ("sqlvalues" = n, the values "sqlvalue1" … "sqlvaluen")
// fill the marks $sqlvalue1 … of the text: each mark, bare or inside a
// literal, becomes one bound parameter holding its value as text, so a
// value never changes what the statement does. The marks are made literals
// before the guard reads the text.
QString MarksAsLiterals(const QString& text, bool accessDates) {
  const QVector<TVelSqlToken> t = VelSqlTokenize(text, accessDates);
  QString out;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].IsSymbol("$") && i + 1 < t.size() && t[i + 1].kind == TVelSqlToken::Word) {
      out += S("'$") + t[i + 1].text + QLatin1Char('\'');
      ++i;
      continue;
    }
    out += t[i].text;
  }
  return out;
}

// What the checks made of a statement text sent without values, kept for
// the next call with the same text on the same kind of suite: the tables
// the table check was asked about (in its order), the tables offered for
// the caller's own rows with whether each had an alias, and the statement
// as translated for the engine. Only a text that passed and had no table
// replaced by its own rows is kept. The checks are pure functions of the
// text apart from those two answers, so a later call with the same text
// asks the same tables again for this caller and gets the same statement
// when the answers are the same (every table readable, none of the
// caller's own rows); any other answer has the text checked whole again.
struct TCheckedSql {
  bool PostgreSQL = false;
  QString Text;
  QStringList Tables;
  QVector<QPair<QString, bool>> OwnRows;
  QString Sql;
};
// A few per thread (a call runs on one thread): the same statements come
// again and again, e.g. a conversion's key fields per function.
std::array<TCheckedSql, 8>& CheckedSqls() {
  thread_local std::array<TCheckedSql, 8> kept;
  return kept;
}
thread_local size_t tNextChecked = 0;

const TCheckedSql* FindCheckedSql(bool postgreSQL, const QString& text) {
  for (const TCheckedSql& k : CheckedSqls())
    if (k.PostgreSQL == postgreSQL && !k.Text.isNull() && k.Text == text) return &k;
  return nullptr;
}

void QueryBySQL(TVelCallContext& c) {
  const bool marks = c.Session.Exists(S("sqlvalues"));
  // The caller's own rows of a per-user table stand in its place, and a
  // withheld column is always empty, whatever reads it (*, t.*, the
  // column, an expression, a sub-query, a condition).
  auto ownRows = [&c](const QString& table, bool aliased, const QString& mark) {
    return VelDataTables::RawSqlStandIn(c, table, aliased, mark);
  };
  if (!marks) {
    const QString text = c.SessionText(S("sqlstr"));
    if (const TCheckedSql* kept = FindCheckedSql(c.IsPostgreSQL(), text)) {
      RefuseRestricted(c, text);
      const TVelTableCheck readable = ReadableTables(c);
      bool same = true;
      try {
        for (const QString& table : kept->Tables) same = same && !VelSqlGuard::IsProtectedName(table) && readable(table);
        for (const auto& [table, aliased] : kept->OwnRows) same = same && ownRows(table, aliased, S("?")).isEmpty();
      } catch (...) {
        same = false;  // refused: the whole check below says why
      }
      if (same) {
        c.Answer(c.AnswerReadOnly(kept->Sql, {}));
        return;
      }
    }
  }

  TVelParameters values;
  const int count = marks ? c.SessionText(S("sqlvalues")).toInt() : 0;
  if (count < 0 || count > 1000) throw EVelError(S("SQL 语句的参数个数 %1 无效。").arg(count));
  for (int i = 1; i <= count; ++i) {
    const QString name = S("sqlvalue%1").arg(i);
    values.SetValue(name, c.SessionText(name));
  }
  const QString text = marks ? MarksAsLiterals(c.SessionText(S("sqlstr")), !c.IsPostgreSQL()) : c.SessionText(S("sqlstr"));
  RefuseRestricted(c, text);
  TCheckedSql checked;
  const TVelTableCheck readable = ReadableTables(c);
  QString sql = VelSqlGuard::CheckSelect(
      text,
      [&](const QString& table) {
        checked.Tables << table;
        return readable(table);
      },
      !c.IsPostgreSQL());
  // The per-user tables give the caller's own rows only (every user's to an
  // administrator, but for the private ones: messages, memos, shortcuts).
  QVariantList params;
  bool replaced = false;
  sql = VelSqlGuard::ReplaceTables(sql, !c.IsPostgreSQL(), [&](const QString& table, bool aliased) {
    checked.OwnRows.append({table, aliased});
    // Bound in text order with the marks.
    const QString own = ownRows(table, aliased, marks ? S("'$__owner'") : S("?"));
    if (own.isEmpty()) return own;
    replaced = true;
    if (VelDataTables::OwnerColumn(c, table).isEmpty()) return own;
    if (marks)
      values.SetValue(S("__owner"), c.User.UserName);
    else
      params << c.User.UserName;
    return own;
  });
  if (marks) {
    TVelBindSources sources;
    sources.Session = &values;
    const TVelBoundSql bound = VelSqlBind(sql, sources, !c.IsPostgreSQL());
    sql = bound.Sql;
    params = bound.Params;
  }
  sql = c.Db().Translate(sql);
  if (!marks && !replaced) {
    checked.PostgreSQL = c.IsPostgreSQL();
    checked.Text = text;
    checked.Sql = sql;
    CheckedSqls()[tNextChecked++ % CheckedSqls().size()] = std::move(checked);
  }
  c.Answer(c.AnswerReadOnly(sql, params));
}

// ---- trees ---------------------------------------------------------------------------

// Levels run from 1 (the top rows) to 31, the deepest a client's tree
// places.
constexpr int MaxTreeDepth = 31;
constexpr int MaxTreeRows = 100000;

struct TTree {
  TVelCallContext& C;
  QString Function;
  QString Action;
  TVelRecordsetPtr Out;
  QVector<QString> Path;  // rows on the way down, to stop at a cycle
  TVelTableCheck Tables;  // what the conditions may read

  TVelRecordsetPtr Children(const TVelParameters& values) {
    TVelBindSources s;
    s.Session = &values;
    s.Global = &C.Global;
    s.Where = VelSqlGuard::CheckCondition(values.GetValue(S("wherestr")).toString(), S("查询条件"), Tables,
                                         !C.IsPostgreSQL());
    const TVelLogicRun run = VelLogicEngine::Run(C, Function, Action, s);
    return run.Rows;
  }

  void Walk(const TVelParameters& values, int level) {
    TVelRecordsetPtr rows = Children(values);
    if (!rows) return;
    if (!Out) {
      Out = TVelRecordset::Create();
      for (const TVelFieldDef& f : rows->FieldDefs()) Out->AddField(f.Name, f.DataType, f.Size);
      Out->AddField(S("__Level__"), TVelFieldType::ftInteger);
    }
    for (rows->First(); !rows->Eof(); rows->Next()) {
      QStringList key;
      QVariantList line;
      for (int i = 0; i < rows->FieldCount(); ++i) {
        key << rows->AsString(i);
        line << rows->Value(i);
      }
      const QString signature = key.join(QChar(0x1f));
      if (Path.contains(signature)) continue;
      if (Out->RecordCount() >= MaxTreeRows) throw EVelError(S("树形查询的结果超过 %1 行，请缩小查询范围。").arg(MaxTreeRows));
      while (line.size() < Out->FieldCount() - 1) line << VarNull();
      line = line.mid(0, Out->FieldCount() - 1);
      line << level;
      Out->AppendRecord(line);
      if (level >= MaxTreeDepth) continue;
      // The child's query sees the row's values by their names, also
      // without the table prefix.
      TVelParameters child;
      for (int i = 0, n = values.Count(); i < n; ++i) child.SetValue(values.GetName(i), values.GetValueAt(i));
      for (int i = 0; i < rows->FieldCount(); ++i) {
        const QString name = rows->FieldDef(i).Name;
        child.SetValue(name, rows->Value(i));
        const int cut = name.indexOf(QLatin1Char('_'));
        if (cut > 0) child.SetValue(name.mid(cut + 1), rows->Value(i));
      }
      Path.push_back(signature);
      Walk(child, level + 1);
      Path.pop_back();
    }
  }
};

// A whole tree: the logic named by "会话信息.操作名称" gives the children of
// the values it is run with; each row's children follow it, one level
// deeper ("__Level__" from 1 for the top rows), down to 31 levels and
// never into a row already on the way down.
void RecursiveQuery(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const QString action = c.SessionText(S("会话信息.操作名称")).trimmed();
  TTree tree{c, VelDataTables::CallFunction(c), action.isEmpty() ? S("查询") : action, nullptr, {},
             VelDataTables::ReadableTableCheck(c)};
  if (!VelLogicEngine::Exists(c, tree.Function, tree.Action)) throw EVelError(S("未定义名称为“%1”的查询。").arg(tree.Action));
  tree.Walk(c.Session, 1);
  if (!tree.Out) {
    tree.Out = TVelRecordset::Create();
    tree.Out->AddField(S("__Level__"), TVelFieldType::ftInteger);
  }
  tree.Out->First();
  c.Answer(tree.Out);
}

// The rows of one data object for the data viewer ("数据信息.数据名称" of
// the session, else of the global set): a data object the call's function
// may read, through its design SQL with the caller's values bound, its data
// slice and the level rule; no condition of the client's. Below the
// administrator level a data object over the log-on, user, grant or log
// tables answers "没有权限访问 …", as raw queries do.
void QueryByData(TVelCallContext& c) {
  const QString name = c.SessionText(S("数据信息.数据名称")).trimmed().isEmpty() ? c.GlobalText(S("数据信息.数据名称"))
                                                                              : c.SessionText(S("数据信息.数据名称"));
  const TVelDataDesign design = VelDataTables::RequireDesign(c, name);
  if (c.User.Level < ulAdmin && VelIsRestrictedSuiteTable(design.TableName)) NoRight(design.TableName);
  RefuseRestricted(c, design.SqlString);
  TVelParameters record;
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.SetStr(c.RecordRaw);
  const TVelDataObjectQuery q(c, record, name);
  c.Answer(q.Run(S("*")));
}

}  // namespace VelSysQueryImpl

QVector<TVelMethodDef> TVelSysQuery::Methods() {
  using namespace VelSysQueryImpl;
  return {VelMethod("ExecSQL", ExecSQL, ulAdmin),
          VelReading(VelMethod("QueryBySQL", QueryBySQL)),
          VelReading(VelMethod("RecursiveQuery", RecursiveQuery)),
          VelReading(VelMethod("IncreaseQuery", VelGroupedQueries::IncreaseQuery)),
          VelReading(VelMethod("DataMining", VelAnalysisQueries::DataMining)),
          VelReading(VelMethod("QueryByData", QueryByData)),
          VelReading(VelMethod("AdvancedQuery", VelGroupedQueries::AdvancedQuery)),
          VelReading(VelMethod("PivotQuery", VelGroupedQueries::PivotQuery)),
          VelReading(VelMethod("CaptureQuery", VelCaptureQuery::CaptureQuery)),
          VelReading(VelMethod("HBAnalyse", VelAnalysisQueries::HBAnalyse)),
          VelReading(VelMethod("TBAnalyse", VelAnalysisQueries::TBAnalyse))};
}
