#pragma once
// The face a record grid shows the actions of its window (IVelActionGrid):
// its dataset and current row, its columns and the record operations.
#include "definitions/VelDataRepository.h"

class TVelDBGridEh;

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
