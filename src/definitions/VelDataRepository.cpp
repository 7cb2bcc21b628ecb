/*
 * Reads a grid's current row, either one field at a time or flattened into a parameter string.
 * GetGridRowParamStr checks the grid and hands its dataset and row on to GetRecordsetRowParamStr,
 * which checks the row range and has GetRecordsetRowEntries collect the pairs. That last function
 * checks no range and appends without clearing, so direct callers must pass an existing row.
 */
#include "definitions/VelDataRepository.h"

#include "core/VelParameters.h"

bool IVelActionGrid::GridRowIsEmpty() const {
  const TVelRecordsetPtr rs = GridDataSet();
  const int row = GridCurrentRow();
  return !rs || row < 0 || row >= rs->RecordCount();
}

QVariant IVelActionGrid::GridFieldValue(const QString& FieldName) const {
  if (GridRowIsEmpty()) return QVariant();
  const TVelRecordsetPtr rs = GridDataSet();
  const int field = rs->FieldIndex(FieldName);
  return field < 0 ? QVariant() : rs->ValueAt(GridCurrentRow(), field);
}

void GetRecordsetRowEntries(const TVelRecordset& DataSet, int ViewRow, const QString& Prefix, QStringList& Names,
                            QVariantList& Values) {
  const QString head = Prefix + QLatin1Char('_');
  Names.reserve(Names.size() + DataSet.FieldCount());
  Values.reserve(Values.size() + DataSet.FieldCount());
  for (int f = 0; f < DataSet.FieldCount(); ++f) {
    const TVelFieldDef& def = DataSet.FieldDef(f);
    QString name = def.Name;
    // With Prefix "A", "a_Name" becomes "Name" while "AName" stays. The empty test is needed
    // because head would then be "_" and strip a leading underscore.
    if (!Prefix.isEmpty() && name.startsWith(head, Qt::CaseInsensitive)) name = name.mid(head.size());
    Names.append(name);
    if (def.DataType == TVelFieldType::ftBlob)
      Values.append(DataSet.IsNullAt(ViewRow, f) ? QVariant() : QVariant(DataSet.BytesAt(ViewRow, f)));
    else
      Values.append(DataSet.ValueAt(ViewRow, f));
  }
}

QVariant GetRecordsetRowParamStr(const TVelRecordset& DataSet, int ViewRow, const QString& Prefix) {
  if (ViewRow < 0 || ViewRow >= DataSet.RecordCount()) return QVariant();
  QStringList names;
  QVariantList values;
  GetRecordsetRowEntries(DataSet, ViewRow, Prefix, names, values);
  return TVelParameters::EntriesStr(names, values);
}

QVariant GetGridRowParamStr(const IVelActionGrid* Grid, const QString& Prefix) {
  if (!Grid || Grid->GridRowIsEmpty()) return QVariant();
  return GetRecordsetRowParamStr(*Grid->GridDataSet(), Grid->GridCurrentRow(), Prefix);
}
