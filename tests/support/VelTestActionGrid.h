#pragma once
// A grid for actions under test: no rows of its own, and every recordset an
// action appends kept in Appended.
#include "definitions/VelDataRepository.h"

#include <QVariantList>

class TVelTestActionGrid : public IVelActionGrid {
public:
  explicit TVelTestActionGrid(QString Name = QStringLiteral("grid")) : FName(std::move(Name)) {}
  QString GridName() const override { return FName; }
  TVelRecordsetPtr GridDataSet() const override { return {}; }
  int GridCurrentRow() const override { return -1; }
  QStringList GridColumnFields() const override { return {}; }
  void GridAppendRecord(const QVariant& Recordset) override { Appended << Recordset; }
  void GridUpdateRecord(const QVariant&) override {}
  void GridDeleteCurrentRow() override {}
  QObject* GridObject() override { return nullptr; }
  QVariantList Appended;

private:
  QString FName;
};
