/*
 * Holds records in one in-memory recordset and answers the repository interface from it, finding a
 * record by a scan for the id in its "<table>_rid" field. Load builds the recordset from the first
 * rows it is given, and added or changed records come in through it too. Until then FRecords is
 * null, which the lookups treat as holding nothing. The selection is a separate list of ids, so it
 * can name a record that is not held.
 */
#include "VelTestRepository.h"

#include "core/VelParameters.h"

TVelTestRepository::TVelTestRepository(QString Table) : FTable(std::move(Table)) {}

void TVelTestRepository::Load(const TVelRecordsetPtr& Rows) {
  if (!Rows) return;
  if (!FRecords) {
    FRecords = Rows->CloneStructure();
    // Later rows may lack some of these fields and are appended with invalid values there, so none
    // may stay required.
    for (int f = 0; f < FRecords->FieldCount(); ++f) FRecords->SetFieldRequired(f, false);
  }
  for (int r = 0; r < Rows->RecordCount(); ++r) {
    QVariantList values;
    for (const TVelFieldDef& field : FRecords->FieldDefs()) {
      // Matched by name, not position: a field missing from Rows becomes an invalid value, and one
      // unknown to FRecords is dropped.
      const int source = Rows->FieldIndex(field.Name);
      values << (source < 0 ? QVariant() : Rows->ValueAt(r, source));
    }
    FRecords->AppendRecord(values);
  }
}

QList<int> TVelTestRepository::Ids() const {
  QList<int> ids;
  for (int r = 0; FRecords && r < FRecords->RecordCount(); ++r) ids << IdAt(*FRecords, r);
  return ids;
}

QVariant TVelTestRepository::Value(int Id, const QString& Field) const {
  const int row = RowOf(Id);
  const int field = FRecords ? FRecords->FieldIndex(FTable + QLatin1Char('_') + Field) : -1;
  return row < 0 || field < 0 ? QVariant() : FRecords->ValueAt(row, field);
}

int TVelTestRepository::IdAt(const TVelRecordset& Rows, int Row) const {
  const int field = Rows.FieldIndex(FTable + QStringLiteral("_rid"));
  // Without the id field every row reads as id 0.
  return field < 0 ? 0 : int(Rows.IntegerAt(Row, field));
}

int TVelTestRepository::RowOf(int Id) const {
  for (int r = 0; FRecords && r < FRecords->RecordCount(); ++r)
    if (IdAt(*FRecords, r) == Id) return r;
  return -1;
}

// Row must come from a successful RowOf, which also means that FRecords exists.
QVariant TVelTestRepository::RecordParamStr(int Row) const {
  TVelParameters params;
  const QString prefix = FTable + QLatin1Char('_');
  for (int f = 0; f < FRecords->FieldCount(); ++f) {
    const QString& name = FRecords->FieldDefs()[f].Name;
    const QVariant value = FRecords->ValueAt(Row, f);
    params.SetValue(name, value);
    // For table sys_period, "sys_period_rid" is filed a second time as "rid".
    if (name.startsWith(prefix, Qt::CaseInsensitive)) params.SetValue(name.mid(prefix.size()), value);
  }
  return params.Str();
}

bool TVelTestRepository::AddToRepository(const QVariant& rec) {
  ++AddCalls;
  Load(VarToRecordset(rec));
  return true;
}

bool TVelTestRepository::UpdateToRepository(const QVariant& rec) {
  ++UpdateCalls;
  const TVelRecordsetPtr rows = VarToRecordset(rec);
  if (!rows) return false;
  // The old row is deleted and the new one appended by Load, so a changed record moves to the end,
  // and one not held before is simply added.
  for (int r = 0; r < rows->RecordCount(); ++r) {
    const int row = RowOf(IdAt(*rows, r));
    if (row >= 0) FRecords->DeleteRows({row});
  }
  Load(rows);
  return true;
}

bool TVelTestRepository::RemoveFromRepository(int Id) {
  ++RemoveCalls;
  const int row = RowOf(Id);
  if (row >= 0) FRecords->DeleteRows({row});
  // The id leaves the selection even when no such record was held.
  FSelected.removeAll(Id);
  return row >= 0;
}

bool TVelTestRepository::HasRepositoryItemSelected() { return !FSelected.isEmpty(); }

bool TVelTestRepository::GetSelectedRepositoryIds(QList<int>& Ids) {
  Ids << FSelected;
  return !FSelected.isEmpty();
}

bool TVelTestRepository::GetRepositoryParameters(QVariant& ParamStr) {
  const int row = FSelected.isEmpty() ? -1 : RowOf(FSelected.first());
  if (row < 0) return false;
  ParamStr = RecordParamStr(row);
  return true;
}

bool TVelTestRepository::GetRepositoryParametersById(int Id, QVariant& ParamStr) {
  const int row = RowOf(Id);
  ParamStr = row < 0 ? QVariant() : RecordParamStr(row);
  return row >= 0;
}

void TVelTestRepository::ClearRepository() {
  if (FRecords) FRecords->EmptyDataSet();
  FSelected.clear();
}
