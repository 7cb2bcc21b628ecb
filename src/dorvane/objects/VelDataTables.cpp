/*
 * Decides which tables, columns and rows a call may touch, and supplies what the callers need to
 * write statements over them. A table name passes a design check, then a check against the data of
 * the call's function, while row conditions narrow what is left by owner and person level. Answers
 * are kept at three depths: the call's memo, the connection's column shapes, and design facts that
 * are dropped when the design changes. Table and column names are written into SQL as text and
 * values are bound, so a name should have passed RequireTable or a table check before it reaches
 * the statement builders.
 */
#include "dorvane/objects/VelDataTables.h"

#include "core/VelTableSchema.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelFunctionLinks.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelRights.h"
#include "platform/ado/VelConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

// What one call has already found out about tables. Memo throws the whole of it away when the
// connection's count of schema changes moves on.
struct TVelTableMemo {
  // The connection's count when this memo was made, compared on each use.
  int SchemaChanges = 0;
  // By table name in small letters.
  QHash<QString, TVelTableColumns> Columns;
  // Holds refusals as well as approvals, so an unknown table is not looked up twice in a call.
  QHash<QString, bool> Designed;
  // "<function>\n<table>" in small letters, found among the function's data.
  QSet<QString> OfFunction;
};

namespace VelDataTablesImpl {

TVelColumnClass ReadClassOfType(const QString& declared) {
  const QString t = declared.toUpper();
  if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("IMAGE")) || t.contains(QLatin1String("BYTEA")) ||
      t.contains(QLatin1String("OLE")))
    return TVelColumnClass::ccBlob;
  if (t.contains(QLatin1String("BIT")) || t.contains(QLatin1String("BOOL"))) return TVelColumnClass::ccBool;
  // The types are told by a part of their name, so "bigint" and "INTEGER" both end here.
  if (t.contains(QLatin1String("INT"))) return TVelColumnClass::ccInteger;
  // "numeric", "decimal(12,2)" and "double precision" are found by these parts. Names that match
  // nothing, such as "varchar" or "date", are handled as text.
  for (const char* f : {"DEC", "NUM", "REAL", "FLOA", "DOUB", "MONEY", "CURR"})
    if (t.contains(QLatin1String(f))) return TVelColumnClass::ccFloat;
  return TVelColumnClass::ccText;
}

// Each declared type is classed once per thread: every call lists its
// table's columns.
TVelColumnClass ClassOfType(const QString& declared) {
  // One store per thread, so it needs no lock.
  static thread_local QHash<QString, TVelColumnClass> known;
  if (auto it = known.constFind(declared); it != known.constEnd()) return it.value();
  const TVelColumnClass c = ReadClassOfType(declared);
  // The limit bounds the memory of a long-lived thread; further types are still classed, only not
  // kept.
  if (known.size() < 256) known.insert(declared, c);
  return c;
}

// Spellings of column names as the designs write them, for PostgreSQL,
// which gives every unquoted name back in small letters.
QHash<QString, QString> ReadSpellings(TVelCallContext& c, const QString& table) {
  QHash<QString, QString> names;
  // The system fields come first, the suite's own table definition may replace their spelling, and
  // the design's elements only fill what is still open.
  for (int i = 0; i < SystemFields().Count(); ++i) {
    const QString n = SystemFields().Item(i)->FieldName();
    names.insert(n.toLower(), n);
  }
  if (const TVelTableDef* def = VelFindSuiteTable(table))
    for (const TVelColumnDef& col : def->Columns) names.insert(col.Name.toLower(), col.Name);
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sFieldName FROM sys_element WHERE lower(sTableName) = lower(?) "
                                               "UNION SELECT sFieldName FROM sys_element_default"),
                                {table});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString n = rs->AsString(0).trimmed();
    // The first spelling found stays; later elements that write the same name with other capitals
    // do not change it.
    if (!n.isEmpty() && !names.contains(n.toLower())) names.insert(n.toLower(), n);
  }
  return names;
}

std::shared_ptr<const QHash<QString, QString>> Spellings(TVelCallContext& c, const QString& table) {
  // The line break divides the kind of fact from the table name, so this entry cannot meet another
  // kind's entry for the same table.
  return VelDataTables::DesignFact<QHash<QString, QString>>(c, QStringLiteral("spellings\n") + table.toLower(),
                                                            [&] { return ReadSpellings(c, table); });
}

// A table's columns as Columns made them, with the catalogue's shape they
// were made of.
struct TKeptColumns {
  // Columns compares this with the present shape before it uses the kept columns.
  TVelConnection::TVelColumnShape Shape;
  TVelTableColumns Columns;
};

// The call's memo, started afresh once a statement of the call changed tables.
TVelTableMemo& Memo(TVelCallContext& c) {
  // The reference returned is good until a later call of Memo starts a fresh one, so do not hold
  // it across a statement that changes tables.
  const int changes = c.Db().SchemaChanges();
  if (!c.TableMemo || c.TableMemo->SchemaChanges != changes) {
    c.TableMemo = std::make_shared<TVelTableMemo>();
    c.TableMemo->SchemaChanges = changes;
  }
  return *c.TableMemo;
}

}  // namespace VelDataTablesImpl

// Ignores capitals. The pointer leads into Columns and ends with this object; null means the table
// has no such column.
const TVelTableColumn* TVelTableColumns::Find(const QString& name) const {
  for (const TVelTableColumn& col : Columns)
    if (col.Name.compare(name, Qt::CaseInsensitive) == 0) return &col;
  return nullptr;
}

namespace VelDataTables {

// Gives the store of facts kept on the connection, or null when the call must not use one, so
// callers have to be ready to work without it. The store belongs to the connection's slot; the
// pointer is valid until the slot is emptied or filled again.
TVelDesignFacts* DesignFacts(TVelCallContext& c) {
  TVelConnection& db = c.Db();
  std::shared_ptr<void>& slot = db.DesignFacts();
  if (c.DesignStamp < 0 || db.WatchedWrites() != c.DesignWritesAtStart) {
    // Read during a call that wrote the design: possibly never committed.
    slot.reset();
    return nullptr;
  }
  auto* facts = static_cast<TVelDesignFacts*>(slot.get());
  // Facts serve only the design state they were read in: both the stamp and the count of watched
  // writes must match, otherwise an empty store takes their place.
  if (!facts || facts->Stamp != c.DesignStamp || facts->Writes != db.WatchedWrites()) {
    auto fresh = std::make_shared<TVelDesignFacts>();
    fresh->Stamp = c.DesignStamp;
    fresh->Writes = db.WatchedWrites();
    // Taken before the move below, which leaves fresh empty.
    facts = fresh.get();
    slot = std::move(fresh);
  }
  return facts;
}

// Asks from the cheapest source to the dearest: the form of the name, the call's memo, the design
// facts, then the database. Names such as "a.b" or "a b" are refused without a query.
bool IsDesignedTable(TVelCallContext& c, const QString& table) {
  // A plain name only: it is written into statements as it stands.
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  const QString t = table.trimmed();
  if (t.isEmpty() || VelSqlGuard::IsProtectedName(t) || !plain.match(t).hasMatch()) return false;
  QHash<QString, bool>& known = VelDataTablesImpl::Memo(c).Designed;
  if (auto it = known.constFind(t.toLower()); it != known.constEnd()) return it.value();
  const bool designed = *DesignFact<bool>(c, QStringLiteral("designed\n") + t.toLower(), [&] {
    // A table counts as designed when a data object names it as its own or when an element takes a
    // field from it.
    return !c.Query(QStringLiteral("SELECT 1 FROM sys_data WHERE lower(sTableName) = lower(?) "
                                   "UNION SELECT 1 FROM sys_element WHERE lower(sTableName) = lower(?)"),
                    {t, t})
                ->IsEmpty();
  });
  return *known.insert(t.toLower(), designed);
}

// The function returned holds the call context by reference and must not be used after the call.
// Its copies share one store of answers through the shared pointer.
TVelTableCheck DesignedTableCheck(TVelCallContext& c) {
  auto known = std::make_shared<QHash<QString, bool>>();
  return [&c, known](const QString& table) {
    const QString key = table.toLower();
    auto it = known->constFind(key);
    if (it != known->constEnd()) return it.value();
    const bool ok = IsDesignedTable(c, table);
    known->insert(key, ok);
    return ok;
  };
}

// A table the catalogue does not know gives an answer with its name and no columns, and that is
// remembered too. RequireTable turns it into an error.
TVelTableColumns Columns(TVelCallContext& c, const QString& table) {
  using namespace VelDataTablesImpl;
  TVelTableColumns out;
  out.Table = table.trimmed();
  const QString key = out.Table.toLower();
  TVelConnection& db = c.Db();
  // Within a call the answer holds until a statement changes tables.
  TVelTableMemo& memo = Memo(c);
  if (auto it = memo.Columns.constFind(key); it != memo.Columns.constEnd()) return it.value();
  // The catalogue is read once per connection until tables change: here,
  // or on another connection (the business server follows the suite's
  // change stamp and has the connection forget).
  const TVelConnection::TVelColumnShape* shape = db.KnownColumns(out.Table);
  // Null means this connection has not read the table yet; a shape that is there but empty means
  // it was read and nothing was found.
  if (!shape) {
    TVelRecordsetPtr rs;
    if (c.IsPostgreSQL()) {
      // The catalogue itself rather than information_schema.columns: the
      // view checks privileges on every column of the database and costs
      // a couple of milliseconds a call.
      rs = c.Query(QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL) FROM pg_attribute a "
                                  "JOIN pg_class t ON t.oid = a.attrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                                  "WHERE n.nspname = current_schema() AND t.relname = lower(?) AND t.relkind IN ('r', 'p', 'v', 'f') "
                                  "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                   {out.Table});
    } else {
      // Names are checked before they reach here; the bound name keeps the
      // pragma to one table whatever it holds.
      rs = c.Query(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {out.Table});
    }
    TVelConnection::TVelColumnShape read;
    for (rs->First(); !rs->Eof(); rs->Next()) read.push_back({rs->AsString(0), rs->AsString(1)});
    db.RememberColumns(out.Table, read);
    // Fetched again so that the pointer leads to the connection's copy; the local one ends with
    // this block.
    shape = db.KnownColumns(out.Table);
  }
  if (!shape->isEmpty()) {
    // The columns made of this shape and the design's spellings are kept
    // with the design facts (gone once the design changes) beside the
    // shape they were made of: a table whose columns changed since is
    // made again, whatever the design says.
    TVelDesignFacts* facts = DesignFacts(c);
    // Without a store the key is not needed: the columns are made and kept in the call's memo
    // alone.
    const QString factKey = facts ? QStringLiteral("columns\n") + key : QString();
    if (facts) {
      if (auto it = facts->Items.constFind(factKey); it != facts->Items.constEnd()) {
        const auto* kept = static_cast<const TKeptColumns*>(it.value().get());
        // The key is in small letters, but the answer carries the table name as it was asked for,
        // so the kept copy must agree in that spelling as well.
        if (kept->Shape == *shape && kept->Columns.Table == out.Table) {
          memo.Columns.insert(key, kept->Columns);
          return kept->Columns;
        }
      }
    }
    const auto spellings = Spellings(c, out.Table);
    // A column the design does not spell keeps the catalogue's name. If PostgreSQL returns "sname"
    // and the design writes "sName", the answer has "sName".
    for (const auto& [name, type] : *shape) out.Columns.push_back({spellings->value(name.toLower(), name), ClassOfType(type)});
    if (facts) facts->Items.insert(factKey, std::make_shared<const TKeptColumns>(TKeptColumns{*shape, out}));
  }
  memo.Columns.insert(key, out);
  return out;
}

// The design check comes before the catalogue is read, so the existence of an undesigned table is
// not told. The answer has at least one column.
TVelTableColumns RequireTable(TVelCallContext& c, const QString& table) {
  const QString t = table.trimmed();
  if (t.isEmpty()) throw EVelError(QStringLiteral("没有指定操作的表名。"));
  if (!IsDesignedTable(c, t)) throw EVelError(QStringLiteral("表 %1 不在数据定义中，不允许访问。").arg(t));
  TVelTableColumns cols = Columns(c, t);
  if (cols.Columns.isEmpty()) throw EVelError(QStringLiteral("表 %1 不存在。").arg(t));
  return cols;
}

// Writes entries such as orders.rid AS "orders_rid", joined by commas, in the table's column
// order. Withheld columns are left out of the list, so the answer may have fewer fields than the
// table.
QString PrefixedSelectList(const TVelTableColumns& t) {
  // The list depends on the names alone, and calls answer rows of the same
  // table one after another: the thread keeps the last list with the
  // names it was written for.
  thread_local TVelTableColumns lastColumns;
  thread_local QString lastList;
  const auto sameNames = [&t] {
    // A null list marks that this thread has kept nothing yet.
    if (lastList.isNull() || t.Table != lastColumns.Table || t.Columns.size() != lastColumns.Columns.size()) return false;
    // Copies of a Qt list share their data until one is changed, so equal addresses prove equal
    // names without comparing them.
    if (t.Columns.constData() == lastColumns.Columns.constData()) return true;
    for (qsizetype i = 0; i < t.Columns.size(); ++i)
      if (t.Columns[i].Name != lastColumns.Columns[i].Name) return false;
    return true;
  };
  if (sameNames()) return lastList;
  // Written into one string.
  QString list;
  list.reserve(t.Columns.size() * (3 * t.Table.size() + 16) + 32);
  const auto quoted = [&list](QStringView text) {
    for (const QChar ch : text) {
      // Inside a quoted name a double quote has to be written twice.
      if (ch == QLatin1Char('"')) list += QLatin1Char('"');
      list += ch;
    }
  };
  for (const TVelTableColumn& col : t.Columns) {
    if (VelIsWithheldColumn(t.Table, col.Name)) continue;
    if (!list.isEmpty()) list += QLatin1String(", ");
    list += t.Table;
    list += QLatin1Char('.');
    list += col.Name;
    list += QLatin1String(" AS \"");
    quoted(t.Table);
    list += QLatin1Char('_');
    quoted(col.Name);
    list += QLatin1Char('"');
  }
  lastColumns = t;
  // A list that came out empty is kept as empty text and not as null, since null stands for
  // nothing kept.
  lastList = list.isNull() ? QStringLiteral("") : list;
  return list;
}

// The table and column names go into the text as they are, so t should come from RequireTable or
// Columns. An unknown rid gives an empty recordset.
TVelRecordsetPtr PrefixedRecord(TVelCallContext& c, const TVelTableColumns& t, qint64 rid) {
  return c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE rid = ?").arg(PrefixedSelectList(t), t.Table), {rid});
}

// Reserves count ids in a row and returns the first. With a highest id of 10, no counter yet and a
// count of 3, the counter becomes 13 and 11 is returned, for 11 to 13. If a row with id 20 is then
// written without the counter, the next single id is 21.
qint64 NextId(TVelCallContext& c, const QString& table, const QString& column, int count) {
  // The counter starts at the highest id present; each call moves it on
  // by count under the row's lock (SQLite: the call's write lock), and
  // never below an id written without it. A column other than rid keeps a
  // counter of its own ("<table>.<column>").
  const QString key = column.compare(QLatin1String("rid"), Qt::CaseInsensitive) == 0 ? table.toLower()
                                                                                   : table.toLower() + QLatin1Char('.') + column.toLower();
  // One statement: the counter's first row, or its step, under the lock
  // the insert or the update takes ("WHERE 1 = 1" keeps SQLite from
  // reading ON CONFLICT as a join clause).
  const QString greatest = c.IsPostgreSQL() ? QStringLiteral("GREATEST") : QStringLiteral("MAX");
  // A count of zero or less still takes one id, so two calls never get the same start.
  const int step = qMax(count, 1);
  // The step is bound twice, once for the first row of the counter and once for its update.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("INSERT INTO sys_rid (sTableName, iValue) SELECT ?, COALESCE(MAX(%3), 0) + ? FROM %2 "
                                               "WHERE 1 = 1 ON CONFLICT (sTableName) DO UPDATE SET iValue = "
                                               "%1(sys_rid.iValue, (SELECT COALESCE(MAX(%3), 0) FROM %2)) + ? RETURNING iValue")
                                    .arg(greatest, table, column),
                                {key, step, step});
  rs->First();
  // The counter holds the last id of the block, so the first lies step - 1 below it.
  return rs->AsInteger(0) - step + 1;
}

qint64 NextRid(TVelCallContext& c, const QString& table) { return NextId(c, table, QStringLiteral("rid"), 1); }

// Turns a value from the client into one the column's class can store. Missing values become empty
// text, Null for a blob and 0 for the other classes, so number columns get no Null from here. Text
// that is no number is refused for a number column, with the column's name in the message.
QVariant ColumnValue(const TVelTableColumn& column, const QVariant& value) {
  if (VarIsEmptyOrNull(value)) {
    if (column.Class == TVelColumnClass::ccText) return QString();
    if (column.Class == TVelColumnClass::ccBlob) return VarNull();
    return 0;
  }
  switch (column.Class) {
    case TVelColumnClass::ccText:
      // Bytes for a text column are read as UTF-8, and text for a blob column is written as UTF-8,
      // so the two directions agree.
      return value.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(value.toByteArray())) : QVariant(value.toString());
    case TVelColumnClass::ccBlob:
      return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
    case TVelColumnClass::ccBool:
    case TVelColumnClass::ccInteger:
    case TVelColumnClass::ccFloat: {
      // A number arrives as a number: taken as it is, not through its text
      // (the same value the text reads as).
      switch (value.typeId()) {
        case QMetaType::Bool: return value.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt: {
          const qint64 n = value.toLongLong();
          return column.Class == TVelColumnClass::ccFloat ? QVariant(double(n)) : QVariant(n);
        }
        case QMetaType::Double: {
          const double d = value.toDouble();
          if (!std::isfinite(d)) break;
          if (column.Class == TVelColumnClass::ccFloat) return d;
          // Takes whole numbers only: 5.0 is stored as 5, while 5.5 goes on to the text below and
          // is refused for an integer column. The range is tested first because a conversion of a
          // larger double to an integer may be undefined; below it a double holds every whole
          // number exactly.
          if (std::abs(d) < 9.0e15 && d == double(qint64(d))) return qint64(d);
          break;
        }
        default: break;
      }
      const QString text = value.toString().trimmed();
      if (text.isEmpty()) return 0;
      // Design texts write yes and no as words, which a flag kept in a number column takes as 1
      // and 0.
      if (text == QStringLiteral("是") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return 1;
      if (text == QStringLiteral("否") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return 0;
      bool ok = false;
      if (column.Class == TVelColumnClass::ccFloat) {
        const double d = text.toDouble(&ok);
        if (ok) return d;
      } else {
        // Read as an integer first, so long ids keep all their digits. Only then is it tried as a
        // double, which lets "5.0" pass as 5.
        const qint64 n = text.toLongLong(&ok);
        if (ok) return n;
        const double d = text.toDouble(&ok);
        if (ok && d == double(qint64(d))) return qint64(d);
      }
      throw EVelError(QStringLiteral("字段 %1 的值“%2”不是有效的数值。").arg(column.Name, text));
    }
  }
  return value;
}

bool IsServerColumn(const QString& column) { return IsFoldedServerColumn(column.toCaseFolded()); }

// Expects a name that is already case-folded; "RID" as it stands is not found here. IsServerColumn
// does the folding for other callers.
bool IsFoldedServerColumn(const QString& folded) {
  static const QStringList server{QStringLiteral("rid"),          QStringLiteral("orderno"),      QStringLiteral("hSysTime"),
                                  QStringLiteral("hOwner"),       QStringLiteral("hChecked"),     QStringLiteral("hCreater"),
                                  QStringLiteral("hCDate"),       QStringLiteral("hModifier"),    QStringLiteral("hMDate"),
                                  QStringLiteral("hSheet"),       QStringLiteral("hAttach"),      QStringLiteral("hPersonLevel"),
                                  QStringLiteral("hPersonDepth"), QStringLiteral("hOrgLevel"),    QStringLiteral("hOrgDepth"),
                                  QStringLiteral("hSeqStamp"),    QStringLiteral("hStatus"),      QStringLiteral("HCtrlID")};
  // Folded once, on first use, by the same rule as the names asked for.
  static const QSet<QString> names = [] {
    QSet<QString> set;
    for (const QString& name : server) set.insert(name.toCaseFolded());
    return set;
  }();
  return names.contains(folded);
}

}  // namespace VelDataTables

namespace VelDataTables {

// Finds the data object without regard to capitals and returns the name as the design spells it. A
// blank or unknown name raises, so the caller always gets a real design.
TVelDataDesign RequireDesign(TVelCallContext& c, const QString& dataName) {
  const QString name = dataName.trimmed();
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sDataName, sKind, sTableName, sSheet, sSqlString FROM sys_data "
                                               "WHERE lower(sDataName) = lower(?)"),
                                {name});
  if (name.isEmpty() || rs->IsEmpty()) throw EVelError(QStringLiteral("未发现数据 %1 的定义。").arg(name));
  rs->First();
  TVelDataDesign d;
  d.Name = rs->AsString(0);
  d.Kind = rs->AsString(1);
  d.TableName = rs->AsString(2).trimmed();
  d.Sheet = rs->AsString(3);
  // A Null becomes empty text, which readers of the design take as "no SQL of its own".
  d.SqlString = rs->IsNull(4) ? QString() : rs->AsString(4);
  return d;
}

QString CallFunction(const TVelCallContext& c) { return c.GlobalText(QStringLiteral("功能信息.功能名称")).trimmed(); }

// An administrator passes even without a function; for others a missing function is an error. An
// empty action asks only whether the function may be used.
void RequireRights(TVelCallContext& c, const QString& action) {
  if (c.User.Level >= ulAdmin) return;
  const QString function = CallFunction(c);
  if (function.isEmpty()) throw EVelError(QStringLiteral("没有指定功能，不能进行数据操作。"));
  RequireRightsOn(c, function, action);
}

// The right to copy is enough to add a record, since either of the two lets the call through.
void RequireAddRights(TVelCallContext& c) {
  try {
    RequireRights(c, QStringLiteral("增加"));
  } catch (const EVelError& refusal) {
    try {
      RequireRights(c, QStringLiteral("复制"));
    } catch (const EVelError&) {
      // Raises the first refusal, so the user is told of the missing right to add. A bare throw
      // would pass on the inner refusal, the one about copying.
      throw refusal;
    }
  }
}

void RequireRightsOn(TVelCallContext& c, const QString& function, const QString& action) {
  if (c.User.Level >= ulAdmin) return;
  // The function and the action from one read of the user's rights.
  const VelRights::TVelFunctionRights rights = VelRights::RequireFunction(c, function);
  // RequireFunction has already tested the use of the function, so nothing is left to ask without
  // an action.
  if (action.trimmed().isEmpty()) return;
  // A function whose actions are not controlled allows all of them.
  if (rights.Controlled && !rights.Allows(action))
    throw EVelError(QStringLiteral("您没有“%1”的“%2”权限，请与管理员联系授权。").arg(function, action));
}

// The function names must come in small letters, and the data names are returned so; every
// comparison below relies on it.
QSet<QString> ReadableDataNames(TVelCallContext& c, const QSet<QString>& functions) {
  QSet<QString> names;
  if (functions.isEmpty()) return names;
  // The parts are the function's own data, data linked to it, the data of functions linked to it,
  // and the data of its data mining rows. Links are followed one step: the links of a linked
  // function add nothing.
  TVelRecordsetPtr rs = c.Query(
      QStringLiteral("SELECT sFunction, sDataName FROM sys_function "
                     "UNION SELECT sFunction, sName FROM sys_function_link WHERE sKind = ? "
                     "UNION SELECT l.sFunction, f.sDataName FROM sys_function_link l "
                     "JOIN sys_function f ON lower(f.sFunction) = lower(l.sName) WHERE l.sKind = ? "
                     "UNION SELECT sFunction, sDataName FROM sys_datamining"),
      {QString::fromUtf8(VelFunctionLinks::KindData), QString::fromUtf8(VelFunctionLinks::KindFunction)});
  for (rs->First(); !rs->Eof(); rs->Next())
    if (functions.contains(rs->AsString(0).trimmed().toLower()) && !rs->AsString(1).trimmed().isEmpty())
      names.insert(rs->AsString(1).trimmed().toLower());
  // A link column set by the interference rows names its data as a
  // parameter line "…DataName=name", as a script's link does.
  TVelRecordsetPtr links = c.Query(QStringLiteral("SELECT sFunction, sParameter FROM sys_data_interfere WHERE sKind = ? AND sEnabled = ?"),
                                   {QStringLiteral("超链接"), QStringLiteral("是")});
  for (links->First(); !links->Eof(); links->Next()) {
    if (!functions.contains(links->AsString(0).trimmed().toLower())) continue;
    for (const QString& line : links->AsString(1).split(QLatin1Char('\n'))) {
      const int eq = line.indexOf(QLatin1Char('='));
      // Passes over lines without "=" or without a name before it. A line "sDataName=Orders" adds
      // "orders".
      if (eq <= 0 || !line.left(eq).trimmed().endsWith(QLatin1String("DataName"), Qt::CaseInsensitive)) continue;
      const QString value = line.mid(eq + 1).trimmed();
      if (!value.isEmpty()) names.insert(value.toLower());
    }
  }
  return names;
}

// Expects trimmed data names in small letters. One data object may give several tables, as its
// elements can take fields from others than its own.
QSet<QString> TablesOfData(TVelCallContext& c, const QSet<QString>& dataNames) {
  QSet<QString> tables;
  if (dataNames.isEmpty()) return tables;
  // Every data design's tables (lower-cased), read once while the design stands.
  const auto designs = DesignFact<QMultiHash<QString, QString>>(c, QStringLiteral("tables-of-data"), [&] {
    QMultiHash<QString, QString> all;
    TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sDataName, sTableName FROM sys_data "
                                                 "UNION SELECT sDataName, sTableName FROM sys_element"));
    for (rs->First(); !rs->Eof(); rs->Next())
      if (!rs->AsString(1).trimmed().isEmpty()) all.insert(rs->AsString(0).trimmed().toLower(), rs->AsString(1).trimmed().toLower());
    return all;
  });
  // Entries of the same key lie next to each other in a multi hash, so the walk ends at the first
  // other key.
  for (const QString& data : dataNames)
    for (auto it = designs->constFind(data); it != designs->constEnd() && it.key() == data; ++it) tables.insert(it.value());
  return tables;
}

// The column's name is written into the statement as it stands, so it must be a fixed name of
// sys_element and not a text from the client. Blank values are left out and the rest come back in
// small letters.
QSet<QString> ElementValuesOfData(TVelCallContext& c, const QSet<QString>& dataNames, const QString& column) {
  QSet<QString> values;
  if (dataNames.isEmpty()) return values;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT DISTINCT sDataName, %1 FROM sys_element WHERE %1 IS NOT NULL").arg(column));
  for (rs->First(); !rs->Eof(); rs->Next())
    if (dataNames.contains(rs->AsString(0).trimmed().toLower()) && !rs->AsString(1).trimmed().isEmpty())
      values.insert(rs->AsString(1).trimmed().toLower());
  return values;
}

namespace {

// True when the call is not bound to a function: an administrator's call
// that names none.
bool Unbound(const TVelCallContext& c) { return CallFunction(c).isEmpty() && c.User.Level >= ulAdmin; }

// Used after Unbound has said no, so the error meets callers below administrator level who named
// no function.
QString BoundFunction(const TVelCallContext& c) {
  const QString function = CallFunction(c);
  if (function.isEmpty()) throw EVelError(QStringLiteral("没有指定功能，不能进行数据操作。"));
  return function;
}

// Two steps: the data the function may read, then the tables behind that data.
QSet<QString> ReadableTables(TVelCallContext& c) {
  return TablesOfData(c, ReadableDataNames(c, {BoundFunction(c).toLower()}));
}

}  // namespace

// Stricter than the readable checks below: the table must belong to the function's own data object
// or one of its elements, and links do not count. A blank table name is passed over without an
// error.
void RequireFunctionTable(TVelCallContext& c, const QString& table) {
  const QString t = table.trimmed();
  if (t.isEmpty() || Unbound(c)) return;
  const QString function = BoundFunction(c);
  QSet<QString>& known = VelDataTablesImpl::Memo(c).OfFunction;
  const QString key = function.toLower() + QLatin1Char('\n') + t.toLower();
  if (known.contains(key)) return;
  const bool ofFunction = *DesignFact<bool>(c, QStringLiteral("of-function\n") + key, [&] {
    return !c.Query(QStringLiteral("SELECT 1 FROM sys_function f JOIN sys_data d ON lower(d.sDataName) = lower(f.sDataName) "
                                   "WHERE lower(f.sFunction) = lower(?) AND (lower(d.sTableName) = lower(?) OR EXISTS "
                                   "(SELECT 1 FROM sys_element e WHERE lower(e.sDataName) = lower(d.sDataName) AND lower(e.sTableName) = lower(?)))"),
                    {function, t, t})
                ->IsEmpty();
  });
  if (!ofFunction) throw EVelError(QStringLiteral("功能“%1”的数据中没有表 %2，不允许访问。").arg(function, t));
  // Approvals alone reach this line; a refusal has already left by the exception.
  known.insert(key);
}

// Decides by the name of the data object; the table serves the message only, which falls back to
// the data name when it is blank.
void RequireReadableData(TVelCallContext& c, const QString& dataName, const QString& table) {
  if (Unbound(c)) return;
  const QString function = BoundFunction(c);
  if (!ReadableDataNames(c, {function.toLower()}).contains(dataName.trimmed().toLower()))
    throw EVelError(QStringLiteral("功能“%1”的数据中没有表 %2，不允许访问。")
                        .arg(function, table.trimmed().isEmpty() ? dataName.trimmed() : table.trimmed()));
}

bool IsReadableTable(TVelCallContext& c, const QString& table) {
  return Unbound(c) || ReadableTables(c).contains(table.trimmed().toLower());
}

void RequireReadableTable(TVelCallContext& c, const QString& table) {
  if (Unbound(c)) return;
  if (!ReadableTables(c).contains(table.trimmed().toLower()))
    throw EVelError(QStringLiteral("功能“%1”的数据中没有表 %2，不允许访问。").arg(CallFunction(c), table.trimmed()));
}

// The set of readable tables is read once, when the check is made, so testing many names of one
// statement does not repeat that work. A table must be both readable and designed. The check must
// not outlive the call, as the design part still refers to it.
TVelTableCheck ReadableTableCheck(TVelCallContext& c) {
  if (Unbound(c)) return DesignedTableCheck(c);
  const QSet<QString> readable = ReadableTables(c);
  const TVelTableCheck designed = DesignedTableCheck(c);
  return [readable, designed](const QString& table) { return readable.contains(table.trimmed().toLower()) && designed(table); };
}

// The table named in the session goes before the one of the data object; the result is empty when
// neither is given.
QString CallTable(const TVelCallContext& c) {
  const QString t = c.SessionText(QStringLiteral("会话信息.操作表名")).trimmed();
  return t.isEmpty() ? c.GlobalText(QStringLiteral("数据信息.表名")).trimmed() : t;
}

// Looks for "rid" and then for the prefixed name, so a record answered with "orders_rid" = 12
// gives 12. A value that is no whole number is passed over, and 0 means that no id was found.
qint64 RecordId(const TVelParameters& p, const QString& table) {
  for (const QString& name : {QStringLiteral("rid"), table + QStringLiteral("_rid")}) {
    if (!p.Exists(name)) continue;
    bool ok = false;
    const qint64 v = p.GetValue(name).toString().trimmed().toLongLong(&ok);
    if (ok) return v;
  }
  return 0;
}

}  // namespace VelDataTables

namespace VelDataTables {

// An empty answer means that no owner rule applies to this caller. Private tables keep the rule
// for administrators too; on the other per-user tables they see all rows.
QString OwnerColumn(const TVelCallContext& c, const QString& table) {
  const TVelOwnRowsTable* own = VelFindOwnRowsTable(table);
  if (!own || (!own->Private && c.User.Level >= ulAdmin)) return QString();
  return QString::fromLatin1(own->OwnerColumn);
}

// One granted deployment with a level other than 0, of a function in the named system, is enough.
// Administrators pass without a query.
bool SeesPay(TVelCallContext& c) {
  if (c.User.Level >= ulAdmin) return true;
  return !c.Query(QStringLiteral("SELECT 1 FROM sys_grant g JOIN sys_deploy d ON lower(d.sName) = lower(g.sFunction) "
                                 "JOIN sys_function f ON lower(f.sFunction) = lower(d.sFunction) "
                                 "WHERE lower(g.sUserName) = lower(?) AND d.iLevel <> 0 AND f.sSystem = ?"),
                  {c.User.UserName, QString::fromUtf8("人事管理")})
              ->IsEmpty();
}

// Joins two rules: columns withheld from everyone, and pay columns withheld from users who may not
// see pay.
QStringList WithheldColumns(TVelCallContext& c, const QString& table) {
  QStringList out;
  if (!VelHasWithheldColumns(table)) return out;
  bool pay = false, paySeen = false;
  for (const TVelTableColumn& col : Columns(c, table).Columns) {
    bool withheld = VelIsWithheldColumn(table, col.Name);
    if (!withheld && VelIsPayColumn(table, col.Name)) {
      // The rights are read at the first pay column and kept for the rest, so a table without such
      // a column costs no query.
      if (!paySeen) pay = SeesPay(c), paySeen = true;
      withheld = !pay;
    }
    // Spelled as Columns gives it; RawSqlStandIn compares these names exactly.
    if (withheld) out << col.Name;
  }
  return out;
}

// Gives a subquery to put in a raw statement where the table stood, or empty text when the table
// needs no limits. With an owner column sUser, the mark "?" and no alias, "notes" becomes (SELECT
// * FROM notes WHERE sUser = ?) notes. With an alias in the statement the trailing name is left
// out, as a table can carry only one. The caller has to supply the value for the mark.
QString RawSqlStandIn(TVelCallContext& c, const QString& table, bool aliased, const QString& mark) {
  const QString owner = OwnerColumn(c, table);
  const QStringList withheld = WithheldColumns(c, table);
  if (owner.isEmpty() && withheld.isEmpty()) return QString();
  const TVelTableColumns cols = Columns(c, table);
  QString select = QStringLiteral("*");
  if (!withheld.isEmpty()) {
    // "CASE WHEN 1 = 0 THEN x END" is always Null and keeps x's type, so
    // expressions over the column still run on PostgreSQL.
    QStringList list;
    for (const TVelTableColumn& col : cols.Columns)
      list << (withheld.contains(col.Name) ? QStringLiteral("CASE WHEN 1 = 0 THEN %1 END AS %1").arg(col.Name) : col.Name);
    select = list.join(QStringLiteral(", "));
  }
  return QStringLiteral("(SELECT %1 FROM %2%3)%4")
      .arg(select, cols.Table.isEmpty() ? table : cols.Table, owner.isEmpty() ? QString() : QStringLiteral(" WHERE %1 = %2").arg(owner, mark),
           aliased ? QString() : QStringLiteral(" ") + table);
}

// The condition has one "?" and one value, or is empty altogether. It names the table, so it fits
// statements that use the table without an alias.
TVelBoundCondition OwnRowsCondition(TVelCallContext& c, const TVelTableColumns& cols) {
  TVelBoundCondition out;
  const QString owner = OwnerColumn(c, cols.Table);
  if (owner.isEmpty()) return out;
  out.Where = QStringLiteral("(%1.%2 = ?)").arg(cols.Table, owner);
  out.Params << c.User.UserName;
  return out;
}

// Where no owner rule applies the answer is true without a look at the table, so it does not prove
// that the record exists.
bool IsOwnRow(TVelCallContext& c, const QString& table, qint64 rid) {
  const QString owner = OwnerColumn(c, table);
  if (owner.isEmpty()) return true;
  return !c.Query(QStringLiteral("SELECT 1 FROM %1 WHERE rid = ? AND %2 = ?").arg(table, owner), {rid, c.User.UserName})->IsEmpty();
}

// Lets a user see records without a level, of their own level, of the levels below it, and those
// shared with them. An empty condition means no limit: for administrators, for users without a
// level, and for tables without the level column.
TVelBoundCondition LevelCondition(TVelCallContext& c, const TVelTableColumns& cols) {
  // The owner rule of the per-user tables comes first and holds for every
  // level where the table is private.
  TVelBoundCondition out = OwnRowsCondition(c, cols);
  if (!out.IsEmpty()) return out;
  const QString level = c.User.PersonLevel;
  static const QStringList open{QStringLiteral("sys_datadic"), QStringLiteral("sys_datadic_desc"), QStringLiteral("sys_param"),
                                QStringLiteral("sys_sequenceno")};
  if (c.User.Level >= ulAdmin || level.isEmpty() || open.contains(cols.Table, Qt::CaseInsensitive)) return out;
  const TVelTableColumn* column = cols.Find(QStringLiteral("hPersonLevel"));
  if (!column) return out;
  const QString t = cols.Table + QLatin1Char('.');
  const QString c0 = t + column->Name;
  // The prefix test escapes the LIKE wildcards of the level with "!".
  QString below = level + QLatin1Char('\\');
  // The "!" must be doubled before the others are escaped, or the marks added for "%" and "_"
  // would be doubled as well. A level "A_1" ends up as "A!_1\" and matches no "AB1\".
  below.replace(QLatin1Char('!'), QStringLiteral("!!")).replace(QLatin1Char('%'), QStringLiteral("!%")).replace(QLatin1Char('_'), QStringLiteral("!_"));
  // The backslash behind the level keeps the test to whole steps: for "A\1" it takes "A\1\2" but
  // not "A\10".
  QStringList any{QStringLiteral("%1 = ''").arg(c0), QStringLiteral("%1 = ?").arg(c0), QStringLiteral("%1 LIKE ? ESCAPE '!'").arg(c0)};
  out.Params << level << below + QLatin1Char('%');
  if (const TVelTableColumn* rid = cols.Find(QStringLiteral("rid"))) {
    // A share naming its rights lists the record only with 查看.
    any << QStringLiteral("%1%2 IN (SELECT vel_share.iRid FROM sys_record_grant vel_share WHERE vel_share.sTableName = ? "
                          "AND lower(vel_share.sUserName) = lower(?) AND (COALESCE(vel_share.sGrant, '') = '' OR vel_share.sGrant LIKE ?))")
               .arg(t, rid->Name);
    // These three values follow the two for the level, as their "?" follow in the text; a new
    // alternative must add its values in the same place as its text.
    out.Params << cols.Table.toLower() << c.User.UserName << QStringLiteral("%查看%");
  }
  // The outer parentheses hold the alternatives together when the caller joins this to other
  // conditions with AND.
  out.Where = QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  return out;
}

// Tells whether a share covers one operation on one record. Several shares may exist for the same
// user, and the first that fits is enough.
bool IsSharedWithUser(TVelCallContext& c, const QString& table, qint64 rid, const QString& operation) {
  TVelRecordsetPtr shares = c.Query(QStringLiteral("SELECT sGrant FROM sys_record_grant WHERE lower(sTableName) = lower(?) AND iRid = ? "
                                                   "AND lower(sUserName) = lower(?)"),
                                    {table, rid, c.User.UserName});
  static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
  for (shares->First(); !shares->Eof(); shares->Next()) {
    // An empty grant is the whole record; else only the operations it names.
    const QString grant = shares->AsString(0).trimmed();
    if (grant.isEmpty()) return true;
    // Compares whole lines, so an operation whose name is only part of a granted one does not
    // pass.
    for (const QString& line : grant.split(breaks, Qt::SkipEmptyParts))
      if (line.trimmed() == operation.trimmed()) return true;
  }
  return false;
}

}  // namespace VelDataTables
