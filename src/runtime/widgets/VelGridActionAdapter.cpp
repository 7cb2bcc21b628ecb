#include "runtime/widgets/VelGridActionAdapter.h"

#include "editors/widgets/VelDBGrids.h"

QString TVelGridActionAdapter::GridName() const { return FGrid->objectName(); }

TVelRecordsetPtr TVelGridActionAdapter::GridDataSet() const { return FGrid->DataSet(); }

int TVelGridActionAdapter::GridCurrentRow() const { return FGrid->_RowIsEmpty() ? -1 : FGrid->_Row() - 1; }

QStringList TVelGridActionAdapter::GridColumnFields() const {
  QStringList fields;
  for (const TVelGridColumn& c : FGrid->Columns())
    if (!c.FieldName.isEmpty()) fields << c.FieldName;
  return fields;
}

void TVelGridActionAdapter::GridAppendRecord(const QVariant& Recordset) { FGrid->_AppendRecord(Recordset); }

void TVelGridActionAdapter::GridUpdateRecord(const QVariant& Recordset) { FGrid->_UpdateRecord(Recordset, -1); }

void TVelGridActionAdapter::GridDeleteCurrentRow() {
  if (!FGrid->_RowIsEmpty()) FGrid->_DeleteRow(FGrid->_Row());
}

QObject* TVelGridActionAdapter::GridObject() { return FGrid; }
