// A column change on SQLite. Access and SQL Server change a column in place
// ("ALTER TABLE t ALTER COLUMN c TEXT(100) NOT NULL"); SQLite cannot, so the
// table is made again under the new definition: a new table with every
// other column as it was, the rows copied over, the old table dropped and
// the new one renamed, its indexes and triggers made again and the table's
// AUTOINCREMENT counter kept (the next rid stays what it would have been).
// All of it runs in one savepoint: a failure (a row the new definition
// refuses) leaves the table exactly as it was.
#include "platform/ado/VelSqliteConnection.h"

#include "platform/ado/VelRecordset.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace VelSqliteAlterColumnImpl {

QString Bare(const QString& name) {
  if (name.size() >= 2 && ((name.front() == u'"' && name.back() == u'"') || (name.front() == u'[' && name.back() == u']') ||
                           (name.front() == u'`' && name.back() == u'`')))
    return name.mid(1, name.size() - 2);
  return name;
}

QString Quote(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// The items of a column list, split at the commas outside brackets and quotes.
QStringList SplitItems(const QString& list) {
  QStringList items;
  int depth = 0;
  QChar quote;
  int start = 0;
  for (int i = 0; i < list.size(); ++i) {
    const QChar c = list[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'\'' || c == u'"' || c == u'`') quote = c;
    else if (c == u'[') quote = u']';
    else if (c == u'(') ++depth;
    else if (c == u')') --depth;
    else if (c == u',' && depth == 0) {
      items << list.mid(start, i - start).trimmed();
      start = i + 1;
    }
  }
  items << list.mid(start).trimmed();
  return items;
}

// The first name of a column item (its column), without quotes.
QString ItemName(const QString& item) {
  static const QRegularExpression re(QStringLiteral(R"(^("[^"]*"|\[[^\]]*\]|`[^`]*`|[^\s(]+))"));
  const QRegularExpressionMatch m = re.match(item);
  return m.hasMatch() ? Bare(m.captured(1)) : QString();
}

}  // namespace VelSqliteAlterColumnImpl

int TVelSqliteConnection::AlterColumn(const QString& sql) {
  using namespace VelSqliteAlterColumnImpl;
  static const QRegularExpression statement(
      QStringLiteral(R"(^\s*ALTER\s+TABLE\s+("[^"]+"|\[[^\]]+\]|`[^`]+`|[^\s"\[`]+)\s+ALTER\s+COLUMN\s+)"
                     R"(("[^"]+"|\[[^\]]+\]|`[^`]+`|[^\s"\[`]+)\s+(.+?)[\s;]*$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = statement.match(sql);
  if (!m.hasMatch()) return -1;
  const QString table = Bare(m.captured(1));
  const QString column = Bare(m.captured(2));
  const QString definition = m.captured(3);

  TVelRecordsetPtr created = DoQuery(
      QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
  if (created->RecordCount() == 0) throw EVelDatabaseError(QStringLiteral("表 %1 不存在。").arg(table), sql);
  created->First();
  const QString name = created->AsString(0);
  const QString create = created->AsString(1);
  const int open = int(create.indexOf(QLatin1Char('(')));
  const int close = int(create.lastIndexOf(QLatin1Char(')')));
  QStringList items = SplitItems(create.mid(open + 1, close - open - 1));
  static const QStringList constraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                       QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
  QStringList columns;
  bool found = false;
  for (QString& item : items) {
    const QString itemName = ItemName(item);
    if (constraints.contains(itemName.toUpper()) && !item.startsWith(QLatin1Char('"')) && !item.startsWith(QLatin1Char('[')))
      continue;
    columns << Quote(itemName);
    if (itemName.compare(column, Qt::CaseInsensitive) == 0) {
      item = Quote(itemName) + QLatin1Char(' ') + definition;
      found = true;
    }
  }
  if (!found) throw EVelDatabaseError(QStringLiteral("表 %1 中没有列 %2。").arg(name, column), sql);

  TVelRecordsetPtr others = DoQuery(
      QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') AND sql IS NOT NULL"),
      {name});
  QStringList again;
  for (others->First(); !others->Eof(); others->Next()) again << others->AsString(0);
  const bool counted = DoQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"), {})
                           ->RecordCount() > 0;
  QVariant sequence;
  if (counted) {
    TVelRecordsetPtr seq = DoQuery(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name});
    if (seq->RecordCount() > 0) {
      seq->First();
      sequence = seq->Value(0);
    }
  }

  const QString work = name + QStringLiteral("__altered");
  const QString list = columns.join(QStringLiteral(", "));
  DoExecute(QStringLiteral("SAVEPOINT vel_alter_column"), {});
  try {
    DoExecute(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(work), items.join(QStringLiteral(", "))), {});
    DoExecute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(Quote(work), list, Quote(name)), {});
    DoExecute(QStringLiteral("DROP TABLE %1").arg(Quote(name)), {});
    DoExecute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quote(work), Quote(name)), {});
    for (const QString& statement : again) DoExecute(statement, {});
    if (sequence.isValid()) {
      DoExecute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {name});
      DoExecute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {name, sequence});
    }
    DoExecute(QStringLiteral("RELEASE vel_alter_column"), {});
  } catch (...) {
    sqlite3_exec(FDb, "ROLLBACK TO vel_alter_column; RELEASE vel_alter_column", nullptr, nullptr, nullptr);
    throw;
  }
  return 0;
}
