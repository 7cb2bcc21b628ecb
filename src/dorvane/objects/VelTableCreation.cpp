/*
 * Turns a session's batch of CREATE statements into schema changes on one named table.
 * CheckCreateStatement splits a statement into tokens and walks them with a cursor, collecting
 * names and column definitions. CreateTable checks the whole batch this way before it executes
 * anything, then either runs the statements as given or adds what an existing table lacks. At the
 * end it reads the columns and indexes back and raises if one is still missing. Refusals are
 * raised as EVelError, so a statement that fails its check stops the batch before the database is
 * changed.
 */
#include "dorvane/objects/VelTableCreation.h"

#include "base/VelError.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/schema/VelDatabaseSchemaReader.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QRegularExpression>
#include <QSet>

namespace VelTableCreationImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Letters of any script pass, so "订单_2" is a plain name; "2x", "a.b" and an empty text are not.
// Names that pass can be put into SQL text without quotes.
bool PlainName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  return plain.match(name).hasMatch();
}

// A name as written: [name], "name" and `name` lose their quotes.
QString Unquoted(const TVelSqlToken& t) {
  // Only the outer pair of quotes goes. A quote inside the name stays, and PlainName then refuses
  // it.
  if (t.kind == TVelSqlToken::QuotedName && t.text.size() >= 2) return t.text.mid(1, t.text.size() - 2);
  return t.text;
}

bool IsName(const TVelSqlToken& t) { return t.kind == TVelSqlToken::Word || t.kind == TVelSqlToken::QuotedName; }

// Being noreturn, it lets callers go on after a failed test without an else branch.
[[noreturn]] void Refuse(const QString& table, const QString& why) {
  throw EVelError(S("建表语句不能执行（表 %1）：%2").arg(table, why));
}

// Walks the tokens of one statement, passing over blanks.
class TCursor {
public:
  // The token list is held by reference and must outlive the cursor; the table name is copied.
  TCursor(const QVector<TVelSqlToken>& tokens, const QString& table) : FTokens(tokens), FTable(table) {}
  bool AtEnd() {
    Skip();
    return FPos >= FTokens.size();
  }
  // AtEnd passes over blanks first, so the token returned is in range and not a blank. The
  // reference points into the token list and stays valid while the cursor moves on.
  const TVelSqlToken& Next() {
    if (AtEnd()) Refuse(FTable, S("语句不完整。"));
    return FTokens[FPos++];
  }
  const TVelSqlToken& Peek() {
    if (AtEnd()) Refuse(FTable, S("语句不完整。"));
    return FTokens[FPos];
  }
  void Expect(const char* word) {
    if (!Next().Is(word)) Refuse(FTable, S("只能执行 CREATE TABLE 或 CREATE INDEX。"));
  }
  void ExpectSymbol(const char* symbol) {
    if (!Next().IsSymbol(symbol)) Refuse(FTable, S("语句的格式不正确。"));
  }
  // Case is ignored in the comparison, and the name comes back as the statement spells it.
  QString NameOfTable() {
    const TVelSqlToken& t = Next();
    if (!IsName(t) || Unquoted(t).compare(FTable, Qt::CaseInsensitive) != 0) Refuse(FTable, S("语句只能针对这张表。"));
    return Unquoted(t);
  }
  // The raw tokens, blanks included, from here on.
  int Pos() const { return FPos; }
  // Lets ParseTableBody walk the tokens itself and then hand the position back.
  void SetPos(int pos) { FPos = pos; }

private:
  void Skip() {
    while (FPos < FTokens.size() && FTokens[FPos].kind == TVelSqlToken::Space) ++FPos;
  }
  const QVector<TVelSqlToken>& FTokens;
  QString FTable;
  int FPos = 0;
};

// Words that would make a table definition reach other tables, compute
// values or define something other than plain columns.
bool ForbiddenWord(const TVelSqlToken& t) {
  for (const char* w : {"SELECT", "REFERENCES", "AS", "GENERATED", "ATTACH", "PRAGMA", "INSERT", "UPDATE", "DELETE", "DROP",
                        "ALTER", "EXEC", "EXECUTE", "TRIGGER"})
    if (t.Is(w)) return true;
  return false;
}

// Reads the tokens directly instead of through Next, because the blanks must survive in the column
// definitions that are later put into ALTER TABLE. On return the cursor stands just past the
// closing parenthesis.
void ParseTableBody(TCursor& cur, const QVector<TVelSqlToken>& tokens, const QString& table,
                    VelTableCreation::TVelCreateStatement& out) {
  cur.ExpectSymbol("(");
  int depth = 1;
  QVector<TVelSqlToken> item;
  // Closes the item gathered so far and empties it for the next one. A column adds one entry to
  // both lists, which keeps ColumnNames and ColumnLines parallel.
  auto finishItem = [&]() {
    int first = 0;
    while (first < item.size() && item[first].kind == TVelSqlToken::Space) ++first;
    if (first >= item.size()) Refuse(table, S("字段定义为空。"));
    const TVelSqlToken& head = item[first];
    // A table-level constraint gives no column entry, so it takes effect only when the CREATE
    // TABLE itself is run.
    const bool constraint = head.Is("CONSTRAINT") || head.Is("PRIMARY") || head.Is("UNIQUE") || head.Is("CHECK");
    if (!constraint) {
      if (!IsName(head) || !PlainName(Unquoted(head))) Refuse(table, S("字段名“%1”不合法。").arg(head.text));
      QString line;
      for (int i = first; i < item.size(); ++i) line += item[i].text;
      out.ColumnNames << Unquoted(head);
      out.ColumnLines << line.trimmed();
    }
    item.clear();
  };
  int pos = cur.Pos();
  for (; pos < tokens.size(); ++pos) {
    const TVelSqlToken& t = tokens[pos];
    if (t.kind == TVelSqlToken::Param || t.kind == TVelSqlToken::Date || ForbiddenWord(t))
      Refuse(table, S("字段定义中不允许“%1”。").arg(t.text));
    // Depth starts at 1 for the opening parenthesis already read. In "(rid INT, price
    // DECIMAL(10,2))" the comma in "10,2" is met at depth 2 and stays in its item, while the first
    // comma splits. The last parenthesis brings the depth to 0 and ends the loop without joining
    // the item.
    if (t.IsSymbol("(")) ++depth;
    if (t.IsSymbol(")") && --depth == 0) break;
    if (depth == 1 && t.IsSymbol(",")) {
      finishItem();
      continue;
    }
    item << t;
  }
  if (depth != 0) Refuse(table, S("语句不完整。"));
  // No comma follows the last item, so it is closed here. An empty body or a comma before the
  // closing parenthesis leaves a blank item, which is refused.
  finishItem();
  cur.SetPos(pos + 1);
}

// A column definition added to a table that holds rows: a NOT NULL column
// needs a value for the rows there are, the empty value of its kind.
QString WithDefault(const QString& line) {
  static const QRegularExpression notNull(QStringLiteral("\\bNOT\\s+NULL\\b"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression hasDefault(QStringLiteral("\\bDEFAULT\\b"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression textType(QStringLiteral("\\b(N?VARCHAR|N?CHAR|TEXT|MEMO)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
  // "sName VARCHAR(20) NOT NULL" gains DEFAULT '' and "iQty INT NOT NULL" gains DEFAULT 0. A line
  // that allows Null or has its own DEFAULT is returned unchanged.
  if (!notNull.match(line).hasMatch() || hasDefault.match(line).hasMatch()) return line;
  return line + (textType.match(line).hasMatch() ? QStringLiteral(" DEFAULT ''") : QStringLiteral(" DEFAULT 0"));
}

// The condition matches no row, so only the field names are fetched. They are kept in lower case,
// and lookups must lower their name too.
QSet<QString> ExistingColumns(TVelConnection& db, const QString& table) {
  QSet<QString> names;
  // The name is a checked plain name.
  for (const QString& name : db.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))->FieldNames())
    names.insert(name.toLower());
  return names;
}

// GetIndexNames appends, so the two calls gather unique and other indexes in one list.
QSet<QString> ExistingIndexes(TVelConnection& db, const QString& table) {
  QStringList names;
  TVelDatabaseSchemaReader reader(db);
  reader.GetIndexNames(table, true, names);
  reader.GetIndexNames(table, false, names);
  QSet<QString> out;
  for (const QString& name : names) out.insert(name.toLower());
  return out;
}

// Takes its input from the session values TableName, SqlCount and Sql0, Sql1 and so on.
void CreateTable(TVelCallContext& c) {
  const QString table = c.SessionText(S("TableName")).trimmed();
  if (!PlainName(table)) throw EVelError(S("表名“%1”不合法。").arg(table));
  if (VelFindSuiteTable(table) || VelSqlGuard::IsProtectedName(table)) throw EVelError(S("不允许创建表“%1”。").arg(table));
  // Text that is empty or not a number becomes 0 and is refused by the same range check.
  const int count = c.SessionText(S("SqlCount")).trimmed().toInt();
  if (count < 1 || count > 1000) throw EVelError(S("没有需要执行的建表语句。"));
  // Every statement is checked before any runs.
  QStringList sqls;
  QVector<VelTableCreation::TVelCreateStatement> statements;
  int tables = 0;
  for (int i = 0; i < count; ++i) {
    const QString sql = c.SessionText(S("Sql%1").arg(i));
    // Raises on the first statement refused. Entry i here and in sqls belong to the same
    // statement, which the loop below relies on.
    statements << VelTableCreation::CheckCreateStatement(table, sql);
    sqls << sql;
    if (statements.last().IsTable) ++tables;
  }
  if (tables != 1) throw EVelError(S("建表语句中必须有且只有一条 CREATE TABLE。"));
  TVelConnection& db = c.Db();
  if (!db.TableExists(table)) {
    // The statements run in the order given, so the CREATE TABLE has to come before its indexes.
    for (const QString& sql : sqls) db.Execute(sql);
  } else {
    // The table keeps its rows: only what it lacks is added.
    const QSet<QString> columns = ExistingColumns(db, table);
    const QSet<QString> indexes = ExistingIndexes(db, table);
    for (int i = 0; i < statements.size(); ++i) {
      const VelTableCreation::TVelCreateStatement& s = statements[i];
      if (s.IsTable) {
        for (int k = 0; k < s.ColumnNames.size(); ++k)
          if (!columns.contains(s.ColumnNames[k].toLower()))
            db.Execute(S("ALTER TABLE %1 ADD %2").arg(table, WithDefault(s.ColumnLines[k])));
      } else if (!indexes.contains(s.IndexName.toLower())) {
        // An index is matched by name alone; one that already has this name stays as it is.
        db.Execute(sqls[i]);
      }
    }
  }
  // Both sets are read again, since the ones above were taken before the changes.
  const QSet<QString> columns = ExistingColumns(db, table);
  const QSet<QString> indexes = ExistingIndexes(db, table);
  for (const VelTableCreation::TVelCreateStatement& s : statements) {
    for (const QString& name : s.ColumnNames)
      if (s.IsTable && !columns.contains(name.toLower())) throw EVelError(S("表 %1 缺少字段 %2。").arg(table, name));
    if (!s.IsTable && !indexes.contains(s.IndexName.toLower())) throw EVelError(S("表 %1 缺少索引 %2。").arg(table, s.IndexName));
  }
  c.Answer();
}

}  // namespace VelTableCreationImpl

namespace VelTableCreation {

TVelCreateStatement CheckCreateStatement(const QString& Table, const QString& Sql) {
  using namespace VelTableCreationImpl;
  const QVector<TVelSqlToken> tokens = VelSqlTokenize(Sql, false);
  // Comments and semicolons are refused before the parse, so the steps after it need not expect
  // them.
  for (const TVelSqlToken& t : tokens) {
    if (t.kind == TVelSqlToken::Comment) Refuse(Table, S("语句中不允许注释。"));
    if (t.IsSymbol(";")) Refuse(Table, S("只能执行一条语句。"));
  }
  TVelCreateStatement out;
  TCursor cur(tokens, Table);
  cur.Expect("CREATE");
  const TVelSqlToken& kind = cur.Next();
  if (kind.Is("TABLE")) {
    out.IsTable = true;
    cur.NameOfTable();
    ParseTableBody(cur, tokens, Table, out);
  } else {
    // Uniqueness is not recorded in the result; it takes effect through the original text, which
    // CreateTable executes.
    if (kind.Is("UNIQUE")) cur.Expect("INDEX");
    else if (!kind.Is("INDEX")) Refuse(Table, S("只能执行 CREATE TABLE 或 CREATE INDEX。"));
    const TVelSqlToken& name = cur.Next();
    if (!IsName(name) || !PlainName(Unquoted(name))) Refuse(Table, S("索引名“%1”不合法。").arg(name.text));
    out.IndexName = Unquoted(name);
    cur.Expect("ON");
    cur.NameOfTable();
    cur.ExpectSymbol("(");
    // Each round reads a column and the token after it, which must be a comma or the closing
    // parenthesis. An expression or a sort order such as DESC is therefore refused.
    for (;;) {
      const TVelSqlToken& col = cur.Next();
      if (!IsName(col) || !PlainName(Unquoted(col))) Refuse(Table, S("索引字段“%1”不合法。").arg(col.text));
      out.ColumnNames << Unquoted(col);
      const TVelSqlToken& sep = cur.Next();
      if (sep.IsSymbol(")")) break;
      if (!sep.IsSymbol(",")) Refuse(Table, S("语句的格式不正确。"));
    }
  }
  // Table options after the closing parenthesis, such as WITHOUT ROWID, are refused as well;
  // blanks at the end are not.
  if (!cur.AtEnd()) Refuse(Table, S("语句结束后还有内容。"));
  return out;
}

QVector<TVelMethodDef> Methods() { return {VelMethod("CreateTable", VelTableCreationImpl::CreateTable, ulDesign)}; }

}  // namespace VelTableCreation
