#pragma once
// The link between a recordset and the controls that show or edit it: the
// dataset, its current row, its edit state and the signals controls follow.
// Grids move the current row through it; edit controls bound to a field read
// and write the current row's value through it. Widget-free.
#include "platform/ado/VelRecordset.h"

#include <QObject>

class TVelDataSource : public QObject {
  Q_OBJECT

public:
  explicit TVelDataSource(QObject* parent = nullptr) : QObject(parent) {}

  const TVelRecordsetPtr& DataSet() const { return FDataSet; }
  // Attaches another dataset (or none); its cursor becomes the current row.
  void SetDataSet(TVelRecordsetPtr dataSet);

  // Bulk updates: while disabled (calls nest) no signal goes out; enabling
  // again sends one DataSetChanged.
  void DisableControls() { ++FDisabled; }
  void EnableControls();
  bool ControlsDisabled() const { return FDisabled > 0; }

  // 0-based view row of the cursor; -1 without rows.
  int CurrentRow() const;
  // Moves the cursor (a row outside the view is ignored; an edit in
  // progress is posted first).
  void SetCurrentRow(int row);
  TVelDataSetState State() const { return FDataSet ? FDataSet->State() : TVelDataSetState::dsBrowse; }

  // The current row's value of a field; Empty without rows or field.
  QVariant FieldValue(const QString& fieldName) const;
  // Edits the current row's field and posts it. Nothing without rows or
  // without that field; raises EVelConvertError on a value of another kind.
  void SetFieldValue(const QString& fieldName, const QVariant& value);
  void Edit();
  void Post();
  void Cancel();

  // Tells the controls that rows or values changed behind the source's back.
  void NotifyDataChanged();
  void NotifyFieldChanged(int row, int field);
  // Tells the controls that the cursor moved (the owner moved the dataset).
  void NotifyCurrentRowChanged();

signals:
  void DataSetChanged();
  void CurrentRowChanged(int row);
  void StateChanged(TVelDataSetState state);
  void FieldChanged(int row, int field);

private:
  TVelRecordsetPtr FDataSet;
  int FDisabled = 0;
  bool FPending = false;  // something changed while disabled
};
