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

QVariant GetRecordsetRowParamStr(const TVelRecordset& DataSet, int ViewRow, const QString& Prefix) {
  if (ViewRow < 0 || ViewRow >= DataSet.RecordCount()) return QVariant();
  const QString head = Prefix + QLatin1Char('_');
  TVelParameters params;
  for (int f = 0; f < DataSet.FieldCount(); ++f) {
    const TVelFieldDef& def = DataSet.FieldDef(f);
    QString name = def.Name;
    if (!Prefix.isEmpty() && name.startsWith(head, Qt::CaseInsensitive)) name = name.mid(head.size());
    if (def.DataType == TVelFieldType::ftBlob)
      params.SetValue(name, DataSet.IsNullAt(ViewRow, f) ? QVariant() : QVariant(DataSet.BytesAt(ViewRow, f)));
    else
      params.SetValue(name, DataSet.ValueAt(ViewRow, f));
  }
  return params.Str();
}

QVariant GetGridRowParamStr(const IVelActionGrid* Grid, const QString& Prefix) {
  if (!Grid || Grid->GridRowIsEmpty()) return QVariant();
  return GetRecordsetRowParamStr(*Grid->GridDataSet(), Grid->GridCurrentRow(), Prefix);
}
