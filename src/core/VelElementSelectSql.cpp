/*
 * Gathers columns in a schema, default rows first and element rows after them, and has the select
 * generator turn that schema into the statement. The first row with a given full name wins, so the
 * order of the two loops decides which definition is used. For a head, elements are filtered by
 * section before they are added, and some columns are removed again before generating.
 */
#include "core/VelElementSelectSql.h"

#include "core/VelDataSchema.h"
#include "core/VelDataTypes.h"
#include "core/VelSelectSqlGenerator.h"

namespace VelElementSelectSqlImpl {

QString ES(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsOneOf(const QString& Text, std::initializer_list<const char*> Names) {
  for (const char* n : Names)
    if (Text.compare(ES(n), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString Text(const TVelRecordset& Rows, int Row, const char* Column) {
  const int field = Rows.FieldIndex(ES(Column));
  // A column the recordset lacks reads as empty text, which makes a missing iMaxLength a size of
  // 0.
  return field < 0 ? QString() : Rows.TextAt(Row, field);
}

}  // namespace VelElementSelectSqlImpl

QString VelElementSelectSql(const TVelRecordset* Defaults, const TVelRecordset& Elements, const QString& MaintainTable,
                            const QString& Kind, bool Head) {
  using namespace VelElementSelectSqlImpl;
  if (Elements.RecordCount() == 0) return QString();
  TVelDataSchema schema;
  auto add = [&](const QString& Table, const QString& Field, const QString& FullName, const QString& Type, int Size) {
    // The duplicate test comes before the type lookup, so the type name of a skipped row is never
    // checked.
    if (schema.Exists(FullName)) return;
    const TVelDataType type = DataTypeFromName(Type);
    schema.AddColumn(Table, Field, FullName, type, Size, GetDataTypeScale(type));
  };
  if (Defaults && !MaintainTable.isEmpty()) {
    const bool byKind = Defaults->HasField(ES("sKind"));
    for (int r = 0; r < Defaults->RecordCount(); ++r) {
      if (byKind && Text(*Defaults, r, "sKind").compare(Kind, Qt::CaseInsensitive) != 0) continue;
      add(MaintainTable, Text(*Defaults, r, "sFieldName"), Text(*Defaults, r, "sFullName").replace(ES("$MasterTable"), MaintainTable, Qt::CaseInsensitive),
          Text(*Defaults, r, "sDataType"), Text(*Defaults, r, "iMaxLength").toInt());
    }
  }
  for (int r = 0; r < Elements.RecordCount(); ++r) {
    if (Head && !IsOneOf(Text(Elements, r, "sSection"), {"表头", "内部"})) continue;
    add(Text(Elements, r, "sTableName"), Text(Elements, r, "sFieldName"), Text(Elements, r, "sFullName"), Text(Elements, r, "sDataType"),
        Text(Elements, r, "iMaxLength").toInt());
  }
  // This runs after both loops and therefore drops default columns too. Counting down keeps a
  // deletion from shifting the indexes still to be visited.
  if (Head)
    for (int i = schema.ColumnCount() - 1; i >= 0; --i)
      if (IsOneOf(schema.Column(i)->FieldName(), {"rid", "orderno", "iRecno", "nReserve"})) schema.DeleteColumn(i);
  TVelSelectSqlGenerator generator(&schema);
  generator.SetDistinct(Head);
  generator.Gen();
  return generator.SqlString();
}
