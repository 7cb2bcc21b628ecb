/*
 * Holds the columns and relations of a data design in the order they were added, handing out raw
 * pointers while the schema stays the owner. Adding a column from separate attributes first checks
 * its full name for duplicates, then passes the built object to the overload that takes a
 * unique_ptr. That last overload is where the table list grows, so it must stay the single way
 * into the column vector. Name lookup is a linear scan that ignores capitals.
 */
#include "core/VelDataSchema.h"

#include "base/VelError.h"
#include "core/VelTableSchema.h"

// The pointer survives later additions, because the vector moves its unique_ptrs and not the
// columns they own.
TVelDataColumnInfo* TVelDataSchema::Column(int Index) const {
  if (Index < 0 || Index >= ColumnCount()) throw EVelListError(QStringLiteral("列表序号 %1 越界。").arg(Index));
  return FColumns[size_t(Index)].get();
}

TVelRelationInfo* TVelDataSchema::Relation(int Index) const {
  if (Index < 0 || Index >= RelationCount()) throw EVelListError(QStringLiteral("列表序号 %1 越界。").arg(Index));
  return FRelations[size_t(Index)].get();
}

TVelDataColumnInfo* TVelDataSchema::FindColumn(const QString& FullName) const {
  for (const auto& c : FColumns)
    if (c->FullName().compare(FullName, Qt::CaseInsensitive) == 0) return c.get();
  return nullptr;
}

TVelDataColumnInfo* TVelDataSchema::AddColumn(const QString& TableName, const QString& FieldName,
                                              const QString& FullName, TVelDataType DataType, int Size, int Precision) {
  // Checking before anything is built leaves the schema unchanged when the name is taken.
  if (Exists(FullName)) throw EVelError(QStringLiteral("列 ") + FullName + QStringLiteral(" 已经存在于列表中。"));
  auto c = std::make_unique<TVelDataColumnInfo>();
  c->SetTableName(TableName);
  c->SetFieldName(FieldName);
  c->SetFullName(FullName);
  c->SetDataType(DataType);
  c->SetSize(Size);
  c->SetPrecision(Precision);
  return AddColumn(std::move(c));
}

TVelDataColumnInfo* TVelDataSchema::AddColumn(const QString& TableName, const QString& FieldName,
                                              const QString& FullName, const QString& DataTypeName, int Size,
                                              int Precision) {
  return AddColumn(TableName, FieldName, FullName, DataTypeFromName(DataTypeName), Size, Precision);
}

TVelDataColumnInfo* TVelDataSchema::AddColumn(std::unique_ptr<TVelDataColumnInfo> ColInfo) {
  const QString table = ColInfo->TableName();
  // The first spelling wins: adding "Orders" and then "ORDERS" leaves only "Orders" in the list.
  if (!table.isEmpty() && !FTables.contains(table, Qt::CaseInsensitive)) FTables << table;
  FColumns.push_back(std::move(ColInfo));
  return FColumns.back().get();
}

void TVelDataSchema::AddRelation(std::unique_ptr<TVelRelationInfo> Relation) { FRelations.push_back(std::move(Relation)); }

void TVelDataSchema::AddSystemFields(const QString& TableName) {
  const TVelSystemFields& sys = SystemFields();
  for (int i = 0; i < sys.Count(); ++i) {
    const TVelFieldInfo* f = sys.Item(i);
    if (Exists(f->FieldName())) continue;
    const QString fullName = f->FieldName() == QLatin1String("bReserve") ? QStringLiteral("selectcol")
                                                                          : TableName + QLatin1Char('_') + f->FieldName();
    AddColumn(TableName, f->FieldName(), fullName, f->DataType(), f->Size(), f->Precision());
  }
}

void TVelDataSchema::DeleteColumn(int Index) {
  // Raises before erase can be given an iterator outside the vector. The erase destroys the
  // column, so pointers to it dangle, and later columns move down one index.
  Column(Index);  // range check
  FColumns.erase(FColumns.begin() + Index);
}
