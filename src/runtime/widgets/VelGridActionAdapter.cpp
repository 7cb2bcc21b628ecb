/*
 * Passes the calls that a window's actions make through IVelActionGrid on to the wrapped record
 * grid, and turns a list window's grid events into callbacks. The adapter methods use FGrid
 * without a null test, so a grid has to be given.
 */
#include "runtime/widgets/VelGridActionAdapter.h"

#include "editors/widgets/VelDBGrids.h"

#include <QEvent>
#include <QKeyEvent>

QString TVelGridActionAdapter::GridName() const { return FGrid->objectName(); }

TVelRecordsetPtr TVelGridActionAdapter::GridDataSet() const { return FGrid->DataSet(); }

// One less than the grid's own row number: grid row 1 is returned as 0, while -1 stands for an
// empty row.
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

bool VelGridKeyOrDblClick(TVelDBGridEh* Grid, QObject* Watched, QEvent* E, const std::function<void(int)>& KeyUp,
                          const std::function<void()>& DblClick) {
  // Keys are matched on the view and double clicks on its viewport, so the caller's event filter
  // must be installed on both. A key release returns false and still reaches the grid.
  if (Watched == Grid->View() && E->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(E);
    if (!key->isAutoRepeat()) KeyUp(key->key());
  } else if (Watched == Grid->View()->viewport() && E->type() == QEvent::MouseButtonDblClick) {
    DblClick();
    return true;
  }
  return false;
}
