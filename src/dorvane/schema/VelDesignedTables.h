#pragma once
// Business tables made from their data designs: the columns are the
// elements whose sTableName names the table (an element of the attribute
// "统计" is worked out by the data's SQL and has no column), after the
// system columns every business table carries; the alternate-key elements
// (sIsAK) form a unique index, indexed elements (sIsIndex) an index each.
// The statements come from TVelCreateTableSqlGenerator in the dialect of
// the suite's engine, so a table is the same whether a seed, a restore or
// a designer's tool makes it.
#include <QString>
#include <QVariantMap>
#include <memory>

class TVelConnection;
class TVelTableSchema;

namespace VelDesignedTables {

// The table as the designs describe it; nullptr when no data design and no
// element names it (or the name is not a plain one, or the suite's own).
std::unique_ptr<TVelTableSchema> DesignedSchema(TVelConnection& connection, const QString& table);

// Creates the table from its design unless it exists already. Raises
// EVelError "表 T 没有数据定义，不能创建。" for a table no design names.
void EnsureTable(TVelConnection& connection, const QString& table);

// Inserts one row of a designed table: values by column name (capitals
// ignored; an unknown column raises), the other columns their empty value
// (texts '', numbers 0), rid the next free id when not given and orderno
// the rid when not given; a text given for a byte column is base64.
void InsertRow(TVelConnection& connection, const TVelTableSchema& schema, QVariantMap values);

}  // namespace VelDesignedTables
