#include "platform/ado/VelSqlTranslator.h"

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
  QString out;
  int depth = 0;
  std::vector<std::pair<int, QString>> limits;  // select depth, row count
  // DDL state: the depth of a column list, and whether the next word
  // starts a column definition.
  int ddlDepth = -1;
  bool itemStart = false;
  bool alterAdd = false;     // ALTER TABLE ... ADD/ALTER COLUMN: next name then type
  bool alterColumn = false;  // ALTER TABLE ... ALTER COLUMN (PostgreSQL writes TYPE)
  QString lastColumn;        // as written in the output
  QString lastColumnBare;    // small letters, unquoted (PostgreSQL)

  Walker(const QVector<TVelSqlToken>& tokens, bool isAccess) : t(tokens), access(isAccess) {}

  int Next(int i) const {
    ++i;
    while (i < t.size() && (t[i].kind == TVelSqlToken::Space || t[i].kind == TVelSqlToken::Comment)) ++i;
    return i;
  }
  bool At(int i, const char* word) const { return i < t.size() && t[i].Is(word); }
  bool AtSym(int i, const char* s) const { return i < t.size() && t[i].IsSymbol(s); }

  void FlushLimits(int d) {
    while (!limits.empty() && limits.back().first >= d) {
      out += QStringLiteral(" LIMIT ") + limits.back().second;
      limits.pop_back();
    }
  }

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

QString Translate(const QString& sql, bool access) {
  QVector<TVelSqlToken> tokens = VelSqlTokenize(sql, access);
  if (access) {
    const QString rewritten = RewriteAmpersands(tokens);
    if (!rewritten.isEmpty()) tokens = VelSqlTokenize(rewritten, access);
  }
  Walker w(tokens, access);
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
  }
  QString text = QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd"));
  if (!rest.isEmpty()) {
    QTime tm = QTime::fromString(rest, QStringLiteral("H:mm:ss"));
    if (!tm.isValid()) tm = QTime::fromString(rest, QStringLiteral("H:mm"));
    if (!tm.isValid()) tm = QTime::fromString(rest.toUpper(), QStringLiteral("h:mm:ss AP"));
    if (tm.isValid()) text += QLatin1Char(' ') + tm.toString(QStringLiteral("hh:mm:ss"));
  }
  return SqlQuote(text);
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
  if (tok.IsSymbol("(")) {
    ++depth;
    out += tok.text;
    if (ddlDepth == depth) itemStart = true;
    return i + 1;
  }
  if (tok.IsSymbol(")")) {
    FlushLimits(depth);
    if (ddlDepth == depth) ddlDepth = -1;
    --depth;
    out += tok.text;
    return i + 1;
  }
  if (tok.IsSymbol(";")) {
    FlushLimits(0);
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
    QString head = tok.text;
    if (At(j, "DISTINCT") || At(j, "ALL")) {
      head += QLatin1Char(' ') + t[j].text;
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
        count = Raw(k + 1, close - 1).trimmed();
        after = close;
      }
      if (!count.isEmpty()) {
        limits.emplace_back(depth, count);
        out += head;
        return after;
      }
    }
    out += tok.text;
    return i + 1;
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
    if ((tok.Is("LEFT") || tok.Is("RIGHT")) && AtSym(Next(i), "(")) {
      out += QStringLiteral("vel_") + tok.text.toLower();
      return i + 1;
    }
    out += tok.text;
    return i + 1;
  }

  // --- T-SQL ---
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
  if ((tok.Is("DATEPART") || tok.Is("DATEADD") || tok.Is("DATEDIFF") || tok.Is("DATENAME")) && AtSym(Next(i), "(")) {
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
          Walker tw(typeTokens, false);
          const int o = tw.Next(0);
          QStringList sizeArgs;
          if (tw.AtSym(o, "(")) sizeArgs = tw.Args(o, tw.MatchParen(o));
          type = ColumnType(typeTokens[0].text, sizeArgs, false);
        }
        const QString expr = Translate(args[1], false).trimmed();
        if (args.size() >= 3)
          out += QStringLiteral("CAST(vel_style(%1, %2) AS %3)").arg(expr, Translate(args[2], false).trimmed(), type);
        else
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
        out += tok.text + QLatin1Char('(') + Translate(Raw(open + 1, as), false).trimmed() + QStringLiteral(" AS ") +
               ColumnType(t[typeAt].text, sizeArgs, false) + QLatin1Char(')');
        return close;
      }
    }
  }
  out += tok.text;
  return i + 1;
}

QString Walker::Run() {
  int i = 0;
  while (i < t.size()) i = Step(i);
  FlushLimits(0);
  return out;
}

}  // namespace VelSqlTranslatorImpl

QString VelTranslateAccessSql(const QString& sql) { return VelSqlTranslatorImpl::Translate(sql, true); }

QString VelTranslateTSql(const QString& sql) { return VelSqlTranslatorImpl::Translate(sql, false); }
