#pragma once
// How an action reaches the records of its window.
//
// IVelActionGrid is the small face a window's grid shows its actions: the
// dataset with its current row, the columns and the record operations.
// IVelDataRepository is what a window that keeps its records outside a
// plain grid implements instead. Both are free of widgets, so the action
// root stays below the runtime.
#include "platform/ado/VelRecordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;

class IVelActionGrid {
public:
  virtual ~IVelActionGrid() = default;
  // The name of the grid control (link-column actions are kept under it).
  virtual QString GridName() const = 0;
  // The grid's dataset (may be null) and its current row (a view row of
  // the dataset; -1 without one).
  virtual TVelRecordsetPtr GridDataSet() const = 0;
  virtual int GridCurrentRow() const = 0;
  // The field names of the grid's columns, in column order.
  virtual QStringList GridColumnFields() const = 0;
  // Record operations on the grid's rows (appended from the first row of
  // a recordset, current row replaced, current row deleted).
  virtual void GridAppendRecord(const QVariant& Recordset) = 0;
  virtual void GridUpdateRecord(const QVariant& Recordset) = 0;
  virtual void GridDeleteCurrentRow() = 0;
  // The grid itself, for actions of the widget layers that need more.
  virtual QObject* GridObject() = 0;

  // True when there is no current row.
  bool GridRowIsEmpty() const;
  // The value of a field in the current row; Empty when the field or the
  // row is missing.
  QVariant GridFieldValue(const QString& FieldName) const;
};

class IVelDataRepository {
public:
  virtual ~IVelDataRepository() = default;
  virtual bool AddToRepository(const QVariant& rec) = 0;
  virtual bool UpdateToRepository(const QVariant& rec) = 0;
  virtual bool RemoveFromRepository(int Id) = 0;
  virtual bool HasRepositoryItemSelected() = 0;
  virtual bool GetSelectedRepositoryIds(QList<int>& Ids) = 0;
  virtual bool GetRepositoryParameters(QVariant& ParamStr) = 0;
  virtual bool GetRepositoryParametersById(int Id, QVariant& ParamStr) = 0;
  virtual void ClearRepository() = 0;
};

// The current row of a grid as a parameter string: every field of the
// dataset under its name, less a leading Prefix and "_" (capitals ignored;
// nothing stripped with an empty prefix); blobs as their bytes. Empty
// without a current row.
QVariant GetGridRowParamStr(const IVelActionGrid* Grid, const QString& Prefix);
// The same for a dataset and one of its view rows.
QVariant GetRecordsetRowParamStr(const TVelRecordset& DataSet, int ViewRow, const QString& Prefix);
// The names and values that string is set from, field by field in field
// order (a Null blob as Empty).
void GetRecordsetRowEntries(const TVelRecordset& DataSet, int ViewRow, const QString& Prefix, QStringList& Names,
                            QVariantList& Values);
