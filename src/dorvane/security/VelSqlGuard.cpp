#include "dorvane/security/VelSqlGuard.h"

#include "core/VelParameters.h"
#include "base/VelVariant.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace VelSqlGuardImpl {

using Tokens = QVector<TVelSqlToken>;

QSet<QString> Words(std::initializer_list<const char*> words) {
  QSet<QString> s;
  for (const char* w : words) s.insert(QString::fromLatin1(w));
  return s;
}

// Keywords that change data or the schema, run other statements or reach
// outside the database.
const QSet<QString>& Forbidden() {
  static const QSet<QString> s = Words(
      {"insert",   "update",   "delete",     "drop",      "alter",       "create",   "truncate", "merge",    "exec",
       "execute",  "grant",    "revoke",     "attach",    "detach",      "pragma",   "vacuum",   "reindex",  "analyze",
       "copy",     "into",     "set",        "call",      "do",          "lock",     "listen",   "notify",   "unlisten",
       "prepare",  "deallocate", "declare",  "fetch",     "cursor",      "begin",    "commit",   "rollback", "savepoint",
       "release",  "shutdown", "kill",       "backup",    "restore",     "load",     "use",      "openrowset",
       "openquery", "opendatasource", "bulk", "waitfor",  "returning",   "refresh",  "cluster",  "comment",  "rename",
       "replace",  "upsert",   "security",   "owner",     "with",        "for",      "checkpoint", "discard", "reset",
       "show",     "explain",  "import",     "export",    "handler",     "dbcc",     "xp_cmdshell", "sp_executesql",
       // PostgreSQL's "TABLE name" reads a whole table where no FROM names it
       "table"});
  return s;
}

// Keywords that end or join statements: refused inside a condition or a
// list, allowed in a whole SELECT.
const QSet<QString>& StatementOnly() {
  static const QSet<QString> s = Words({"union", "intersect", "except", "limit", "offset", "order"});
  return s;
}

// Functions of the two dialects (Access SQL and T-SQL) and of both engines
// that a query may use; any other name followed by "(" is refused.
const QSet<QString>& Functions() {
  static const QSet<QString> s = Words(
      {// aggregates
       "sum", "avg", "max", "min", "count", "first", "last", "stdev", "var",
       // Access SQL
       "int", "fix", "cstr", "cint", "clng", "csng", "cdbl", "ccur", "cdate", "cbool", "cbyte", "cvar", "str", "val",
       "datepart", "dateadd", "datediff", "dateserial", "datevalue", "timeserial", "left", "right", "mid", "len",
       "nz", "ucase", "lcase", "now", "date", "time", "year", "month", "day", "hour", "minute", "second", "weekday",
       "iif", "format", "trim", "ltrim", "rtrim", "instr", "instrrev", "abs", "round", "sgn", "sqr", "space", "string",
       "isnull", "isnumeric", "isdate", "switch", "choose", "strcomp", "asc", "chr", "hex", "oct", "log", "exp",
       // T-SQL
       "convert", "cast", "substring", "datalength", "upper", "lower", "replace", "charindex", "patindex", "getdate",
       "floor", "ceiling", "coalesce", "nullif", "reverse", "stuff", "replicate", "datename", "eomonth", "power",
       "sign", "sqrt", "square", "char", "nchar", "unicode", "ascii", "quotename",
       // both engines
       "length", "substr", "ifnull", "ceil", "mod", "concat", "strftime", "julianday", "char_length", "position",
       "extract", "date_part", "to_char", "greatest", "least", "random", "rand",
       // words that stand before "(" without being functions
       "in", "exists", "and", "or", "not", "on", "as", "then", "when", "else", "case", "from", "join", "where",
       "select", "over", "by", "between", "like", "is", "distinct", "all", "any", "some", "having", "values",
       // type names (CAST(x AS NVARCHAR(20)), CONVERT(VARCHAR(10), x))
       "varchar", "nvarchar", "decimal", "numeric", "text", "integer", "float", "money", "datetime", "citext",
       "double", "real", "bit", "smallint", "bigint"});
  return s;
}

bool ClosedQuote(const QString& text, QChar open, QChar close) {
  if (text.size() < 2 || text.front() != open || text.back() != close) return false;
  // Inside, the closing character only ever stands doubled.
  const QString body = text.mid(1, text.size() - 2);
  for (int i = 0; i < body.size(); ++i) {
    if (body.at(i) != close) continue;
    if (i + 1 < body.size() && body.at(i + 1) == close) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

QString Unquote(const TVelSqlToken& t) { return VelSqlGuard::TokenName(t); }

[[noreturn]] void Refuse(const QString& what, const QString& detail) {
  throw EVelSqlGuardError(QStringLiteral("%1中含有不允许的内容：%2").arg(what, detail));
}

enum class TMode { Condition, List, Select };

// The meaningful tokens (no spaces) of a text; raises on anything that can
// never stand in a checked text.
Tokens Meaningful(const QString& text, const QString& what, bool accessDates) {
  Tokens out;
  const Tokens all = VelSqlTokenize(text, accessDates);
  for (int i = 0; i < all.size(); ++i) {
    const TVelSqlToken& t = all[i];
    switch (t.kind) {
      case TVelSqlToken::Space: continue;
      case TVelSqlToken::Comment: Refuse(what, QStringLiteral("注释"));
      case TVelSqlToken::Param: Refuse(what, QStringLiteral("参数占位符“?”"));
      case TVelSqlToken::String:
        if (!ClosedQuote(t.text, QLatin1Char('\''), QLatin1Char('\''))) Refuse(what, QStringLiteral("未结束的字符串"));
        // A prefix glued to a literal changes how it is read (E'\'' on
        // PostgreSQL); only the national-text prefix N is known.
        if (!out.isEmpty() && i > 0 && all[i - 1].kind == TVelSqlToken::Word &&
            all[i - 1].text.compare(QLatin1String("N"), Qt::CaseInsensitive) != 0)
          Refuse(what, all[i - 1].text + t.text.left(1));
        break;
      case TVelSqlToken::QuotedName: {
        const QChar open = t.text.front();
        const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
        if (!ClosedQuote(t.text, open, close)) Refuse(what, QStringLiteral("未结束的名称"));
        break;
      }
      case TVelSqlToken::Word:
        if (t.text.startsWith(QLatin1Char('@')) || t.text.contains(QLatin1Char('$')) || t.text.contains(QLatin1Char('#')))
          Refuse(what, t.text);
        break;
      case TVelSqlToken::Symbol:
        if (t.text == QLatin1String(";")) Refuse(what, QStringLiteral("语句分隔符“;”"));
        if (t.text == QLatin1String("$") || t.text == QLatin1String("#") || t.text == QLatin1String("\\") ||
            t.text == QLatin1String("{") || t.text == QLatin1String("}"))
          Refuse(what, t.text);
        break;
      default: break;
    }
    out.push_back(t);
  }
  return out;
}

// Names after FROM and JOIN (and after the commas of a FROM list) are
// tables: each is handed to table(index, name). A schema-qualified name
// is refused.
void ForEachTable(const Tokens& t, const QString& what, const std::function<void(int, const QString&)>& table) {
  // inFrom[d]: inside a FROM list at bracket depth d.
  QVector<bool> inFrom{false};
  bool expectTable = false;
  for (int i = 0; i < t.size(); ++i) {
    const TVelSqlToken& tok = t[i];
    if (tok.kind == TVelSqlToken::Symbol && tok.text == QLatin1String("(")) {
      // "FROM (a JOIN b ON …)": a bracket where a table stands opens a
      // FROM list of its own; a sub-query in it starts with SELECT.
      inFrom.push_back(expectTable);
      continue;
    }
    if (expectTable && tok.Is("select")) {
      inFrom.back() = false;
      expectTable = false;
      continue;
    }
    if (tok.kind == TVelSqlToken::Symbol && tok.text == QLatin1String(")")) {
      if (inFrom.size() > 1) inFrom.pop_back();
      expectTable = false;
      continue;
    }
    if (tok.Is("from") || tok.Is("join")) {
      inFrom.back() = true;
      expectTable = true;
      continue;
    }
    // A join's condition (ON) leaves the FROM list open: a comma after it
    // names one more table.
    if (tok.Is("where") || tok.Is("group") || tok.Is("having") || tok.Is("order") || tok.Is("union") || tok.Is("limit")) {
      inFrom.back() = false;
      expectTable = false;
      continue;
    }
    if (tok.kind == TVelSqlToken::Symbol && tok.text == QLatin1String(",") && inFrom.back()) {
      expectTable = true;
      continue;
    }
    if (!expectTable) continue;
    expectTable = false;
    // SQLite reads a text where a table stands as the table's name.
    if (tok.kind == TVelSqlToken::String) Refuse(what, QStringLiteral("写成文字的表名 %1").arg(tok.text));
    if (tok.kind != TVelSqlToken::Word && tok.kind != TVelSqlToken::QuotedName) continue;
    const QString name = Unquote(tok);
    // schema.table: the last part names the table.
    if (i + 2 < t.size() && t[i + 1].kind == TVelSqlToken::Symbol && t[i + 1].text == QLatin1String(".") &&
        (t[i + 2].kind == TVelSqlToken::Word || t[i + 2].kind == TVelSqlToken::QuotedName))
      Refuse(what, QStringLiteral("限定了架构的表名 %1").arg(name));
    table(i, name);
  }
}

void CheckTables(const Tokens& t, const QString& what, const TVelTableCheck& tables) {
  ForEachTable(t, what, [&](int, const QString& name) {
    if (VelSqlGuard::IsProtectedName(name) || (tables && !tables(name)))
      Refuse(what, QStringLiteral("不允许访问的表 %1").arg(name));
  });
}

QString Check(const QString& text, const QString& what, const TVelTableCheck& tables, bool accessDates, TMode mode) {
  Tokens t = Meaningful(text, what, accessDates);
  QString leading;
  if (mode == TMode::Condition && !t.isEmpty() && (t.front().Is("where") || t.front().Is("having") || t.front().Is("and"))) {
    leading = t.front().text;
    t.removeFirst();
  }
  if (mode == TMode::Select) {
    if (t.isEmpty() || !t.front().Is("select")) throw EVelSqlGuardError(QStringLiteral("%1只能是一条 SELECT 语句。").arg(what));
  }
  int depth = 0;
  for (int i = 0; i < t.size(); ++i) {
    const TVelSqlToken& tok = t[i];
    if (tok.kind == TVelSqlToken::Symbol) {
      if (tok.text == QLatin1String("(")) ++depth;
      if (tok.text == QLatin1String(")") && --depth < 0) Refuse(what, QStringLiteral("多余的“)”"));
      continue;
    }
    if (tok.kind != TVelSqlToken::Word && tok.kind != TVelSqlToken::QuotedName) continue;
    const QString name = Unquote(tok);
    const QString lower = name.toLower();
    if (tok.kind != TVelSqlToken::Word) continue;
    const bool call = i + 1 < t.size() && t[i + 1].kind == TVelSqlToken::Symbol && t[i + 1].text == QLatin1String("(");
    // A qualified name (a.b) is a column, never a function.
    const bool qualified = i > 0 && t[i - 1].kind == TVelSqlToken::Symbol && t[i - 1].text == QLatin1String(".");
    if (call && !qualified && !Functions().contains(lower)) Refuse(what, QStringLiteral("函数 %1").arg(name));
    // REPLACE( is the text function; REPLACE alone starts a statement.
    if (Forbidden().contains(lower) && !(call && Functions().contains(lower))) Refuse(what, name);
    if (mode != TMode::Select && StatementOnly().contains(lower)) Refuse(what, name);
    if (mode == TMode::Condition && lower == QLatin1String("select") && depth == 0) Refuse(what, name);
  }
  if (depth != 0) Refuse(what, QStringLiteral("括号不匹配"));
  const QString protectedName = VelSqlGuard::FindProtectedName(t);
  if (!protectedName.isEmpty()) Refuse(what, QStringLiteral("不允许访问的名称 %1").arg(protectedName));
  CheckTables(t, what, tables);
  // The text as written (its spacing and literals unchanged), without the
  // leading keyword or the closing ";" dropped above.
  QString out = text.trimmed();
  if (!leading.isEmpty()) out = out.mid(leading.size());
  return out.trimmed();
}

}  // namespace VelSqlGuardImpl

namespace VelSqlGuard {

bool IsProtectedName(const QString& name) {
  const QString n = name.trimmed().toLower();
  return n == QLatin1String("sys_credential") || n == QLatin1String("sys_logon") || n == QLatin1String("spasswordhash") ||
         n == QLatin1String("vip_key") ||
         n.startsWith(QLatin1String("pg_")) ||
         n.startsWith(QLatin1String("sqlite_")) || n == QLatin1String("information_schema") ||
         n == QLatin1String("sys") || n.startsWith(QLatin1String("lo_")) || n.startsWith(QLatin1String("dblink"));
}

bool IsAccountTable(const QString& name) {
  static const QSet<QString> tables = VelSqlGuardImpl::Words(
      {"sys_user", "sys_credential", "sys_logon", "sys_logon_failure", "sys_grant", "sys_grant_stamp", "sys_record_grant",
       "sys_file_grant", "sys_deploy"});
  return tables.contains(name.trimmed().toLower());
}

QString TokenName(const TVelSqlToken& t) {
  if (t.kind != TVelSqlToken::QuotedName || t.text.size() < 2) return t.text;
  const QChar open = t.text.front();
  const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
  QString body = t.text.mid(1, t.text.size() - 2);
  body.replace(QString(2, close), QString(close));
  return body;
}

QString FindProtectedName(const QVector<TVelSqlToken>& t, bool accountTables) {
  const auto named = [accountTables](const QString& name) {
    return IsProtectedName(name) || (accountTables && IsAccountTable(name));
  };
  const TVelSqlToken* before = nullptr;  // the last token that is not blank
  for (int i = 0; i < t.size(); ++i) {
    const TVelSqlToken& tok = t[i];
    if (tok.kind == TVelSqlToken::Space || tok.kind == TVelSqlToken::Comment) continue;
    const bool quoted = tok.kind == TVelSqlToken::QuotedName || tok.kind == TVelSqlToken::String;
    if (quoted && i >= 2 && t[i - 1].IsSymbol("&") && t[i - 2].Is("u")) return t[i - 2].text + t[i - 1].text + tok.text;
    if ((tok.kind == TVelSqlToken::Word || tok.kind == TVelSqlToken::QuotedName) && named(TokenName(tok))) return tok.text;
    if (tok.kind == TVelSqlToken::String && tok.text.size() >= 2) {
      QString body = tok.text.mid(1, tok.text.size() - 2);
      body.replace(QLatin1String("''"), QLatin1String("'"));
      // Where a table's name stands SQLite takes the text for one; a text
      // elsewhere is a value, and only the log-on and account tables'
      // names are refused in it (a value 'pg_x' is no catalogue).
      const bool tablePlace = before && (before->Is("from") || before->Is("join") || before->Is("into") ||
                                         before->Is("update") || before->Is("table"));
      if (tablePlace ? named(body) : (IsAccountTable(body) && (accountTables || IsProtectedName(body)))) return tok.text;
    }
    before = &tok;
  }
  return QString();
}

QString CheckCondition(const QString& text, const QString& what, const TVelTableCheck& tables, bool accessDates) {
  return VelSqlGuardImpl::Check(text, what, tables, accessDates, VelSqlGuardImpl::TMode::Condition);
}

QString CheckExpressionList(const QString& text, const QString& what, const TVelTableCheck& tables, bool accessDates) {
  return VelSqlGuardImpl::Check(text, what, tables, accessDates, VelSqlGuardImpl::TMode::List);
}

QString CheckSelect(const QString& sql, const TVelTableCheck& tables, bool accessDates) {
  QString text = sql.trimmed();
  if (text.endsWith(QLatin1Char(';'))) text.chop(1);
  return VelSqlGuardImpl::Check(text, QStringLiteral("SQL 语句"), tables, accessDates, VelSqlGuardImpl::TMode::Select);
}

QString ReplaceTables(const QString& sql, bool accessDates, const std::function<QString(const QString&, bool)>& replace) {
  using namespace VelSqlGuardImpl;
  const Tokens all = VelSqlTokenize(sql, accessDates);
  Tokens meaningful;
  QVector<int> at;  // index in all of each meaningful token
  for (int i = 0; i < all.size(); ++i) {
    if (all[i].kind == TVelSqlToken::Space || all[i].kind == TVelSqlToken::Comment) continue;
    meaningful.push_back(all[i]);
    at.push_back(i);
  }
  static const QSet<QString> notAlias = Words({"where", "join", "inner", "left", "right", "full", "cross", "outer", "natural",
                                               "on", "group", "order", "having", "union", "intersect", "except", "limit",
                                               "offset", "using"});
  QHash<int, QString> replaced;
  ForEachTable(meaningful, QStringLiteral("SQL 语句"), [&](int i, const QString& name) {
    const bool aliased = i + 1 < meaningful.size() &&
                         (meaningful[i + 1].kind == TVelSqlToken::Word || meaningful[i + 1].kind == TVelSqlToken::QuotedName) &&
                         !notAlias.contains(meaningful[i + 1].text.toLower());
    const QString text = replace(name, aliased);
    if (!text.isEmpty()) replaced.insert(at[i], text);
  });
  QString out;
  for (int i = 0; i < all.size(); ++i) out += replaced.value(i, all[i].text);
  return out;
}

}  // namespace VelSqlGuard

// ---- binding the placeholders of design SQL ------------------------------------

QVariant VelPlaceholderValue(const QString& name, const TVelBindSources& sources) {
  // The user's own values come from the global set only, where the server
  // put the logged-on user's: a session or record value of that name is
  // the caller's claim.
  if (name.startsWith(QStringLiteral("用户信息."), Qt::CaseInsensitive))
    return sources.Global && sources.Global->Exists(name) ? sources.Global->GetValue(name) : QVariant();
  for (const TVelParameters* p : {sources.Session, sources.Record, sources.Global})
    if (p && p->Exists(name)) return p->GetValue(name);
  return QVariant();
}

namespace VelSqlBindImpl {

const QRegularExpression& PlaceholderPattern() {
  static const QRegularExpression re(QStringLiteral("\\$([\\p{L}\\p{N}_]+(?:\\.[\\p{L}\\p{N}_]+)*)"));
  return re;
}

// A literal's text with every placeholder that some set holds filled in.
QString FillLiteral(const QString& body, const TVelBindSources& sources, bool& changed) {
  QString out;
  int last = 0;
  auto it = PlaceholderPattern().globalMatch(body);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QVariant v = VelPlaceholderValue(m.captured(1), sources);
    if (VarIsEmpty(v)) continue;
    out += body.mid(last, m.capturedStart() - last) + (VarIsNull(v) ? QString() : v.toString());
    last = m.capturedEnd();
    changed = true;
  }
  return out + body.mid(last);
}

}  // namespace VelSqlBindImpl

TVelBoundSql VelSqlBind(const QString& sql, const TVelBindSources& sources, bool accessDates) {
  return VelSqlBindTokens(VelSqlTokenize(sql, accessDates), sources);
}

namespace VelSqlBindImpl {

// The placeholder that starts at token i ("$" then a word, "$a.b.c" with
// points between words, or "$1" … "$n", a server formula's arguments):
// its name and the last token it takes; -1 when none starts there.
int PlaceholderAt(const QVector<TVelSqlToken>& t, int i, QString& name) {
  const bool placeholder = t[i].kind == TVelSqlToken::Symbol && t[i].text == QLatin1String("$") && i + 1 < t.size() &&
                           (t[i + 1].kind == TVelSqlToken::Word ||
                            (t[i + 1].kind == TVelSqlToken::Number && !t[i + 1].text.contains(QLatin1Char('.'))));
  if (!placeholder) return -1;
  name = t[i + 1].text;
  int j = i + 1;
  while (j + 2 < t.size() && t[j + 1].kind == TVelSqlToken::Symbol && t[j + 1].text == QLatin1String(".") &&
         t[j + 2].kind == TVelSqlToken::Word) {
    name += QLatin1Char('.') + t[j + 2].text;
    j += 2;
  }
  return j;
}

bool IsClauseName(const QString& name) {
  return name.compare(QLatin1String("wherestr"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("havingstr"), Qt::CaseInsensitive) == 0;
}

}  // namespace VelSqlBindImpl

bool VelSqlBindPlan(const QVector<TVelSqlToken>& t, QString& sql, QStringList& names) {
  using namespace VelSqlBindImpl;
  sql.clear();
  names.clear();
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].kind == TVelSqlToken::String && t[i].text.contains(QLatin1Char('$'))) return false;
    QString name;
    const int last = PlaceholderAt(t, i, name);
    if (last < 0) {
      sql += t[i].text;
      continue;
    }
    if (IsClauseName(name)) return false;
    sql += QLatin1Char('?');
    names << name;
    i = last;
  }
  return true;
}

TVelBoundSql VelSqlBindTokens(const QVector<TVelSqlToken>& t, const TVelBindSources& sources) {
  using namespace VelSqlBindImpl;
  TVelBoundSql out;
  // The text comes out about as long as the tokens': room made once.
  qsizetype length = 0;
  for (const TVelSqlToken& tok : t) length += tok.text.size();
  out.Sql.reserve(length + 16);
  for (int i = 0; i < t.size(); ++i) {
    const TVelSqlToken& tok = t[i];
    if (tok.kind == TVelSqlToken::String && tok.text.contains(QLatin1Char('$'))) {
      QString body = tok.text.mid(1, tok.text.size() - 2);
      body.replace(QLatin1String("''"), QLatin1String("'"));
      bool changed = false;
      const QString filled = FillLiteral(body, sources, changed);
      if (changed) {
        out.Sql += QLatin1Char('?');
        out.Params << filled;
        continue;
      }
    }
    QString name;
    const int last = PlaceholderAt(t, i, name);
    if (last < 0) {
      out.Sql += tok.text;
      continue;
    }
    i = last;
    if (name.compare(QLatin1String("wherestr"), Qt::CaseInsensitive) == 0) {
      if (!sources.Where.isEmpty()) {
        out.Sql += QStringLiteral(" WHERE ") + sources.Where + QLatin1Char(' ');
        out.Params << sources.WhereParams;
      }
      continue;
    }
    if (name.compare(QLatin1String("havingstr"), Qt::CaseInsensitive) == 0) {
      if (!sources.Having.isEmpty()) out.Sql += QStringLiteral(" HAVING ") + sources.Having + QLatin1Char(' ');
      continue;
    }
    const QVariant v = VelPlaceholderValue(name, sources);
    out.Sql += QLatin1Char('?');
    out.Params << (VarIsEmpty(v) ? VarNull() : v);
  }
  return out;
}
