#pragma once
// A grid for actions under test: no rows of its own (or the rows of a
// recordset given to it, the first one current), and every recordset an
// action appends kept in Appended.
#include "definitions/VelDataRepository.h"
#include "platform/ado/VelRecordset.h"

#include <QVariantList>

class TVelTestActionGrid : public IVelActionGrid {
public:
  explicit TVelTestActionGrid(QString Name = QStringLiteral("grid")) : FName(std::move(Name)) {}
  QString GridName() const override { return FName; }
  TVelRecordsetPtr GridDataSet() const override { return Data; }
  int GridCurrentRow() const override { return Data && !Data->IsEmpty() ? 0 : -1; }
  QStringList GridColumnFields() const override { return Data ? Data->FieldNames() : QStringList(); }
  void GridAppendRecord(const QVariant& Recordset) override { Appended << Recordset; }
  void GridUpdateRecord(const QVariant&) override {}
  void GridDeleteCurrentRow() override {}
  QObject* GridObject() override { return nullptr; }
  QVariantList Appended;
  TVelRecordsetPtr Data;

private:
  QString FName;
};
