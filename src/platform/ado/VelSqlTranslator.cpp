#include "platform/ado/VelSqlTranslator.h"

#include "platform/ado/VelConnection.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// ===================================================================
// Tokenizer
// ===================================================================

namespace VelSqlTranslatorImpl {

bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@'); }
bool IsWordPart(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@') ||
         c == QLatin1Char('#');
}

// The end (one past) of a quoted run starting at i with the closing
// character close; a doubled closing character stands for itself.
int QuotedEnd(const QString& s, int i, QChar close) {
  int j = i + 1;
  while (j < s.size()) {
    if (s.at(j) == close) {
      if (j + 1 < s.size() && s.at(j + 1) == close) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return s.size();
}

}  // namespace VelSqlTranslatorImpl

using namespace VelSqlTranslatorImpl;

QVector<TVelSqlToken> VelSqlTokenize(const QString& s, bool accessDates) {
  QVector<TVelSqlToken> out;
  const int n = s.size();
  int i = 0;
  auto push = [&](TVelSqlToken::Kind k, int end) {
    out.push_back(TVelSqlToken{k, s.mid(i, end - i)});
    i = end;
  };
  while (i < n) {
    const QChar c = s.at(i);
    if (c.isSpace()) {
      int j = i;
      while (j < n && s.at(j).isSpace()) ++j;
      push(TVelSqlToken::Space, j);
    } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
      int j = s.indexOf(QLatin1Char('\n'), i);
      push(TVelSqlToken::Comment, j < 0 ? n : j);
    } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
      const int j = s.indexOf(QLatin1String("*/"), i + 2);
      push(TVelSqlToken::Comment, j < 0 ? n : j + 2);
    } else if (c == QLatin1Char('\'')) {
      push(TVelSqlToken::String, QuotedEnd(s, i, c));
    } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
      push(TVelSqlToken::QuotedName, QuotedEnd(s, i, c));
    } else if (c == QLatin1Char('[')) {
      push(TVelSqlToken::QuotedName, QuotedEnd(s, i, QLatin1Char(']')));
    } else if (c == QLatin1Char('#') && accessDates) {
      const int j = s.indexOf(QLatin1Char('#'), i + 1);
      static const QRegularExpression dateBody(QStringLiteral("^[0-9/:\\- .APMapm]+$"));
      if (j > i + 1 && j - i < 32 && dateBody.match(s.mid(i + 1, j - i - 1)).hasMatch())
        push(TVelSqlToken::Date, j + 1);
      else
        push(TVelSqlToken::Symbol, i + 1);
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
      int j = i;
      while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.'))) ++j;
      if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-'))) ++k;
        if (k < n && s.at(k).isDigit()) {
          j = k;
          while (j < n && s.at(j).isDigit()) ++j;
        }
      }
      push(TVelSqlToken::Number, j);
    } else if (IsWordStart(c)) {
      int j = i + 1;
      while (j < n && IsWordPart(s.at(j))) ++j;
      push(TVelSqlToken::Word, j);
    } else if (c == QLatin1Char('?')) {
      push(TVelSqlToken::Param, i + 1);
    } else {
      static const char* const pairs[] = {"<>", "<=", ">=", "!=", "||", "::"};
      int len = 1;
      for (const char* p : pairs)
        if (i + 1 < n && c == QLatin1Char(p[0]) && s.at(i + 1) == QLatin1Char(p[1])) len = 2;
      push(TVelSqlToken::Symbol, i + len);
    }
  }
  return out;
}

// ===================================================================
// The shared walk: TOP n, LIKE, column types, per-dialect hooks
// ===================================================================

namespace VelSqlTranslatorImpl {

struct Walker {
  const QVector<TVelSqlToken>& t;
  bool access;
  const QString& source;  // the text as written, for messages
  QString out;
  int depth = 0;
  // SELECT TOP n: where the select starts in the output, its depth, the
  // count and whether rows tied with the last one come too.
  struct Limit {
    int depth;
    QString count;
    int outStart;
    bool ties;
  };
  std::vector<Limit> limits;
  // Bracket depths where UNION, EXCEPT or INTERSECT joined selects: a TOP
  // there applies to its own branch only.
  QVector<int> setOps;
  // DDL state: the depth of a column list, and whether the next word
  // starts a column definition.
  int ddlDepth = -1;
  bool itemStart = false;
  bool alterAdd = false;     // ALTER TABLE ... ADD/ALTER COLUMN: next name then type
  bool alterColumn = false;  // ALTER TABLE ... ALTER COLUMN (PostgreSQL writes TYPE)
  QString lastColumn;        // as written in the output
  QString lastColumnBare;    // small letters, unquoted (PostgreSQL)

  Walker(const QVector<TVelSqlToken>& tokens, bool isAccess, const QString& sql)
      : t(tokens), access(isAccess), source(sql) {}

  [[noreturn]] void Refuse(const QString& what) const { VelRefuseSql(what, source); }

  int Next(int i) const {
    ++i;
    while (i < t.size() && (t[i].kind == TVelSqlToken::Space || t[i].kind == TVelSqlToken::Comment)) ++i;
    return i;
  }
  bool At(int i, const char* word) const { return i < t.size() && t[i].Is(word); }
  bool AtSym(int i, const char* s) const { return i < t.size() && t[i].IsSymbol(s); }

  void FlushLimits(int d) {
    while (!limits.empty() && limits.back().depth >= d) CloseLimit();
  }
  void CloseLimit();
  QString JetTies(const QString& select, const QString& count) const;

  // Index one past the bracket matching the "(" at i.
  int MatchParen(int i) const {
    int d = 0;
    for (int j = i; j < t.size(); ++j) {
      if (t[j].IsSymbol("(")) ++d;
      if (t[j].IsSymbol(")") && --d == 0) return j + 1;
    }
    return int(t.size());
  }

  QString Raw(int from, int to) const {
    QString s;
    for (int j = from; j < to && j < t.size(); ++j) s += t[j].text;
    return s;
  }

  // The arguments (raw texts) of a call whose "(" is at i, split at the
  // commas of the call's own level.
  QStringList Args(int open, int close) const {
    QStringList args;
    int d = 0, start = open + 1;
    for (int j = open + 1; j < close - 1; ++j) {
      if (t[j].IsSymbol("(")) ++d;
      if (t[j].IsSymbol(")")) --d;
      if (d == 0 && t[j].IsSymbol(",")) {
        args << Raw(start, j);
        start = j + 1;
      }
    }
    args << Raw(start, close - 1);
    return args;
  }

  // The text of a string literal without its quotes.
  static QString StringBody(const TVelSqlToken& tok) {
    QString inner = tok.text.mid(1, tok.text.size() - (tok.text.endsWith(QLatin1Char('\'')) && tok.text.size() > 1 ? 2 : 1));
    return inner.replace(QLatin1String("''"), QLatin1String("'"));
  }
  static QString Unquote(const TVelSqlToken& tok) {
    if (tok.kind != TVelSqlToken::QuotedName) return tok.text;
    const QChar close = tok.text.at(0) == QLatin1Char('[') ? QLatin1Char(']') : tok.text.at(0);
    QString inner = tok.text.mid(1, tok.text.size() - (tok.text.endsWith(close) ? 2 : 1));
    inner.replace(QString(close) + close, QString(close));
    return inner;
  }

  QString ColumnType(const QString& type, const QStringList& sizeArgs, bool inDdl) const;
  int AlterColumnType(const QString& type, const QStringList& sizeArgs, int after);
  int Step(int i);
  bool MultiTableFrom(int i) const;
  int PrevSig(int i) const {
    --i;
    while (i >= 0 && (t[i].kind == TVelSqlToken::Space || t[i].kind == TVelSqlToken::Comment)) --i;
    return i;
  }
  bool StatementStart(int i) const {
    const int p = PrevSig(i);
    return p < 0 || t[p].IsSymbol(";");
  }
  bool InUpdateSet(int i) const;
  int DomainAggregate(int i);
  int TSqlFunction(int i);
  // Yes, No, On, Off stand for True and False right after = or <>.
  bool IsComparedValue(int i) const {
    const int p = PrevSig(i);
    return p >= 0 && (t[p].IsSymbol("=") || t[p].IsSymbol("<>"));
  }
  bool RecursiveCte(int i) const;
  QString RefusedAccess(int i) const;
  QString RefusedTSql(int i) const;
  QString Run();
};

// Access joins texts with & at a lower precedence than arithmetic and
// reads Null as an empty text there; SQLite's || binds tighter and gives
// Null. Each chain e1 & e2 & ... becomes
// (ifnull((e1), '') || ifnull((e2), '') ...), its operands ending at
// comparisons, logical words, clause words, commas and brackets.
QString RewriteAmpersands(const QVector<TVelSqlToken>& t) {
  bool any = false;
  for (const auto& tok : t) any = any || tok.IsSymbol("&");
  if (!any) return QString();
  static const char* const boundaryWords[] = {"SELECT", "DISTINCT", "ALL",   "TOP",    "FROM",  "WHERE", "AND",
                                              "OR",     "NOT",      "LIKE",  "IS",     "IN",    "BETWEEN",
                                              "AS",     "WHEN",     "THEN",  "ELSE",   "END",   "ON",
                                              "BY",     "HAVING",   "SET",   "VALUES", "UNION", "JOIN", "CASE"};
  static const char* const boundarySymbols[] = {",", ";", "=", "<>", "<", ">", "<=", ">=", "!="};
  auto isBoundary = [&](const TVelSqlToken& tok) {
    if (tok.kind == TVelSqlToken::Word)
      for (const char* w : boundaryWords)
        if (tok.Is(w)) return true;
    if (tok.kind == TVelSqlToken::Symbol)
      for (const char* sym : boundarySymbols)
        if (tok.IsSymbol(sym)) return true;
    return false;
  };
  struct Chain {
    int start;
    QVector<int> amps;
  };
  QHash<int, QString> before, replace;
  std::vector<int> segStart{0};
  std::vector<std::unique_ptr<Chain>> open;
  open.emplace_back();
  int lastSig = -1;  // the chain ends after the last token that is no blank
  auto close = [&](int) {
    const int endIndex = lastSig + 1;
    auto& c = open.back();
    if (!c) return;
    before[c->start] += QStringLiteral("(ifnull((");
    for (int a : c->amps) replace[a] = QStringLiteral("), '') || ifnull((");
    before[endIndex] = QStringLiteral("), ''))") + before.value(endIndex);
    c.reset();
  };
  bool afterTop = false;
  for (int i = 0; i < t.size(); ++i) {
    const TVelSqlToken& tok = t[i];
    if (tok.kind == TVelSqlToken::Space || tok.kind == TVelSqlToken::Comment) continue;
    const bool topCount = afterTop && tok.kind == TVelSqlToken::Number;
    afterTop = tok.Is("TOP");
    if (tok.IsSymbol("(")) {
      segStart.push_back(i + 1);
      open.emplace_back();
    } else if (tok.IsSymbol(")")) {
      close(i);
      lastSig = i;
      if (segStart.size() > 1) {
        segStart.pop_back();
        open.pop_back();
      }
    } else if (tok.IsSymbol("&")) {
      if (!open.back()) open.back() = std::make_unique<Chain>(Chain{segStart.back(), {}});
      open.back()->amps << i;
    } else if (isBoundary(tok) || topCount) {
      close(i);
      segStart.back() = i + 1;
    }
    lastSig = i;
  }
  while (!open.empty()) {
    close(int(t.size()));
    open.pop_back();
  }
  QString out;
  for (int i = 0; i <= t.size(); ++i) {
    out += before.value(i);
    if (i < t.size()) out += replace.contains(i) ? replace.value(i) : t[i].text;
  }
  return out;
}

bool IsBlank(const TVelSqlToken& tok) { return tok.kind == TVelSqlToken::Space || tok.kind == TVelSqlToken::Comment; }

// T-SQL "SELECT name = expr, ..." as "SELECT expr AS name, ...". Empty when
// the text has no such item.
QString RewriteSelectAssignments(const QVector<TVelSqlToken>& t) {
  QHash<int, QString> replace;  // first token of an item -> its new text
  QHash<int, int> skipTo;
  for (int i = 0; i < t.size(); ++i) {
    if (!t[i].Is("SELECT")) continue;
    // The list runs to FROM, INTO, a clause word or the end of the level.
    int d = 0, itemStart = i + 1;
    int j = i + 1;
    auto item = [&](int from, int to) {
      int a = from;
      while (a < to && IsBlank(t[a])) ++a;
      if (a < to && (t[a].Is("DISTINCT") || t[a].Is("ALL"))) return;
      int b = a + 1;
      while (b < to && IsBlank(t[b])) ++b;
      if (a >= to || b >= to || !t[b].IsSymbol("=")) return;
      if (t[a].kind != TVelSqlToken::Word && t[a].kind != TVelSqlToken::QuotedName && t[a].kind != TVelSqlToken::String)
        return;
      if (t[a].text.startsWith(QLatin1Char('@'))) return;
      QString expr;
      for (int k = b + 1; k < to; ++k) expr += t[k].text;
      int end = to;
      while (end > b && IsBlank(t[end - 1])) --end;
      expr.clear();
      for (int k = b + 1; k < end; ++k) expr += t[k].text;
      QString name = t[a].text;
      if (t[a].kind == TVelSqlToken::String) {  // 'name' = expr
        name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        name = QLatin1Char('[') + name.replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
      }
      replace[a] = expr.trimmed() + QStringLiteral(" AS ") + name;
      skipTo[a] = end;
    };
    bool afterTop = false;
    for (; j < t.size(); ++j) {
      const TVelSqlToken& k = t[j];
      if (k.IsSymbol("(")) ++d;
      if (k.IsSymbol(")") && --d < 0) break;
      if (d != 0 || IsBlank(k)) continue;
      if (k.Is("TOP")) {
        afterTop = true;
        continue;
      }
      if (afterTop) {  // the count (or its bracket) of TOP
        afterTop = false;
        itemStart = j + 1;
        continue;
      }
      if (k.Is("PERCENT") || (k.Is("WITH") && j + 2 < t.size() && t[j + 2].Is("TIES")) || k.Is("TIES")) {
        itemStart = j + 1;
        continue;
      }
      if (k.IsSymbol(",")) {
        item(itemStart, j);
        itemStart = j + 1;
        continue;
      }
      if (k.Is("FROM") || k.Is("INTO") || k.Is("WHERE") || k.Is("UNION") || k.Is("EXCEPT") || k.Is("INTERSECT") ||
          k.Is("ORDER") || k.Is("GROUP") || k.Is("HAVING") || k.IsSymbol(";"))
        break;
    }
    item(itemStart, j);
  }
  if (replace.isEmpty()) return QString();
  QString out;
  for (int i = 0; i < t.size();) {
    if (replace.contains(i)) {
      out += replace.value(i);
      i = skipTo.value(i);
    } else {
      out += t[i++].text;
    }
  }
  return out;
}

// T-SQL "UPDATE x SET ... FROM a x JOIN b ON c ... WHERE w" in PostgreSQL's
// form "UPDATE a x SET ... FROM b WHERE c AND (w)": the target leaves the
// FROM list, inner joins become conditions, SET targets lose their prefix.
// Empty when the text is no such statement; refused when the joins are
// outer ones.
QString RewriteUpdateFrom(const QVector<TVelSqlToken>& t, const QString& sql) {
  auto next = [&](int i) {
    ++i;
    while (i < t.size() && IsBlank(t[i])) ++i;
    return i;
  };
  int u = 0;
  while (u < t.size() && (IsBlank(t[u]) || t[u].IsSymbol(";"))) ++u;
  if (u >= t.size() || !(t[u].Is("UPDATE") || t[u].Is("DELETE"))) return QString();
  // DELETE x FROM a x JOIN b ON c WHERE w: PostgreSQL's DELETE FROM a x USING b WHERE c AND (w).
  const bool del = t[u].Is("DELETE");
  int targetAt = next(u);
  if (targetAt >= t.size() || (del && t[targetAt].Is("TOP"))) return QString();
  if (del && t[targetAt].Is("FROM")) targetAt = next(targetAt);  // DELETE FROM x FROM ...
  if (targetAt >= t.size()) return QString();
  // Clause positions at the statement's own level.
  int set = -1, from = -1, where = -1, end = int(t.size()), d = 0;
  for (int j = targetAt + 1; j < t.size(); ++j) {
    if (t[j].IsSymbol("(")) ++d;
    if (t[j].IsSymbol(")")) --d;
    if (d != 0) continue;
    if (t[j].IsSymbol(";")) {
      end = j;
      break;
    }
    if (!del && set < 0 && t[j].Is("SET")) set = j;
    else if ((del || set >= 0) && from < 0 && t[j].Is("FROM")) from = j;
    else if (from >= 0 && where < 0 && t[j].Is("WHERE")) where = j;
  }
  if (del) set = from;
  if (set < 0 || from < 0) return QString();
  auto raw = [&](int a, int b) {
    QString r;
    for (int j = a; j < b; ++j) r += t[j].text;
    return r.trimmed();
  };
  auto bare = [](const TVelSqlToken& k) {
    QString s = k.text;
    if (k.kind == TVelSqlToken::QuotedName) s = s.mid(1, s.size() - 2);
    return s.toLower();
  };
  if (targetAt >= set) return QString();
  const QString target = bare(t[targetAt]);
  // FROM items: table [AS] alias, separated by commas or [INNER] JOIN ... ON.
  struct Item {
    int start, end;       // the table and its alias
    QString table, alias;
    QString on;           // the join condition
  };
  QVector<Item> items;
  const int fromEnd = where < 0 ? end : where;
  int j = next(from);
  while (j < fromEnd) {
    Item it{j, j, bare(t[j]), QString(), QString()};
    int k = next(j);
    while (k < fromEnd && t[k].IsSymbol(".")) {  // schema.table
      it.table = bare(t[next(k)]);
      k = next(next(k));
    }
    if (k < fromEnd && t[k].Is("AS")) k = next(k);
    if (k < fromEnd && (t[k].kind == TVelSqlToken::Word || t[k].kind == TVelSqlToken::QuotedName) && !t[k].Is("JOIN") &&
        !t[k].Is("INNER") && !t[k].Is("ON") && !t[k].Is("LEFT") && !t[k].Is("RIGHT") && !t[k].Is("FULL") &&
        !t[k].Is("CROSS")) {
      it.alias = bare(t[k]);
      k = next(k);
    }
    it.end = k;
    if (k < fromEnd && t[k].Is("ON")) {
      int c = k + 1, dd = 0;
      for (; c < fromEnd; ++c) {
        if (t[c].IsSymbol("(")) ++dd;
        if (t[c].IsSymbol(")")) --dd;
        if (dd == 0 && (t[c].Is("JOIN") || t[c].Is("INNER") || t[c].Is("LEFT") || t[c].Is("RIGHT") || t[c].Is("FULL") ||
                        t[c].Is("CROSS") || t[c].IsSymbol(",")))
          break;
      }
      it.on = raw(k + 1, c);
      k = c;
    }
    items << it;
    if (k >= fromEnd) break;
    if (t[k].IsSymbol(",")) {
      j = next(k);
      continue;
    }
    if (t[k].Is("INNER")) k = next(k);
    if (!t[k].Is("JOIN"))
      VelRefuseSql(t[u].text.toUpper() + QStringLiteral(" … FROM 中的 ") + t[k].text.toUpper() + QStringLiteral(" JOIN"), sql);
    j = next(k);
  }
  int self = -1;
  for (int n = 0; n < items.size(); ++n)
    if (items[n].alias == target || (items[n].alias.isEmpty() && items[n].table == target)) self = n;
  QStringList conditions, rest;
  for (int n = 0; n < items.size(); ++n) {
    if (!items[n].on.isEmpty()) conditions << QLatin1Char('(') + items[n].on + QLatin1Char(')');
    if (n != self) rest << raw(items[n].start, items[n].end);
  }
  if (where >= 0) conditions << QLatin1Char('(') + raw(where + 1, end) + QLatin1Char(')');
  // SET a.col = ...: PostgreSQL names the column alone.
  QString assignments;
  d = 0;
  bool itemStart = true;
  for (int k = set + 1; k < from; ++k) {
    if (IsBlank(t[k])) {
      assignments += t[k].text;
      continue;
    }
    if (itemStart && d == 0 && (t[k].kind == TVelSqlToken::Word || t[k].kind == TVelSqlToken::QuotedName) &&
        k + 2 < from && t[k + 1].IsSymbol(".")) {
      k += 1;  // skip the prefix and its dot
      itemStart = false;
      continue;
    }
    itemStart = false;
    if (t[k].IsSymbol("(")) ++d;
    if (t[k].IsSymbol(")")) --d;
    if (d == 0 && t[k].IsSymbol(",")) itemStart = true;
    assignments += t[k].text;
  }
  const QString table = self >= 0 ? raw(items[self].start, items[self].end) : raw(targetAt, set);
  if (del) {
    QString out = raw(0, u) + QStringLiteral(" DELETE FROM ") + table;
    if (!rest.isEmpty()) out += QStringLiteral(" USING ") + rest.join(QStringLiteral(", "));
    if (!conditions.isEmpty()) out += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return out.trimmed() + raw(end, int(t.size()));
  }
  QString out = raw(0, u) + QStringLiteral(" UPDATE ");
  out += table;
  out += QStringLiteral(" SET ") + assignments.trimmed();
  if (!rest.isEmpty()) out += QStringLiteral(" FROM ") + rest.join(QStringLiteral(", "));
  if (!conditions.isEmpty()) out += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  return out.trimmed() + raw(end, int(t.size()));
}

// Numbers the ? of each statement (?1, ?2, ...), so that a part of the
// statement can be repeated with the same values.
void NumberParams(QVector<TVelSqlToken>& t) {
  int n = 0;
  for (auto& tok : t) {
    if (tok.IsSymbol(";")) n = 0;
    if (tok.kind == TVelSqlToken::Param && tok.text == QLatin1String("?")) tok.text = QStringLiteral("?%1").arg(++n);
  }
}

QString Translate(const QString& sql, bool access) {
  QVector<TVelSqlToken> tokens = VelSqlTokenize(sql, access);
  if (access) {
    const QString rewritten = RewriteAmpersands(tokens);
    if (!rewritten.isEmpty()) tokens = VelSqlTokenize(rewritten, access);
    bool top = false, param = false;
    for (const auto& tok : tokens) {
      top = top || tok.Is("TOP");
      param = param || tok.kind == TVelSqlToken::Param;
    }
    if (top && param) NumberParams(tokens);
  } else {
    bool select = false, equals = false;
    for (const auto& tok : tokens) {
      select = select || tok.Is("SELECT");
      equals = equals || tok.IsSymbol("=");
    }
    if (select && equals) {
      const QString rewritten = RewriteSelectAssignments(tokens);
      if (!rewritten.isEmpty()) tokens = VelSqlTokenize(rewritten, access);
    }
    const QString update = RewriteUpdateFrom(tokens, sql);
    if (!update.isEmpty()) tokens = VelSqlTokenize(update, access);
  }
  Walker w(tokens, access, sql);
  return w.Run();
}

QString SqlQuote(const QString& s) {
  QString q = s;
  q.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString PgName(const QString& name) {
  QString q = name.toLower();
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// #2013-02-27#, #2013-02-27 10:00:00#, #02/27/2013#, #2/27/2013 10:00#
QString AccessDate(const QString& body) {
  static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(.*)$"));
  static const QRegularExpression us(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(.*)$"));
  static const QRegularExpression timeOnly(QStringLiteral("^\\s*\\d{1,2}:\\d{1,2}(:\\d{1,2})?\\s*([AaPp][Mm])?\\s*$"));
  if (timeOnly.match(body).hasMatch()) {
    const QString tt = body.trimmed().toUpper();
    QTime tm;
    for (const char* f : {"H:m:s", "H:m", "h:m:s AP", "h:m AP", "h:m:sAP", "h:mAP"})
      if (!tm.isValid()) tm = QTime::fromString(tt, QLatin1String(f));
    if (tm.isValid()) return SqlQuote(tm.toString(QStringLiteral("hh:mm:ss")));
  }
  int y = 0, m = 0, d = 0;
  QString rest;
  auto mi = iso.match(body);
  if (mi.hasMatch()) {
    y = mi.captured(1).toInt();
    m = mi.captured(2).toInt();
    d = mi.captured(3).toInt();
    rest = mi.captured(4).trimmed();
  } else {
    auto mu = us.match(body);
    if (!mu.hasMatch()) return SqlQuote(body.trimmed());
    m = mu.captured(1).toInt();
    d = mu.captured(2).toInt();
    y = mu.captured(3).toInt();
    rest = mu.captured(4).trimmed();
    if (m > 12 && d <= 12) std::swap(m, d);  // Jet reads #27/02/2013# day first
  }
  if (!QDate(y, m, d).isValid()) VelRefuseSql(QStringLiteral("日期 #%1#").arg(body), body);
  QString text = QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd"));
  if (!rest.isEmpty()) {
    QTime tm = QTime::fromString(rest, QStringLiteral("H:mm:ss"));
    if (!tm.isValid()) tm = QTime::fromString(rest, QStringLiteral("H:mm"));
    if (!tm.isValid()) tm = QTime::fromString(rest.toUpper(), QStringLiteral("h:mm:ss AP"));
    if (tm.isValid()) text += QLatin1Char(' ') + tm.toString(QStringLiteral("hh:mm:ss"));
  }
  return SqlQuote(text);
}

// An Access LIKE pattern as a GLOB pattern: * ? # [list] [!list], and %
// and _ as the ADO provider reads them; letters match in either case.
QString AccessLikeToGlob(const QString& pattern) {
  QString g;
  auto both = [](QChar c) {
    const QChar lo = c.toLower(), up = c.toUpper();
    return lo == up ? QString(c) : QString(lo) + up;
  };
  for (int k = 0; k < pattern.size(); ++k) {
    const QChar c = pattern.at(k);
    if (c == QLatin1Char('*') || c == QLatin1Char('%')) g += QLatin1Char('*');
    else if (c == QLatin1Char('?') || c == QLatin1Char('_')) g += QLatin1Char('?');
    else if (c == QLatin1Char('#')) g += QStringLiteral("[0-9]");
    else if (c == QLatin1Char('[')) {
      const int close = pattern.indexOf(QLatin1Char(']'), k + 2);
      if (close < 0) {
        g += QStringLiteral("[[]");
        continue;
      }
      QString body = pattern.mid(k + 1, close - k - 1);
      QString cls = QStringLiteral("[");
      int b = 0;
      if (body.startsWith(QLatin1Char('!'))) {
        cls += QLatin1Char('^');
        b = 1;
      }
      for (; b < body.size(); ++b) {
        if (b + 2 < body.size() && body.at(b + 1) == QLatin1Char('-')) {
          const QChar from = body.at(b), to = body.at(b + 2);
          cls += QString(from) + QLatin1Char('-') + to;
          if (from.isLetter() && to.isLetter() && from.toUpper() != from.toLower())
            cls += QString(from.toLower() == from ? from.toUpper() : from.toLower()) + QLatin1Char('-') +
                   (to.toLower() == to ? to.toUpper() : to.toLower());
          b += 2;
        } else {
          cls += both(body.at(b));
        }
      }
      g += cls + QLatin1Char(']');
      k = close;
    } else if (c.isLetter() && c.toLower() != c.toUpper()) {
      g += QLatin1Char('[') + both(c) + QLatin1Char(']');
    } else {
      g += c;
    }
  }
  return g;
}

// A T-SQL LIKE pattern with character lists as a regular expression.
QString TSqlLikeToRegex(const QString& pattern) {
  QString r = QStringLiteral("^");
  for (int k = 0; k < pattern.size(); ++k) {
    const QChar c = pattern.at(k);
    if (c == QLatin1Char('%')) r += QStringLiteral(".*");
    else if (c == QLatin1Char('_')) r += QLatin1Char('.');
    else if (c == QLatin1Char('[')) {
      const int close = pattern.indexOf(QLatin1Char(']'), k + 2);
      if (close < 0) {
        r += QStringLiteral("\\[");
        continue;
      }
      QString body = pattern.mid(k + 1, close - k - 1);
      body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
      r += QLatin1Char('[') + body + QLatin1Char(']');
      k = close;
    } else if (QStringLiteral(".^$*+?()[]{}|\\").contains(c)) {
      r += QLatin1Char('\\');
      r += c;
    } else {
      r += c;
    }
  }
  return r + QLatin1Char('$');
}

// A .NET format pattern of FORMAT as a to_char pattern: dates (yyyy MM
// MMM MMMM dd ddd dddd HH hh mm ss fff tt and literals), numbers (N2, F2,
// D5, and 0 # , . %). Empty when the pattern has no counterpart.
QString NetFormatToPg(const QString& f, bool& isDate, int& scale, bool& percent) {
  static const QRegularExpression standard(QStringLiteral("^([NnFfDd])(\\d{0,2})$"));
  const auto sm = standard.match(f);
  auto numberPattern = [](int minInt, int decimals, int optional, bool group) {
    QString intPart;
    for (int k = 0; k < 28; ++k) {
      if (group && k > 0 && k % 3 == 0) intPart.prepend(QLatin1Char(','));
      intPart.prepend(k < std::max(minInt, 1) ? QLatin1Char('0') : QLatin1Char('9'));
    }
    if (minInt == 0) intPart[intPart.size() - 1] = QLatin1Char('9');
    QString p = QStringLiteral("FM") + intPart;
    if (decimals + optional > 0) p += QLatin1Char('.') + QString(decimals, QLatin1Char('0')) + QString(optional, QLatin1Char('9'));
    return p;
  };
  if (sm.hasMatch() && !(f.size() == 1 && f.at(0).toLower() == QLatin1Char('d'))) {
    const QChar c = f.at(0).toUpper();
    const int n = sm.captured(2).isEmpty() ? -1 : sm.captured(2).toInt();
    isDate = false;
    if (c == QLatin1Char('D')) {
      scale = 0;
      return numberPattern(n < 0 ? 1 : n, 0, 0, false);
    }
    scale = n < 0 ? 2 : n;
    return numberPattern(1, scale, 0, c == QLatin1Char('N'));
  }
  if (f.size() == 1) return QString();  // the other standard patterns (d, D, C, P, G ...)
  bool digits = false, dates = false;
  for (const QChar c : f) {
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) digits = true;
    if (QStringLiteral("yMdHhmsft").contains(c)) dates = true;
  }
  if (digits && !dates) {
    int minInt = 0, decimals = 0, optional = 0;
    bool point = false, group = false;
    for (const QChar c : f) {
      if (c == QLatin1Char('0')) (point ? decimals : minInt) += 1;
      else if (c == QLatin1Char('#')) { if (point) ++optional; }
      else if (c == QLatin1Char('.') && !point) point = true;
      else if (c == QLatin1Char(',') && !point) group = true;
      else if (c == QLatin1Char('%')) percent = true;
      else return QString();
    }
    const int dot = int(f.indexOf(QLatin1Char('.')));
    if (dot >= 0 && optional > 0 && decimals > 0 && f.indexOf(QLatin1Char('#'), dot) < f.lastIndexOf(QLatin1Char('0')))
      return QString();  // an optional digit before a fixed one
    isDate = false;
    scale = decimals + optional;
    return numberPattern(minInt, decimals, optional, group);
  }
  if (!dates) return QString();
  isDate = true;
  QString out;
  for (int i = 0; i < f.size();) {
    const QChar c = f.at(i);
    int run = 1;
    while (i + run < f.size() && f.at(i + run) == c) ++run;
    QString piece;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int close = f.indexOf(c, i + 1);
      if (close < 0) return QString();
      QString lit = f.mid(i + 1, close - i - 1);
      out += QLatin1Char('"') + lit.replace(QLatin1Char('"'), QLatin1String("\\\"")) + QLatin1Char('"');
      i = close + 1;
      continue;
    }
    if (c == QLatin1Char('\\') && i + 1 < f.size()) {
      out += QLatin1Char('"') + QString(f.at(i + 1)) + QLatin1Char('"');
      i += 2;
      continue;
    }
    switch (c.unicode()) {
      case 'y': piece = run >= 4 ? QStringLiteral("YYYY") : run == 2 ? QStringLiteral("YY") : QString(); break;
      case 'M':
        piece = run >= 4 ? QStringLiteral("FMMonth") : run == 3 ? QStringLiteral("Mon") : run == 2 ? QStringLiteral("MM") : QStringLiteral("FMMM");
        break;
      case 'd':
        piece = run >= 4 ? QStringLiteral("FMDay") : run == 3 ? QStringLiteral("Dy") : run == 2 ? QStringLiteral("DD") : QStringLiteral("FMDD");
        break;
      case 'H': piece = run == 2 ? QStringLiteral("HH24") : run == 1 ? QStringLiteral("FMHH24") : QString(); break;
      case 'h': piece = run == 2 ? QStringLiteral("HH12") : run == 1 ? QStringLiteral("FMHH12") : QString(); break;
      case 'm': piece = run == 2 ? QStringLiteral("MI") : run == 1 ? QStringLiteral("FMMI") : QString(); break;
      case 's': piece = run == 2 ? QStringLiteral("SS") : run == 1 ? QStringLiteral("FMSS") : QString(); break;
      case 'f': piece = run == 3 ? QStringLiteral("MS") : run <= 6 ? QStringLiteral("FF%1").arg(run) : QString(); break;
      case 't': piece = run == 2 ? QStringLiteral("AM") : QString(); break;
      default:
        if (c.isLetter() && c.unicode() < 128) return QString();
        out += QLatin1Char('"') + QString(run, c) + QLatin1Char('"');
        i += run;
        continue;
    }
    if (piece.isEmpty()) return QString();
    out += piece;
    i += run;
  }
  return out;
}

bool IntegerType(const QString& type) {
  static const QStringList types = {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"};
  return types.contains(type.toUpper());
}

QString Walker::ColumnType(const QString& typeWord, const QStringList& sizeArgs, bool inDdl) const {
  const QString type = typeWord.toUpper();
  const QString size = sizeArgs.value(0).trimmed();
  const bool hasSize = !size.isEmpty() && size.compare(QLatin1String("MAX"), Qt::CaseInsensitive) != 0;
  const QString sizeText = sizeArgs.isEmpty() ? QString() : QLatin1Char('(') + sizeArgs.join(QLatin1Char(',')) + QLatin1Char(')');
  static const QStringList sized = {"TEXT", "VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER", "VARCHAR2"};
  static const QStringList memo = {"MEMO", "NTEXT", "LONGTEXT", "LONGCHAR", "NOTE"};
  if (access) {
    if (!inDdl) return typeWord + sizeText;
    if (sized.contains(type)) {
      // Jet refuses a text longer than its column; so does the check.
      if (hasSize)
        return typeWord + sizeText + QStringLiteral(" COLLATE NOCASE CHECK (length(%1) <= %2)").arg(lastColumn, size);
      if (type == QLatin1String("TEXT") || type == QLatin1String("CHAR"))
        return QStringLiteral("TEXT(255) COLLATE NOCASE CHECK (length(%1) <= 255)").arg(lastColumn);
      return QStringLiteral("TEXT COLLATE NOCASE");
    }
    if (memo.contains(type)) return QStringLiteral("TEXT COLLATE NOCASE");
    if (type == QLatin1String("IMAGE") || type == QLatin1String("OLEOBJECT") || type == QLatin1String("LONGBINARY") ||
        type == QLatin1String("GENERAL"))
      return QStringLiteral("BLOB");
    return typeWord + sizeText;
  }
  // PostgreSQL
  if (sized.contains(type) && type != QLatin1String("TEXT")) {
    if (!inDdl) return hasSize ? QStringLiteral("varchar(%1)").arg(size) : QStringLiteral("varchar");
    // A named check, so a later ALTER COLUMN can replace it.
    if (hasSize && !lastColumn.isEmpty())
      return QStringLiteral("citext CONSTRAINT %1 CHECK (char_length(%2) <= %3)")
          .arg(PgName(QStringLiteral("len_") + lastColumnBare), lastColumn, size);
    return QStringLiteral("citext");
  }
  if (type == QLatin1String("TEXT") || memo.contains(type)) return inDdl ? QStringLiteral("citext") : QStringLiteral("text");
  if (type == QLatin1String("IMAGE") || type == QLatin1String("VARBINARY") || type == QLatin1String("BINARY"))
    return QStringLiteral("bytea");
  if (type == QLatin1String("MONEY") || type == QLatin1String("SMALLMONEY")) return QStringLiteral("numeric(19,4)");
  if (type == QLatin1String("BIT") && inDdl && !lastColumn.isEmpty())
    // Named so that a read knows the column holds a yes/no value.
    return QStringLiteral("smallint CONSTRAINT %1 CHECK (%2 IN (0, 1))")
        .arg(PgName(QStringLiteral("bit_") + lastColumnBare), lastColumn);
  if (type == QLatin1String("BIT") || type == QLatin1String("TINYINT")) return QStringLiteral("smallint");
  if (type == QLatin1String("DATETIME") || type == QLatin1String("DATETIME2")) return QStringLiteral("timestamp(3)");
  if (type == QLatin1String("SMALLDATETIME")) return QStringLiteral("timestamp(0)");
  if (type == QLatin1String("FLOAT")) return QStringLiteral("double precision");
  if (type == QLatin1String("UNIQUEIDENTIFIER")) return QStringLiteral("uuid");
  if (type == QLatin1String("INT")) return QStringLiteral("integer");
  return typeWord + sizeText;
}

// T-SQL "ALTER COLUMN c type [NOT] NULL" as PostgreSQL's TYPE ... USING,
// with the length check replaced and the NULL rule as its own action.
int Walker::AlterColumnType(const QString& type, const QStringList& sizeArgs, int after) {
  QString full = ColumnType(type, sizeArgs, true);
  QString check;
  const int at = full.indexOf(QLatin1String(" CONSTRAINT "));
  if (at >= 0) {
    check = full.mid(at + 1);
    full = full.left(at);
  }
  const QString lenName = PgName(QStringLiteral("len_") + lastColumnBare);
  const QString bitName = PgName(QStringLiteral("bit_") + lastColumnBare);
  out += QStringLiteral("TYPE %1 USING %2::%1, DROP CONSTRAINT IF EXISTS %3, DROP CONSTRAINT IF EXISTS %4")
             .arg(full, lastColumn, lenName, bitName);
  if (!check.isEmpty()) out += QStringLiteral(", ADD ") + check;
  int k = Next(after - 1);
  if (At(k, "NOT") && At(Next(k), "NULL")) {
    out += QStringLiteral(", ALTER COLUMN %1 SET NOT NULL").arg(lastColumn);
    return Next(k) + 1;
  }
  if (At(k, "NULL")) {
    out += QStringLiteral(", ALTER COLUMN %1 DROP NOT NULL").arg(lastColumn);
    return k + 1;
  }
  return after;
}

// Translates the token at i (and whatever construct starts there) and
// returns the index of the next token to look at.
int Walker::Step(int i) {
  const TVelSqlToken& tok = t[i];

  // --- brackets, statement ends, TOP n ---
  if (!access && tok.IsSymbol("(") && At(Next(i), "NOLOCK") && AtSym(Next(Next(i)), ")"))
    return Next(Next(i)) + 1;  // the table hint (NOLOCK)
  if (tok.IsSymbol("(")) {
    ++depth;
    out += tok.text;
    if (ddlDepth == depth) itemStart = true;
    return i + 1;
  }
  if (tok.IsSymbol(")")) {
    FlushLimits(depth);
    setOps.removeAll(depth);
    if (ddlDepth == depth) ddlDepth = -1;
    --depth;
    out += tok.text;
    return i + 1;
  }
  if (tok.IsSymbol(";")) {
    FlushLimits(0);
    setOps.clear();
    ddlDepth = -1;
    alterAdd = false;
    out += tok.text;
    return i + 1;
  }
  if (tok.IsSymbol(",") && ddlDepth == depth) {
    itemStart = true;
    out += tok.text;
    return i + 1;
  }
  if (tok.Is("SELECT")) {
    int j = Next(i);
    const int outStart = int(out.size());
    QString head = tok.text;
    if (At(j, "DISTINCT") || At(j, "ALL")) {
      head += QLatin1Char(' ') + t[j].text;
      j = Next(j);
    } else if (access && At(j, "DISTINCTROW")) {
      // Jet drops only rows repeated in every field of the tables read:
      // over one table that leaves every row.
      if (MultiTableFrom(j)) Refuse(QStringLiteral("多表查询中的 DISTINCTROW"));
      j = Next(j);
    }
    if (At(j, "TOP")) {
      int k = Next(j);
      QString count;
      int after = k;
      if (k < t.size() && t[k].kind == TVelSqlToken::Number) {
        count = t[k].text;
        after = k + 1;
      } else if (AtSym(k, "(")) {
        const int close = MatchParen(k);
        count = QLatin1Char('(') + Translate(Raw(k + 1, close - 1), access).trimmed() + QLatin1Char(')');
        after = close;
      }
      if (!count.isEmpty()) {
        int m = Next(after - 1);
        if (At(m, "PERCENT")) Refuse(QStringLiteral("TOP … PERCENT"));
        // T-SQL asks for ties; Jet always gives them when the rows are ordered.
        bool ties = access;
        if (!access && At(m, "WITH") && At(Next(m), "TIES")) {
          ties = true;
          after = Next(m) + 1;
        }
        limits.push_back(Limit{depth, count, outStart, ties});
        out += head;
        return after;
      }
    }
    if (head == tok.text && j != Next(i)) {  // DISTINCTROW dropped
      out += tok.text + QLatin1Char(' ');
      return j;
    }
    out += tok.text;
    return i + 1;
  }
  if (tok.Is("UNION") || tok.Is("EXCEPT") || tok.Is("INTERSECT")) {
    if (!setOps.contains(depth)) setOps << depth;
    while (!limits.empty() && limits.back().depth == depth) CloseLimit();
    out += tok.text;
    return i + 1;
  }
  if (tok.Is("ORDER") && At(Next(i), "BY") && setOps.contains(depth)) {
    // The ORDER BY after a union sorts the whole union.
    while (!limits.empty() && limits.back().depth == depth) CloseLimit();
  }

  // --- DDL: CREATE TABLE name ( ... ), ALTER TABLE name ADD/ALTER COLUMN ---
  if (tok.Is("CREATE")) {
    int j = Next(i);
    if (At(j, "TABLE")) {
      int k = Next(Next(j));  // past the table name
      if (AtSym(k, "(")) ddlDepth = depth + 1;
    }
  }
  if (tok.Is("ADD") || (tok.Is("COLUMN") && i > 0)) {
    // ALTER TABLE t ADD [COLUMN] name type / ALTER TABLE t ALTER COLUMN name type
    bool inAlter = false;
    for (int b = i - 1; b >= 0; --b) {
      if (t[b].IsSymbol(";")) break;
      if (t[b].Is("ALTER") && b + 2 < t.size() && t[Next(b)].Is("TABLE")) {
        inAlter = true;
        break;
      }
    }
    if (inAlter) {
      int j = Next(i);
      if (At(j, "COLUMN") || At(j, "CONSTRAINT") || At(j, "PRIMARY") || At(j, "UNIQUE") || At(j, "FOREIGN") ||
          At(j, "CHECK")) {
        out += tok.text;
        return i + 1;
      }
      out += tok.text;
      alterAdd = true;
      itemStart = true;
      int p = i - 1;
      while (p >= 0 && (t[p].kind == TVelSqlToken::Space || t[p].kind == TVelSqlToken::Comment)) --p;
      alterColumn = tok.Is("COLUMN") && p >= 0 && t[p].Is("ALTER");
      return i + 1;
    }
  }
  if (itemStart && (tok.kind == TVelSqlToken::Word || tok.kind == TVelSqlToken::QuotedName)) {
    itemStart = false;
    static const char* const notColumns[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "INDEX", "KEY"};
    for (const char* w : notColumns)
      if (tok.Is(w)) {
        out += tok.text;
        return i + 1;
      }
    // The column name, then its type with an optional size.
    lastColumnBare = Unquote(tok).toLower();
    lastColumn = access ? tok.text : PgName(Unquote(tok));
    out += access ? tok.text : lastColumn;
    const int typeAt = Next(i);
    if (typeAt < t.size() && t[typeAt].kind == TVelSqlToken::Word) {
      out += Raw(i + 1, typeAt);
      QStringList sizeArgs;
      int after = typeAt + 1;
      QString typeWord = t[typeAt].text;
      // Two-word types.
      if (t[typeAt].Is("DOUBLE") && At(Next(typeAt), "PRECISION")) {
        typeWord = QStringLiteral("DOUBLE PRECISION");
        after = Next(typeAt) + 1;
      }
      const int maybeOpen = Next(after - 1);
      if (AtSym(maybeOpen, "(")) {
        const int close = MatchParen(maybeOpen);
        sizeArgs = Args(maybeOpen, close);
        after = close;
      }
      if (!access && alterColumn) {
        alterColumn = alterAdd = false;
        return AlterColumnType(typeWord, sizeArgs, after);
      }
      out += ColumnType(typeWord, sizeArgs, true);
      alterAdd = false;
      return after;
    }
    return i + 1;
  }
  if (!access && tok.Is("IDENTITY") && ddlDepth >= 0) {
    int after = i + 1;
    const int open = Next(i);
    if (AtSym(open, "(")) after = MatchParen(open);
    out += QStringLiteral("GENERATED BY DEFAULT AS IDENTITY");
    return after;
  }

  // --- LIKE patterns ---
  if (tok.Is("LIKE")) {
    out += tok.text;
    int p = Next(i);
    if (p >= t.size()) return i + 1;
    out += Raw(i + 1, p);
    if (!access && t[p].kind == TVelSqlToken::Word && t[p].text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 &&
        p + 1 < t.size() && t[p + 1].kind == TVelSqlToken::String)
      ++p;  // N'pattern'
    const TVelSqlToken& pat = t[p];
    if (access) {
      if (pat.kind == TVelSqlToken::String &&
          (pat.text.contains(QLatin1Char('#')) || pat.text.contains(QLatin1Char('[')))) {
        // Digits and character lists: GLOB, with letters matched in both cases.
        out.chop(Raw(i, p).size());
        out += QStringLiteral("GLOB") + Raw(i + 1, p) + SqlQuote(AccessLikeToGlob(StringBody(pat)));
        return p + 1;
      }
      if (pat.kind == TVelSqlToken::String) {
        QString s = pat.text;
        s.replace(QLatin1Char('*'), QLatin1Char('%')).replace(QLatin1Char('?'), QLatin1Char('_'));
        out += s;
        return p + 1;
      }
      if (pat.kind == TVelSqlToken::QuotedName && pat.text.startsWith(QLatin1Char('"'))) {
        QString s = SqlQuote(Unquote(pat));
        s.replace(QLatin1Char('*'), QLatin1Char('%')).replace(QLatin1Char('?'), QLatin1Char('_'));
        out += s;
        return p + 1;
      }
      return p;
    }
    // A backslash is no escape in SQL Server patterns: say so to PostgreSQL.
    // Only a pattern of one token, followed by the end of the condition.
    const int after = Next(p);
    const bool ends = after >= t.size() || AtSym(after, ")") || AtSym(after, ",") || AtSym(after, ";") ||
                      t[after].kind == TVelSqlToken::Word;
    if (ends && !At(after, "ESCAPE") && pat.kind == TVelSqlToken::String && pat.text.contains(QLatin1Char('['))) {
      // Character lists ([a-c], [^0-9]): a regular expression, capitals ignored.
      int prev = i - 1;
      while (prev >= 0 && (t[prev].kind == TVelSqlToken::Space || t[prev].kind == TVelSqlToken::Comment)) --prev;
      const bool negated = prev >= 0 && t[prev].Is("NOT");
      out.chop(Raw(negated ? prev : i, p).size());
      out += (negated ? QStringLiteral("!~* ") : QStringLiteral("~* ")) + SqlQuote(TSqlLikeToRegex(StringBody(pat)));
      return p + 1;
    }
    if (ends && !At(after, "ESCAPE") &&
        (pat.kind == TVelSqlToken::String || pat.kind == TVelSqlToken::Param || pat.kind == TVelSqlToken::QuotedName ||
         pat.kind == TVelSqlToken::Word)) {
      if (pat.kind == TVelSqlToken::QuotedName) {
        out += PgName(Unquote(pat)) + QStringLiteral(" ESCAPE ''");
        return p + 1;
      }
      out += pat.text + QStringLiteral(" ESCAPE ''");
      return p + 1;
    }
    return p;
  }

  if (access) {
    if (tok.kind == TVelSqlToken::Date) {
      out += AccessDate(tok.text.mid(1, tok.text.size() - 2));
      return i + 1;
    }
    if (tok.kind == TVelSqlToken::QuotedName && tok.text.startsWith(QLatin1Char('"'))) {
      out += SqlQuote(Unquote(tok));  // Access: "text" is a text literal
      return i + 1;
    }
    if (tok.Is("MOD")) {
      out += QLatin1Char('%');
      return i + 1;
    }
    if (tok.IsSymbol("&")) {
      out += QStringLiteral("||");
      return i + 1;
    }
    if (tok.IsSymbol("/")) {
      out += QStringLiteral("* 1.0 /");  // Access divides with a fraction, never as whole numbers
      return i + 1;
    }
    if (tok.IsSymbol("\\")) Refuse(QStringLiteral("整数除法 \\"));
    if (tok.Is("DELETE") && AtSym(Next(i), "*")) {
      out += tok.text;
      return Next(i) + 1;  // DELETE * FROM t
    }
    if (tok.IsSymbol("+")) {
      // + beside a text literal joins texts in Access.
      int prev = i - 1;
      while (prev >= 0 && (t[prev].kind == TVelSqlToken::Space || t[prev].kind == TVelSqlToken::Comment)) --prev;
      const int next = Next(i);
      if ((prev >= 0 && t[prev].kind == TVelSqlToken::String) || (next < t.size() && t[next].kind == TVelSqlToken::String)) {
        out += QStringLiteral("||");
        return i + 1;
      }
    }
    if (tok.kind == TVelSqlToken::Word) {
      if (const QString what = RefusedAccess(i); !what.isEmpty()) Refuse(what);
      if (AtSym(Next(i), "(")) {
        const int after = DomainAggregate(i);
        if (after > 0) return after;
      }
      if (AtSym(Next(i), "(")) {
        // Mid$, Left$, Format$ ...: the text forms of the functions.
        QString name = tok.text;
        if (name.endsWith(QLatin1Char('$'))) name.chop(1);
        static const QHash<QString, QString> renamed = {
            {"LEFT", "vel_left"}, {"RIGHT", "vel_right"}, {"FORMAT", "vel_format"},
            {"INSTR", "vel_instr"}, {"CHR", "char"},        {"ASC", "unicode"},
            {"ISNULL", "vel_isnull"},
        };
        const auto it = renamed.constFind(name.toUpper());
        if (it != renamed.constEnd()) {
          out += *it;
          return i + 1;
        }
        out += name;
        return i + 1;
      }
      if (tok.Is("TRUE") || tok.Is("FALSE") || tok.Is("YES") || tok.Is("NO") || tok.Is("ON") || tok.Is("OFF")) {
        if (!tok.Is("TRUE") && !tok.Is("FALSE") && !IsComparedValue(i)) {
          out += tok.text;  // JOIN ... ON, a column named No
          return i + 1;
        }
        // Access writes True as -1; the suites store a yes as 1, so a
        // comparison with True asks for any value other than 0.
        int prev = i - 1;
        while (prev >= 0 && (t[prev].kind == TVelSqlToken::Space || t[prev].kind == TVelSqlToken::Comment)) --prev;
        const bool yes = tok.Is("TRUE") || tok.Is("YES") || tok.Is("ON");
        if (prev >= 0 && (t[prev].IsSymbol("=") || t[prev].IsSymbol("<>")) && !InUpdateSet(i)) {
          const bool equal = t[prev].IsSymbol("=");
          out.chop(Raw(prev, i).size());
          out += (equal == yes ? QStringLiteral("<> 0") : QStringLiteral("= 0"));
          return i + 1;
        }
        out += yes ? (InUpdateSet(i) ? QStringLiteral("1") : QStringLiteral("-1")) : QStringLiteral("0");
        return i + 1;
      }
    }
    out += tok.text;
    return i + 1;
  }

  // --- T-SQL ---
  if (tok.kind == TVelSqlToken::Word || tok.IsSymbol("#")) {
    if (const QString what = RefusedTSql(i); !what.isEmpty()) Refuse(what);
  }
  if ((tok.kind == TVelSqlToken::Word || tok.kind == TVelSqlToken::QuotedName) &&
      Unquote(tok).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && i + 2 < t.size() && t[i + 1].IsSymbol(".") &&
      (t[i + 2].kind == TVelSqlToken::Word || t[i + 2].kind == TVelSqlToken::QuotedName))
    return i + 2;  // dbo.name: the suite's own schema
  if (tok.Is("WITH") && AtSym(Next(i), "(")) {
    // Table hints: NOLOCK and READUNCOMMITTED read what is committed here,
    // which is what the reader wants; others change locking and are refused.
    const int open = Next(i);
    const int close = MatchParen(open);
    for (int j = open + 1; j < close - 1; ++j)
      if (t[j].kind == TVelSqlToken::Word && !t[j].Is("NOLOCK") && !t[j].Is("READUNCOMMITTED"))
        Refuse(QStringLiteral("表提示 WITH (%1)").arg(Raw(open + 1, close - 1).trimmed()));
    return close;
  }
  if (tok.Is("WITH") && Next(i) < t.size() &&
      (t[Next(i)].kind == TVelSqlToken::Word || t[Next(i)].kind == TVelSqlToken::QuotedName) && !At(Next(i), "TIES")) {
    out += RecursiveCte(i) ? QStringLiteral("WITH RECURSIVE") : tok.text;
    return i + 1;
  }
  if (tok.kind == TVelSqlToken::Word && AtSym(Next(i), "(")) {
    static const QHash<QString, QString> renamed = {
        {"LOG", "vel_log"}, {"LOG10", "log"}, {"REPLACE", "vel_replace"},
        {"STDEV", "stddev_samp"}, {"STDEVP", "stddev_pop"}, {"VAR", "var_samp"}, {"VARP", "var_pop"},
        {"CHAR", "chr"},    {"NCHAR", "chr"}, {"UNICODE", "ascii"},
    };
    const auto it = renamed.constFind(tok.text.toUpper());
    if (it != renamed.constEnd()) {
      out += *it;
      return i + 1;
    }
    if (const int after = TSqlFunction(i); after > 0) return after;
    if (tok.Is("IIF")) {
      const int open = Next(i);
      const int close = MatchParen(open);
      const QStringList args = Args(open, close);
      if (args.size() != 3) Refuse(QStringLiteral("IIF 的参数个数"));
      out += QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)")
                 .arg(Translate(args[0], false).trimmed(), Translate(args[1], false).trimmed(),
                      Translate(args[2], false).trimmed());
      return close;
    }
  }

  if (tok.kind == TVelSqlToken::QuotedName) {
    out += PgName(Unquote(tok));
    return i + 1;
  }
  if (tok.kind == TVelSqlToken::Word && tok.text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 &&
      i + 1 < t.size() && t[i + 1].kind == TVelSqlToken::String)
    return i + 1;  // N'text' is 'text'
  if (tok.Is("ISNULL") && AtSym(Next(i), "(")) {
    out += QStringLiteral("COALESCE");
    return i + 1;
  }
  if ((tok.Is("DATEPART") || tok.Is("DATEADD") || tok.Is("DATEDIFF") || tok.Is("DATEDIFF_BIG") || tok.Is("DATENAME")) &&
      AtSym(Next(i), "(")) {
    const int open = Next(i);
    const int part = Next(open);
    if (part < t.size() && t[part].kind == TVelSqlToken::Word) {
      out += tok.text.toLower() + Raw(i + 1, part) + SqlQuote(t[part].text.toLower());
      ++depth;  // the "(" was written here
      return part + 1;
    }
  }
  if ((tok.Is("CONVERT") || tok.Is("CAST")) && AtSym(Next(i), "(")) {
    const int open = Next(i);
    const int close = MatchParen(open);
    if (tok.Is("CONVERT")) {
      const QStringList args = Args(open, close);
      if (args.size() >= 2) {
        const QVector<TVelSqlToken> typeTokens = VelSqlTokenize(args[0].trimmed(), false);
        QString type = args[0].trimmed();
        if (!typeTokens.isEmpty() && typeTokens[0].kind == TVelSqlToken::Word) {
          Walker tw(typeTokens, false, args[0]);
          const int o = tw.Next(0);
          QStringList sizeArgs;
          if (tw.AtSym(o, "(")) sizeArgs = tw.Args(o, tw.MatchParen(o));
          type = ColumnType(typeTokens[0].text, sizeArgs, false);
        }
        const QString expr = Translate(args[1], false).trimmed();
        static const QStringList dateTypes = {"DATETIME", "DATETIME2", "SMALLDATETIME", "DATE", "TIME"};
        const bool toDate = !typeTokens.isEmpty() && dateTypes.contains(typeTokens[0].text.toUpper());
        if (args.size() >= 3) {
          const QString style = args[2].trimmed();
          bool isNumber = false;
          const int n = style.toInt(&isNumber);
          // The date and time styles of SQL Server; Hijri (130, 131) has no counterpart.
          if (isNumber && !((n >= 0 && n <= 14) || (n >= 20 && n <= 25) || (n >= 100 && n <= 114) || n == 120 ||
                            n == 121 || n == 126 || n == 127))
            Refuse(QStringLiteral("CONVERT 样式 ") + style);
          out += QStringLiteral("CAST(%1(%2, %3) AS %4)")
                     .arg(toDate ? QStringLiteral("vel_todate") : QStringLiteral("vel_style"), expr,
                          Translate(style, false).trimmed(), type);
        } else if (IntegerType(typeTokens.isEmpty() ? QString() : typeTokens[0].text)) {
          out += QStringLiteral("CAST(vel_trunc(%1) AS %2)").arg(expr, type);
        } else
          out += QStringLiteral("CAST(%1 AS %2)").arg(expr, type);
        return close;
      }
    } else {
      // CAST(x AS type): the last AS of the call's own level.
      int d = 0, as = -1;
      for (int j = open + 1; j < close - 1; ++j) {
        if (t[j].IsSymbol("(")) ++d;
        if (t[j].IsSymbol(")")) --d;
        if (d == 0 && t[j].Is("AS")) as = j;
      }
      const int typeAt = as < 0 ? -1 : Next(as);
      if (typeAt > 0 && typeAt < close && t[typeAt].kind == TVelSqlToken::Word) {
        QStringList sizeArgs;
        const int o = Next(typeAt);
        if (AtSym(o, "(") && o < close - 1) sizeArgs = Args(o, MatchParen(o));
        const QString inner = Translate(Raw(open + 1, as), false).trimmed();
        // SQL Server cuts the fraction when it makes a whole number; PostgreSQL rounds.
        out += tok.text + QLatin1Char('(') +
               (IntegerType(t[typeAt].text) ? QStringLiteral("vel_trunc(%1)").arg(inner) : inner) +
               QStringLiteral(" AS ") + ColumnType(t[typeAt].text, sizeArgs, false) + QLatin1Char(')');
        return close;
      }
    }
  }
  out += tok.text;
  return i + 1;
}

// DCount("*", "orders", "status = 'open'") and the other domain functions
// with texts for arguments: a subquery over the table. Returns the token
// after the call, or 0 when the name is no domain function.
int Walker::DomainAggregate(int i) {
  static const QHash<QString, QString> domain = {
      {"DCOUNT", "COUNT(%1)"}, {"DSUM", "SUM(%1)"},     {"DAVG", "AVG(%1)"},     {"DMIN", "MIN(%1)"},
      {"DMAX", "MAX(%1)"},     {"DFIRST", "FIRST(%1)"}, {"DLAST", "LAST(%1)"},   {"DLOOKUP", "%1"}};
  const auto it = domain.constFind(t[i].text.toUpper());
  if (it == domain.constEnd()) return 0;
  const int open = Next(i);
  const int close = MatchParen(open);
  QStringList texts;
  for (const QString& arg : Args(open, close)) {
    const QVector<TVelSqlToken> a = VelSqlTokenize(arg.trimmed(), true);
    if (a.size() != 1 || !(a[0].kind == TVelSqlToken::String ||
                           (a[0].kind == TVelSqlToken::QuotedName && a[0].text.startsWith(QLatin1Char('"')))))
      Refuse(t[i].text.toUpper() + QStringLiteral("() 的参数不是文字常量"));
    texts << (a[0].kind == TVelSqlToken::String ? StringBody(a[0]) : Unquote(a[0]));
  }
  if (texts.size() < 2 || texts.size() > 3) Refuse(t[i].text.toUpper() + QStringLiteral("() 的参数个数"));
  QString sub = QStringLiteral("SELECT ") + it->arg(texts[0]) + QStringLiteral(" FROM ") + texts[1];
  if (texts.size() > 2 && !texts[2].trimmed().isEmpty()) sub += QStringLiteral(" WHERE ") + texts[2];
  if (t[i].Is("DLOOKUP")) sub += QStringLiteral(" LIMIT 1");
  out += QLatin1Char('(') + Translate(sub, true) + QLatin1Char(')');
  return close;
}

// T-SQL functions written differently here: CHOOSE, STRING_AGG ... WITHIN
// GROUP, PATINDEX with a written pattern, TRY_CAST and TRY_CONVERT. Returns
// the token after the call, or 0.
int Walker::TSqlFunction(int i) {
  const TVelSqlToken& k = t[i];
  const int open = Next(i);
  const int close = MatchParen(open);
  auto arg = [&](const QString& a) { return Translate(a, false).trimmed(); };
  if (k.Is("FORMAT")) {
    // FORMAT(value, 'pattern'[, 'en-US']) with a written pattern: to_char.
    const QStringList args = Args(open, close);
    auto literal = [](const QString& a, QString& body) {
      const QVector<TVelSqlToken> p = VelSqlTokenize(a.trimmed(), false);
      const int s = p.size() == 2 && p[0].text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 ? 1 : 0;
      if (p.size() != s + 1 || p[s].kind != TVelSqlToken::String) return false;
      body = StringBody(p[s]);
      return true;
    };
    QString pattern, culture;
    if (args.size() < 2 || args.size() > 3 || !literal(args[1], pattern)) Refuse(QStringLiteral("FORMAT 的格式不是文字常量"));
    if (args.size() == 3 && (!literal(args[2], culture) || culture.compare(QLatin1String("en-US"), Qt::CaseInsensitive) != 0))
      Refuse(QStringLiteral("FORMAT 区域 ") + args[2].trimmed());
    bool isDate = false;
    int scale = -1;
    bool percent = false;
    const QString pg = NetFormatToPg(pattern, isDate, scale, percent);
    if (pg.isEmpty()) Refuse(QStringLiteral("FORMAT 格式 '%1'").arg(pattern));
    const QString value = arg(args[0]);
    if (isDate)
      out += QStringLiteral("to_char(CAST(%1 AS timestamp), %2)").arg(value, SqlQuote(pg));
    else
      out += QStringLiteral("(to_char(round(CAST(%1 AS numeric)%2, %3), %4)%5)")
                 .arg(value, percent ? QStringLiteral(" * 100") : QString())
                 .arg(scale)
                 .arg(SqlQuote(pg), percent ? QStringLiteral(" || '%'") : QString());
    return close;
  }
  if (k.Is("CHOOSE")) {
    const QStringList args = Args(open, close);
    if (args.size() < 2) Refuse(QStringLiteral("CHOOSE 的参数个数"));
    QString c = QStringLiteral("(CASE ") + arg(args[0]);
    for (int n = 1; n < args.size(); ++n) c += QStringLiteral(" WHEN %1 THEN %2").arg(n).arg(arg(args[n]));
    out += c + QStringLiteral(" END)");
    return close;
  }
  if (k.Is("STRING_AGG")) {
    const QStringList args = Args(open, close);
    if (args.size() != 2) Refuse(QStringLiteral("STRING_AGG 的参数个数"));
    QString order;
    int after = close;
    const int w = Next(close - 1);
    if (At(w, "WITHIN") && At(Next(w), "GROUP") && AtSym(Next(Next(w)), "(")) {
      const int o2 = Next(Next(w));
      const int c2 = MatchParen(o2);
      order = QLatin1Char(' ') + arg(Raw(o2 + 1, c2 - 1));
      after = c2;
    }
    out += QStringLiteral("string_agg(CAST(%1 AS text), %2%3)").arg(arg(args[0]), arg(args[1]), order);
    return after;
  }
  if (k.Is("PATINDEX")) {
    const QStringList args = Args(open, close);
    const QVector<TVelSqlToken> p = VelSqlTokenize(args.value(0).trimmed(), false);
    int s = 0;
    if (p.size() == 2 && p[0].text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) s = 1;
    if (args.size() != 2 || p.size() != s + 1 || p[s].kind != TVelSqlToken::String)
      Refuse(QStringLiteral("PATINDEX 的模式不是文字常量"));
    QString pattern = StringBody(p[s]);
    const bool anyStart = pattern.startsWith(QLatin1Char('%'));
    const bool anyEnd = pattern.endsWith(QLatin1Char('%'));
    if (anyStart) pattern.remove(0, 1);
    if (anyEnd && !pattern.isEmpty()) pattern.chop(1);
    QString regex = TSqlLikeToRegex(pattern);  // ^...$
    if (anyStart) regex.remove(0, 1);
    if (anyEnd) regex.chop(1);
    out += QStringLiteral("regexp_instr(%1, %2, 1, 1, 0, 'i')").arg(arg(args[1]), SqlQuote(regex));
    return close;
  }
  if (k.Is("TRY_CAST") || k.Is("TRY_CONVERT")) {
    QString expr, typeText, style;
    if (k.Is("TRY_CAST")) {
      int d = 0, as = -1;
      for (int j = open + 1; j < close - 1; ++j) {
        if (t[j].IsSymbol("(")) ++d;
        if (t[j].IsSymbol(")")) --d;
        if (d == 0 && t[j].Is("AS")) as = j;
      }
      if (as < 0) Refuse(QStringLiteral("TRY_CAST 的写法"));
      expr = Raw(open + 1, as);
      typeText = Raw(as + 1, close - 1).trimmed();
    } else {
      const QStringList args = Args(open, close);
      if (args.size() < 2) Refuse(QStringLiteral("TRY_CONVERT 的参数个数"));
      typeText = args[0].trimmed();
      expr = args[1];
      style = args.value(2).trimmed();
    }
    const QVector<TVelSqlToken> tt = VelSqlTokenize(typeText, false);
    if (tt.isEmpty() || tt[0].kind != TVelSqlToken::Word) Refuse(k.text.toUpper() + QStringLiteral(" 的类型"));
    Walker tw(tt, false, typeText);
    const int o = tw.Next(0);
    QStringList sizeArgs;
    if (tw.AtSym(o, "(")) sizeArgs = tw.Args(o, tw.MatchParen(o));
    const QString type = ColumnType(tt[0].text, sizeArgs, false);
    const QString word = tt[0].text.toUpper();
    static const QStringList dateTypes = {"DATETIME", "DATETIME2", "SMALLDATETIME", "DATE", "TIME"};
    static const QStringList numberTypes = {"DECIMAL", "NUMERIC", "FLOAT", "REAL", "MONEY", "SMALLMONEY"};
    QString fn;
    if (IntegerType(word)) fn = QStringLiteral("vel_try_int(%1)").arg(arg(expr));
    else if (numberTypes.contains(word)) fn = QStringLiteral("vel_try_num(%1)").arg(arg(expr));
    else if (dateTypes.contains(word))
      fn = QStringLiteral("vel_try_date(%1, %2)").arg(arg(expr), style.isEmpty() ? QStringLiteral("NULL") : arg(style));
    else if (word.contains(QLatin1String("CHAR")) || word == QLatin1String("TEXT") || word == QLatin1String("NTEXT"))
      fn = style.isEmpty() ? arg(expr) : QStringLiteral("vel_style(%1, %2)").arg(arg(expr), arg(style));
    else
      Refuse(k.text.toUpper() + QStringLiteral(" 到 ") + word);
    out += QStringLiteral("CAST(%1 AS %2)").arg(fn, type);
    return close;
  }
  return 0;
}

// Between SET and WHERE of an UPDATE, at the statement's own level.
bool Walker::InUpdateSet(int i) const {
  int d = 0;
  for (int j = i - 1; j >= 0; --j) {
    if (t[j].IsSymbol(")")) ++d;
    if (t[j].IsSymbol("(")) --d;
    if (d != 0) continue;
    if (t[j].IsSymbol(";") || t[j].Is("WHERE") || t[j].Is("SELECT")) return false;
    if (t[j].Is("SET")) {
      for (int k = j - 1; k >= 0; --k) {
        if (t[k].IsSymbol(";")) return false;
        if (t[k].Is("UPDATE")) return true;
      }
      return false;
    }
  }
  return false;
}

// WITH name [(columns)] AS (body) [, ...]: whether a body reads its own name.
bool Walker::RecursiveCte(int i) const {
  int j = Next(i);
  while (j < t.size() && (t[j].kind == TVelSqlToken::Word || t[j].kind == TVelSqlToken::QuotedName)) {
    const QString name = Unquote(t[j]);
    int k = Next(j);
    if (AtSym(k, "(")) k = Next(MatchParen(k) - 1);
    if (!At(k, "AS")) return false;
    const int open = Next(k);
    if (!AtSym(open, "(")) return false;
    const int close = MatchParen(open);
    for (int b = open + 1; b < close; ++b)
      if ((t[b].kind == TVelSqlToken::Word || t[b].kind == TVelSqlToken::QuotedName) &&
          Unquote(t[b]).compare(name, Qt::CaseInsensitive) == 0)
        return true;
    j = Next(close - 1);
    if (!AtSym(j, ",")) return false;
    j = Next(j);
  }
  return false;
}

// Access constructs with no counterpart here.
QString Walker::RefusedAccess(int i) const {
  const TVelSqlToken& k = t[i];
  if (StatementStart(i) && (k.Is("TRANSFORM") || k.Is("PARAMETERS")))
    return k.Is("TRANSFORM") ? QStringLiteral("TRANSFORM（交叉表查询）") : QStringLiteral("PARAMETERS 声明");
  if (k.Is("PIVOT")) return QStringLiteral("PIVOT");
  if (k.Is("OWNERACCESS")) return QStringLiteral("WITH OWNERACCESS OPTION");
  if (AtSym(Next(i), "(")) {
    static const char* const functions[] = {"DSTDEV",  "DSTDEVP", "DVAR",      "DVARP",
                                            "EVAL",    "STRCONV", "PARTITION", "FORMATCURRENCY", "FORMATNUMBER",
                                            "FORMATPERCENT", "FORMATDATETIME", "CBYTE",
                                            "CVAR",    "CVDATE",  "WEEKDAYNAME", "MONTHNAME", "DDB", "PMT"};
    for (const char* f : functions)
      if (k.Is(f)) return QString::fromLatin1(f) + QStringLiteral("()");
  }
  return QString();
}

// T-SQL constructs with no counterpart here; empty when the token is fine.
QString Walker::RefusedTSql(int i) const {
  const TVelSqlToken& k = t[i];
  if (k.IsSymbol("#")) return QStringLiteral("临时表 #");
  if (k.text.startsWith(QLatin1Char('@'))) return QStringLiteral("变量 ") + k.text;
  if (StatementStart(i)) {
    static const char* const statements[] = {"DECLARE", "EXEC",  "EXECUTE", "IF",       "WHILE", "PRINT", "RAISERROR",
                                             "THROW",   "GO",    "USE",     "MERGE",    "GOTO",  "WAITFOR"};
    for (const char* w : statements)
      if (k.Is(w)) return QString::fromLatin1(w).toUpper() + QStringLiteral(" 语句");
    if (k.Is("SET") && Next(i) < t.size() &&
        (t[Next(i)].text.startsWith(QLatin1Char('@')) || At(Next(i), "NOCOUNT") || At(Next(i), "ROWCOUNT") ||
         At(Next(i), "DATEFIRST") || At(Next(i), "DATEFORMAT") || At(Next(i), "LANGUAGE") ||
         At(Next(i), "IDENTITY_INSERT") || At(Next(i), "ANSI_NULLS") || At(Next(i), "QUOTED_IDENTIFIER")))
      return QStringLiteral("SET ") + t[Next(i)].text.toUpper();
  }
  static const char* const anywhere[] = {"APPLY", "PIVOT", "UNPIVOT", "COLLATE", "COMPUTE", "CONTAINSTABLE",
                                         "FREETEXTTABLE", "OPENXML", "OPENROWSET", "OPENQUERY", "OPENDATASOURCE"};
  for (const char* w : anywhere)
    if (k.Is(w)) {
      int p = PrevSig(i);
      if (k.Is("APPLY") && p >= 0 && (t[p].Is("CROSS") || t[p].Is("OUTER")))
        return t[p].text.toUpper() + QStringLiteral(" APPLY");
      return QString::fromLatin1(w);
    }
  if (k.Is("FOR") && (At(Next(i), "XML") || At(Next(i), "JSON") || At(Next(i), "BROWSE")))
    return QStringLiteral("FOR ") + t[Next(i)].text.toUpper();
  if ((k.Is("UPDATE") || k.Is("DELETE") || k.Is("INSERT")) && At(Next(i), "TOP"))
    return k.text.toUpper() + QStringLiteral(" TOP");
  if (k.Is("OUTPUT") && (At(Next(i), "INSERTED") || At(Next(i), "DELETED"))) return QStringLiteral("OUTPUT 子句");
  if (k.Is("OPTION") && AtSym(Next(i), "(")) return QStringLiteral("查询提示 OPTION (…)");
  if (k.Is("WITHIN") && At(Next(i), "GROUP")) return QStringLiteral("WITHIN GROUP");
  if (AtSym(Next(i), "(")) {
    static const char* const functions[] = {
        "TRY_PARSE",  "PARSE",      "OPENJSON",       "CONTAINS",
        "FREETEXT",   "SOUNDEX",     "DIFFERENCE", "STRING_SPLIT",
        "JSON_VALUE", "JSON_QUERY",  "DATALENGTH", "FORMATMESSAGE",  "SCOPE_IDENTITY", "IDENT_CURRENT", "OBJECT_ID",
        "DB_NAME",    "USER_NAME",   "SUSER_SNAME", "HOST_NAME",     "APP_NAME",      "CHECKSUM",     "BINARY_CHECKSUM",
        "HASHBYTES",  "COMPRESS",    "DECOMPRESS", "ISJSON",         "SWITCHOFFSET",  "TODATETIMEOFFSET",
        "DATETIMEFROMPARTS", "SMALLDATETIMEFROMPARTS", "TIMEFROMPARTS", "DATETRUNC", "DATE_BUCKET",
        "STRING_ESCAPE", "CURSOR_STATUS", "ERROR_MESSAGE", "ERROR_NUMBER"};
    for (const char* f : functions)
      if (k.Is(f)) return QString::fromLatin1(f) + QStringLiteral("()");
  }
  return QString();
}

// Whether the FROM of the select whose list starts at i reads more than
// one table (a join or a comma at the select's own level).
bool Walker::MultiTableFrom(int i) const {
  int d = 0;
  bool inFrom = false;
  for (int j = i; j < t.size(); ++j) {
    if (t[j].IsSymbol("(")) ++d;
    if (t[j].IsSymbol(")") && --d < 0) break;
    if (d != 0) continue;
    if (t[j].IsSymbol(";") || t[j].Is("WHERE") || t[j].Is("GROUP") || t[j].Is("ORDER") || t[j].Is("UNION")) break;
    if (t[j].Is("FROM")) inFrom = true;
    if (inFrom && (t[j].Is("JOIN") || t[j].IsSymbol(","))) return true;
  }
  return false;
}

void Walker::CloseLimit() {
  const Limit l = limits.back();
  limits.pop_back();
  const QString clause = l.ties && !access ? QStringLiteral(" FETCH FIRST %1 ROWS WITH TIES").arg(l.count)
                                           : QStringLiteral(" LIMIT ") + l.count;
  if (setOps.contains(l.depth)) {
    // A branch of a union: its own brackets keep the count to it.
    int end = int(out.size());
    while (end > l.outStart && out.at(end - 1).isSpace()) --end;
    const QString blanks = out.mid(end);
    out.truncate(end);
    // SQLite takes no brackets around a member of a union: a derived table.
    out.insert(l.outStart, access ? QStringLiteral("SELECT * FROM (") : QStringLiteral("("));
    out += clause + QLatin1Char(')') + blanks;
    return;
  }
  if (access && l.ties) {
    const QString withTies = JetTies(out.mid(l.outStart), l.count);
    if (!withTies.isEmpty()) {
      out.truncate(l.outStart);
      out += withTies;
      return;
    }
  }
  out += clause;
}

// Jet's TOP n of ordered rows also returns the rows tied with the n-th:
//   SELECT list FROM rest ORDER BY keys LIMIT (the number of rows ranked
//   within the first n, ties included)
// Empty when the select has no ORDER BY (then any n rows will do).
QString Walker::JetTies(const QString& select, const QString& count) const {
  const QVector<TVelSqlToken> s = VelSqlTokenize(select, false);
  int d = 0, from = -1, order = -1, listStart = -1;
  bool distinct = false;
  QVector<int> listCommas, keyCommas;
  for (int j = 0; j < s.size(); ++j) {
    const TVelSqlToken& k = s[j];
    if (k.IsSymbol("(")) ++d;
    if (k.IsSymbol(")")) --d;
    if (d != 0 || k.kind == TVelSqlToken::Space || k.kind == TVelSqlToken::Comment) continue;
    if (listStart < 0 && k.Is("SELECT")) {
      listStart = j + 1;
      continue;
    }
    if (from < 0 && (k.Is("DISTINCT")) && listCommas.isEmpty()) distinct = true;
    if (from < 0 && k.Is("FROM")) from = j;
    else if (from < 0 && k.IsSymbol(",")) listCommas << j;
    else if (order < 0 && k.Is("ORDER")) order = j;
    else if (order >= 0 && k.IsSymbol(",")) keyCommas << j;
  }
  if (order < 0 || from < 0) return QString();
  if (distinct) VelRefuseSql(QStringLiteral("SELECT DISTINCT TOP … ORDER BY"), source);
  auto raw = [&](int a, int b) {
    QString r;
    for (int j = a; j < b && j < s.size(); ++j) r += s[j].text;
    return r.trimmed();
  };
  // The select list: expressions and their names.
  QStringList exprs, names;
  int a = listStart;
  listCommas << from;
  for (int c : listCommas) {
    QString item = raw(a, c);
    QString name;
    const QVector<TVelSqlToken> it = VelSqlTokenize(item, false);
    int last = int(it.size()) - 1;
    while (last >= 0 && it[last].kind == TVelSqlToken::Space) --last;
    int before = last - 1;
    while (before >= 0 && it[before].kind == TVelSqlToken::Space) --before;
    if (last > 0 && before >= 0 && it[before].Is("AS")) {
      name = Unquote(it[last]);
      item.clear();
      for (int j = 0; j < before; ++j) item += it[j].text;
      item = item.trimmed();
    }
    exprs << item;
    names << name;
    a = c + 1;
  }
  // ORDER BY keys in terms of the rows before the list: aliases and
  // positions replaced by their expressions.
  int keyStart = order + 1;
  while (keyStart < s.size() && !s[keyStart].Is("BY")) ++keyStart;
  ++keyStart;
  keyCommas << int(s.size());
  QStringList keys;
  a = keyStart;
  for (int c : keyCommas) {
    const QString key = raw(a, c);
    const QVector<TVelSqlToken> kt = VelSqlTokenize(key, false);
    QString rest;
    int first = 0;
    while (first < kt.size() && kt[first].kind == TVelSqlToken::Space) ++first;
    for (int j = first + 1; j < kt.size(); ++j) rest += kt[j].text;
    QString expr = first < kt.size() ? kt[first].text : QString();
    if (first < kt.size() && kt[first].kind == TVelSqlToken::Number) {
      const int n = kt[first].text.toInt();
      if (n < 1 || n > exprs.size() || exprs[n - 1] == QLatin1String("*"))
        VelRefuseSql(QStringLiteral("TOP … ORDER BY ") + key, source);
      expr = exprs[n - 1];
    } else if (first < kt.size() && (kt[first].kind == TVelSqlToken::Word || kt[first].kind == TVelSqlToken::QuotedName) &&
               (first + 1 >= kt.size() || kt[first + 1].kind == TVelSqlToken::Space)) {
      for (int n = 0; n < names.size(); ++n)
        if (names[n].compare(Unquote(kt[first]), Qt::CaseInsensitive) == 0) expr = exprs[n];
    } else {
      expr.clear();
      rest = key;
    }
    keys << (expr.isEmpty() ? rest : QLatin1Char('(') + expr + QLatin1Char(')') + rest);
    a = c + 1;
  }
  const QString restText = raw(from, order);
  const QString over = keys.join(QStringLiteral(", "));
  return raw(0, order) + QLatin1Char(' ') + raw(order, int(s.size())) +
         QStringLiteral(" LIMIT (SELECT coalesce(max(vel_n), 0) FROM (SELECT rank() OVER (ORDER BY %1) AS vel_r, "
                        "count(*) OVER (ORDER BY %1) AS vel_n %2) WHERE vel_r <= %3)")
             .arg(over, restText, count);
}

QString Walker::Run() {
  int i = 0;
  while (i < t.size()) i = Step(i);
  FlushLimits(0);
  return out;
}

}  // namespace VelSqlTranslatorImpl

void VelRefuseSql(const QString& what, const QString& sql) {
  throw EVelDatabaseError(QStringLiteral("不支持的 SQL 语法：%1").arg(what), sql);
}

int VelSqlStatementCount(const QString& sql, bool accessDates) {
  int count = 0;
  bool content = false;
  for (const auto& tok : VelSqlTokenize(sql, accessDates)) {
    if (tok.IsSymbol(";")) {
      count += content ? 1 : 0;
      content = false;
    } else if (!VelSqlTranslatorImpl::IsBlank(tok)) {
      content = true;
    }
  }
  return count + (content ? 1 : 0);
}

QString VelTranslateAccessSql(const QString& sql) { return VelSqlTranslatorImpl::Translate(sql, true); }

QString VelTranslateTSql(const QString& sql) { return VelSqlTranslatorImpl::Translate(sql, false); }
