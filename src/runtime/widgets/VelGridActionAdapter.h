#pragma once
// The face a record grid shows the actions of its window (IVelActionGrid):
// its dataset and current row, its columns and the record operations.
#include "definitions/VelDataRepository.h"

#include <functional>

class QEvent;
class QObject;
class TVelDBGridEh;

// What a list window does with its grid's events, for its eventFilter:
// a key released on the grid (not repeated) goes to KeyUp, a double click
// on its rows to DblClick (and is taken). True when the event was taken.
bool VelGridKeyOrDblClick(TVelDBGridEh* Grid, QObject* Watched, QEvent* E, const std::function<void(int)>& KeyUp,
                          const std::function<void()>& DblClick);

class TVelGridActionAdapter : public IVelActionGrid {
public:
  explicit TVelGridActionAdapter(TVelDBGridEh* Grid) : FGrid(Grid) {}
  TVelDBGridEh* Grid() const { return FGrid; }

  QString GridName() const override;
  TVelRecordsetPtr GridDataSet() const override;
  int GridCurrentRow() const override;
  QStringList GridColumnFields() const override;
  void GridAppendRecord(const QVariant& Recordset) override;
  void GridUpdateRecord(const QVariant& Recordset) override;
  void GridDeleteCurrentRow() override;
  QObject* GridObject() override;

private:
  TVelDBGridEh* FGrid;
};
