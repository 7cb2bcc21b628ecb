#include "dorvane/schema/VelSuiteBackup.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelZlib.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelConnection.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>

namespace VelSuiteBackupImpl {

const QByteArray kMagic("VELBAK");
constexpr quint16 kFormat = 1;
constexpr int kHashSize = 32;

// Tables that a backup leaves out: the live state of the running servers
// (sessions, failed log-ons in a row, change stamps), which a restore keeps.
bool Skipped(const TVelTableDef& t) {
  return t.Name == QLatin1String("sys_logon") || t.Name == QLatin1String("sys_logon_failure") ||
         t.Name == QLatin1String("sys_stamp");
}

QString Corrupt() { return QStringLiteral("备份文件已损坏或不是本系统的备份文件，数据没有还原。"); }

// A name written into statements as it stands: letters, digits, "_".
bool PlainName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  return plain.match(name).hasMatch();
}

// A business table: one the designs name that is not the suite's own.
bool BusinessTableName(const QString& name) {
  return PlainName(name) && !VelFindSuiteTable(name) && !VelSqlGuard::IsProtectedName(name);
}

bool TableExists(TVelConnection& connection, const QString& table) {
  const bool pg = VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL;
  return !connection
              .QueryNative(pg ? QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                               "AND table_type = 'BASE TABLE' AND table_name = lower(?)")
                              : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                           {table})
              ->IsEmpty();
}

// The business tables of the suite: named by a data design or element,
// and present in the database as a table (a view holds no rows of its own).
QStringList BusinessTables(TVelConnection& connection) {
  TVelRecordsetPtr rs = connection.QueryNative(
      QStringLiteral("SELECT sTableName FROM sys_data UNION SELECT sTableName FROM sys_element"));
  QStringList out;
  QSet<QString> seen;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString name = rs->AsString(0).trimmed();
    if (!BusinessTableName(name) || seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    if (TableExists(connection, name)) out << name;
  }
  out.sort(Qt::CaseInsensitive);
  return out;
}

// The columns a table has (names as the database gives them).
QStringList TableColumns(TVelConnection& connection, const QString& table) {
  TVelRecordsetPtr rs = connection.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
  return rs->FieldNames();
}

// A column of a business table the restore has to create.
QString ColumnType(TVelFieldType type, bool pg) {
  switch (type) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger: return QStringLiteral("INTEGER");
    case TVelFieldType::ftLargeint: return QStringLiteral("BIGINT");
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("FLOAT");
    case TVelFieldType::ftBCD: return QStringLiteral("NUMERIC");
    case TVelFieldType::ftBoolean: return pg ? QStringLiteral("BOOLEAN") : QStringLiteral("INTEGER");
    case TVelFieldType::ftDate: return QStringLiteral("DATE");
    case TVelFieldType::ftTime: return QStringLiteral("TIME");
    case TVelFieldType::ftDateTime: return QStringLiteral("TIMESTAMP");
    case TVelFieldType::ftBlob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    default: return QStringLiteral("TEXT");
  }
}

// Replaces a table's rows with a recordset's (column names as the target
// spells them).
void ReplaceRows(TVelConnection& connection, const QString& table, const QStringList& columns, const TVelRecordsetPtr& rs,
                 const std::function<QVariant(int field, const QVariant& value)>& adjust) {
  connection.ExecuteNative(QStringLiteral("DELETE FROM %1").arg(table));
  if (columns.isEmpty()) return;
  QStringList marks;
  for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    QVariantList values;
    for (int f = 0; f < rs->FieldCount(); ++f) values << adjust(f, rs->Value(f));
    connection.ExecuteNative(sql, values);
  }
}

}  // namespace VelSuiteBackupImpl

namespace VelSuiteBackup {

QByteArray Backup(TVelConnection& connection) {
  using namespace VelSuiteBackupImpl;
  QByteArray content;
  {
    QDataStream out(&content, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    QVector<const TVelTableDef*> tables;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!Skipped(t)) tables << &t;
    out << qint32(VelSuiteSchemaVersion) << qint32(tables.size());
    for (const TVelTableDef* t : tables) {
      TVelRecordsetPtr rs = connection.QueryNative(QStringLiteral("SELECT %1 FROM %2").arg(VelSelectList(*t), t->Name));
      out << t->Name << rs->SaveToBytes();
    }
    // Then the business tables, every row as the database holds it (a
    // backup of an older program ends before this part).
    const QStringList business = BusinessTables(connection);
    out << qint32(business.size());
    for (const QString& table : business)
      out << table << connection.QueryNative(QStringLiteral("SELECT * FROM %1").arg(table))->SaveToBytes();
  }
  QByteArray file = kMagic;
  QDataStream head(&file, QIODevice::Append);
  head << kFormat;
  file += VelDeflate(content);
  file += QCryptographicHash::hash(content, QCryptographicHash::Sha256);
  return file;
}

void Restore(TVelConnection& connection, const QByteArray& backup) {
  using namespace VelSuiteBackupImpl;
  // ---- read and check everything first ---------------------------------
  if (backup.size() < kMagic.size() + 2 + kHashSize || !backup.startsWith(kMagic)) throw EVelError(Corrupt());
  quint16 format = 0;
  {
    QDataStream head(backup.mid(kMagic.size(), 2));
    head >> format;
  }
  if (format != kFormat) throw EVelError(QStringLiteral("不支持的备份文件格式（%1）。").arg(format));
  QByteArray content;
  try {
    content = VelInflate(backup.mid(kMagic.size() + 2, backup.size() - kMagic.size() - 2 - kHashSize));
  } catch (const EVelStreamError&) {
    throw EVelError(Corrupt());
  }
  if (QCryptographicHash::hash(content, QCryptographicHash::Sha256) != backup.right(kHashSize)) throw EVelError(Corrupt());

  QDataStream in(content);
  in.setVersion(QDataStream::Qt_6_4);
  qint32 version = 0, count = 0;
  in >> version >> count;
  if (in.status() != QDataStream::Ok || count < 0 || count > 10000) throw EVelError(Corrupt());
  if (version > VelSuiteSchemaVersion)
    throw EVelError(QStringLiteral("备份文件的帐套版本 %1 高于本程序支持的版本 %2，不能还原。").arg(version).arg(VelSuiteSchemaVersion));
  std::map<QString, std::pair<const TVelTableDef*, TVelRecordsetPtr>> tables;
  for (qint32 i = 0; i < count; ++i) {
    QString name;
    QByteArray bytes;
    in >> name >> bytes;
    if (in.status() != QDataStream::Ok) throw EVelError(Corrupt());
    const TVelTableDef* t = VelFindSuiteTable(name);
    if (!t || Skipped(*t)) throw EVelError(QStringLiteral("备份文件中的表 %1 不属于帐套，数据没有还原。").arg(name));
    TVelRecordsetPtr rs;
    try {
      rs = TVelRecordset::LoadFromBytes(bytes);
    } catch (const EVelError&) {
      throw EVelError(Corrupt());
    }
    for (const TVelFieldDef& f : rs->FieldDefs())
      if (!t->FindColumn(f.Name))
        throw EVelError(QStringLiteral("备份文件中的字段 %1.%2 不属于帐套，数据没有还原。").arg(t->Name, f.Name));
    tables[t->Name.toLower()] = {t, rs};
  }
  struct TBusiness {
    QString Table;
    TVelRecordsetPtr Rows;
    QStringList Columns;  // the target's spelling; empty: the table is created
  };
  std::vector<TBusiness> business;
  if (!in.atEnd()) {
    qint32 businessCount = 0;
    in >> businessCount;
    if (in.status() != QDataStream::Ok || businessCount < 0 || businessCount > 100000) throw EVelError(Corrupt());
    QSet<QString> seen;
    for (qint32 i = 0; i < businessCount; ++i) {
      TBusiness b;
      QByteArray bytes;
      in >> b.Table >> bytes;
      if (in.status() != QDataStream::Ok) throw EVelError(Corrupt());
      if (!BusinessTableName(b.Table) || seen.contains(b.Table.toLower()))
        throw EVelError(QStringLiteral("备份文件中的表 %1 不能还原，数据没有还原。").arg(b.Table));
      seen.insert(b.Table.toLower());
      try {
        b.Rows = TVelRecordset::LoadFromBytes(bytes);
      } catch (const EVelError&) {
        throw EVelError(Corrupt());
      }
      const QStringList present = TableExists(connection, b.Table) ? TableColumns(connection, b.Table) : QStringList();
      for (const TVelFieldDef& f : b.Rows->FieldDefs()) {
        if (!PlainName(f.Name)) throw EVelError(Corrupt());
        if (present.isEmpty()) continue;
        const auto at = std::find_if(present.begin(), present.end(),
                                     [&](const QString& c) { return c.compare(f.Name, Qt::CaseInsensitive) == 0; });
        if (at == present.end())
          throw EVelError(QStringLiteral("帐套的表 %1 没有备份文件中的字段 %2，数据没有还原。").arg(b.Table, f.Name));
        b.Columns << *at;
      }
      business.push_back(std::move(b));
    }
    if (!in.atEnd()) throw EVelError(Corrupt());
  }

  // ---- then replace every table's rows ---------------------------------
  // No other caller reads or writes the tables while they are replaced
  // (SQLite's write lock is held already).
  if (VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL) {
    QStringList names;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!Skipped(t)) names << t.Name;
    for (const TBusiness& b : business)
      if (!b.Columns.isEmpty()) names << b.Table;
    connection.ExecuteNative(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))));
  }
  const bool pg = VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL;
  for (TBusiness& b : business) {
    if (b.Columns.isEmpty()) {
      // Missing here (a fresh suite): made from the backup's columns.
      QStringList defs;
      for (const TVelFieldDef& f : b.Rows->FieldDefs()) {
        defs << f.Name + QLatin1Char(' ') + ColumnType(f.DataType, pg);
        b.Columns << f.Name;
      }
      if (defs.isEmpty()) continue;
      connection.ExecuteNative(QStringLiteral("CREATE TABLE %1 (%2)").arg(b.Table, defs.join(QStringLiteral(", "))));
    }
    ReplaceRows(connection, b.Table, b.Columns, b.Rows, [](int, const QVariant& v) { return v; });
  }
  for (const TVelTableDef& t : VelSuiteTables()) {
    if (Skipped(t)) continue;
    auto it = tables.find(t.Name.toLower());
    if (it == tables.end()) {
      connection.ExecuteNative(QStringLiteral("DELETE FROM %1").arg(t.Name));
      continue;
    }
    const TVelRecordsetPtr& rs = it->second.second;
    QStringList cols;
    for (const TVelFieldDef& f : rs->FieldDefs()) cols << t.FindColumn(f.Name)->Name;
    ReplaceRows(connection, t.Name, cols, rs, [&](int f, const QVariant& value) {
      // Columns that may not hold Null get their default back.
      if (!VarIsNull(value)) return value;
      const TVelColumnKind k = t.FindColumn(rs->FieldDef(f).Name)->Kind;
      if (k == TVelColumnKind::ckInteger || k == TVelColumnKind::ckBigInt || k == TVelColumnKind::ckFloat) return QVariant(0);
      if (k == TVelColumnKind::ckString || k == TVelColumnKind::ckDate || k == TVelColumnKind::ckDateTime) return QVariant(QString());
      return value;
    });
  }
  VelSuiteBuilder::ResetIdentities(connection);
}

}  // namespace VelSuiteBackup
