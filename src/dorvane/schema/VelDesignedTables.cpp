/*
 * Turns data designs into database tables and rows. DesignedSchema reads sys_data and sys_element
 * into a TVelTableSchema, EnsureTable has that schema written as statements and runs them, and
 * InsertRow takes the same kind of schema to name, order and fill the columns of a row. InsertRow
 * does not create the table, so EnsureTable has to come first. Nothing is cached between calls:
 * each DesignedSchema reads the designs afresh.
 */
#include "dorvane/schema/VelDesignedTables.h"

#include "core/VelCreateTableSqlGenerator.h"
#include "base/VelError.h"
#include "core/VelTableSchema.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelConnection.h"

#include <QRegularExpression>

namespace VelDesignedTablesImpl {

// Table and column names are joined into the SQL text, where a ? cannot stand for them, so they
// may hold only letters of whichever script (Chinese included), digits and underscores, with no
// digit in front.
bool PlainName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  return plain.match(name).hasMatch();
}

// The value a column takes when a row does not name it.
QVariant EmptyValue(TVelDataType type) {
  switch (DataTypeToKind(type)) {
    case dtkFloat:
    case dtkInteger:
    case dtkCurrency:
    case dtkBoolean: return 0;
    // An empty text here would pass through InsertRow's base64 step and be stored as empty bytes
    // instead of Null.
    case dtkBlob: return VarNull();
    default: return QString();
  }
}

// The dialect given to the generator is not named after the engine: PostgreSQL gets dbkSqlServer,
// every other engine dbkAccess.
TVelDatabaseKind KindOf(const TVelConnection& connection) {
  return connection.Engine() == TVelDbEngine::dePostgreSQL ? dbkSqlServer : dbkAccess;
}

}  // namespace VelDesignedTablesImpl

namespace VelDesignedTables {

std::unique_ptr<TVelTableSchema> DesignedSchema(TVelConnection& connection, const QString& table) {
  using namespace VelDesignedTablesImpl;
  const QString name = table.trimmed();
  if (!PlainName(name) || VelFindSuiteTable(name) || VelSqlGuard::IsProtectedName(name)) return nullptr;
  // Either source is enough: a table with a sys_data row but no elements still gets a schema, with
  // the system fields alone.
  const bool designed = !connection
                             .QueryNative(QStringLiteral("SELECT 1 FROM sys_data WHERE lower(sTableName) = lower(?) "
                                                         "UNION SELECT 1 FROM sys_element WHERE lower(sTableName) = lower(?)"),
                                          {name, name})
                             ->IsEmpty();
  if (!designed) return nullptr;
  auto schema = std::make_unique<TVelTableSchema>(name);
  // Comes before the elements, so that an element repeating a system field finds it already there
  // and does not redefine it.
  schema->AddSystemFields();
  TVelRecordsetPtr rs = connection.QueryNative(
      QStringLiteral("SELECT sFieldName, sDataType, iMaxLength, sAttribute, sIsAK, sIsIndex FROM sys_element "
                     "WHERE lower(sTableName) = lower(?) ORDER BY orderno, rid"),
      {name});
  QStringList key;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString field = rs->AsString(0).trimmed();
    if (field.isEmpty() || rs->AsString(3).trimmed() == QStringLiteral("统计")) continue;
    if (!PlainName(field)) throw EVelError(QStringLiteral("表 %1 的字段名 %2 不合法。").arg(name, field));
    // The first definition of a field stands. A repeated element adds no column, but its key and
    // index marks below still count.
    if (!schema->FindField(field)) {
      const TVelDataType type = DataTypeFromName(rs->AsString(1).trimmed());
      int size = rs->AsString(2).toInt();
      // A blank or non-numeric iMaxLength reads as 0, which for a text column becomes 255; other
      // types keep the size as read.
      if (DataTypeToKind(type) == dtkString && size <= 0) size = 255;
      schema->AddField(field, type, size, GetDataTypeScale(type));
    }
    if (rs->AsString(4).trimmed() == QStringLiteral("是") && !key.contains(field, Qt::CaseInsensitive)) key << field;
    if (rs->AsString(5).trimmed() == QStringLiteral("是"))
      schema->AddIndex(QStringLiteral("ix_%1_%2").arg(name, field))->Fields() = QStringList{field};
  }
  if (!key.isEmpty()) {
    // One index over all key columns in element order: with sCode and sLine marked, two rows may
    // share an sCode but not the pair.
    TVelIndexInfo* ak = schema->AddIndex(QStringLiteral("ux_%1").arg(name));
    ak->SetUnique(true);
    ak->Fields() = key;
  }
  return schema;
}

void EnsureTable(TVelConnection& connection, const QString& table) {
  // The design is looked up before the existence test, so a table without one raises even when it
  // is already in the database.
  const std::unique_ptr<TVelTableSchema> schema = DesignedSchema(connection, table);
  if (!schema) throw EVelError(QStringLiteral("表 %1 没有数据定义，不能创建。").arg(table));
  // An existing table is left as it stands; later changes to its design are not carried over here.
  if (connection.TableExists(schema->TableName())) return;
  TVelCreateTableSqlGenerator gen(VelDesignedTablesImpl::KindOf(connection), schema.get());
  gen.Gen();
  for (int i = 0; i < gen.Count(); ++i) connection.Execute(gen.Item(i));
}

void InsertRow(TVelConnection& connection, const TVelTableSchema& schema, QVariantMap values) {
  using namespace VelDesignedTablesImpl;
  QStringList cols, marks;
  QVariantList params;
  QVariantMap given;
  for (auto it = values.begin(); it != values.end(); ++it) {
    const TVelFieldInfo* f = schema.FindField(it.key());
    if (!f) throw EVelError(QStringLiteral("表 %1 没有字段 %2。").arg(schema.TableName(), it.key()));
    // Keyed in small letters, as the lookups below expect. Of two keys differing only in capitals,
    // the one later in map order wins.
    given.insert(f->FieldName().toLower(), it.value());
  }
  // With rids 1, 2 and 7 stored the next is 8, gaps staying open; an empty table starts at 1. This
  // must precede the orderno step, which copies the rid.
  if (!given.contains(QStringLiteral("rid")))
    given.insert(QStringLiteral("rid"),
                 connection.QueryValue(QStringLiteral("SELECT COALESCE(MAX(rid), 0) + 1 FROM %1").arg(schema.TableName())).toLongLong());
  if (!given.contains(QStringLiteral("orderno"))) given.insert(QStringLiteral("orderno"), given.value(QStringLiteral("rid")));
  // Walks the schema, not the given values, so names, marks and parameters stay in step and each
  // column is written explicitly.
  for (int i = 0; i < schema.FieldCount(); ++i) {
    const TVelFieldInfo* f = schema.Field(i);
    cols << f->FieldName();
    marks << QStringLiteral("?");
    const auto v = given.constFind(f->FieldName().toLower());
    QVariant value = v == given.constEnd() ? EmptyValue(f->DataType()) : v.value();
    // Seed files carry byte columns (stored documents, pictures) as base64.
    if (DataTypeToKind(f->DataType()) == dtkBlob && value.typeId() == QMetaType::QString)
      value = QByteArray::fromBase64(value.toString().toLatin1());
    params << value;
  }
  connection.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(schema.TableName(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     params);
}

}  // namespace VelDesignedTables
