/*
 * Moves, reads and edits the current row of one recordset and tells controls about it by signals.
 * Data and cursor changes go through the Notify methods, which emit at once or, while the disable
 * count is above zero, only set a flag that EnableControls turns into one full refresh. Rows are
 * 0-based here, RecNo is 1-based.
 */
#include "platform/ado/VelDataSource.h"

#include "base/VelError.h"

void TVelDataSource::SetDataSet(TVelRecordsetPtr dataSet) {
  FDataSet = std::move(dataSet);
  NotifyDataChanged();
}

void TVelDataSource::EnableControls() {
  if (FDisabled == 0) return;
  if (--FDisabled == 0 && FPending) {
    FPending = false;
    emit DataSetChanged();
    emit CurrentRowChanged(CurrentRow());
  }
}

int TVelDataSource::CurrentRow() const {
  // A row being inserted counts as no row. Otherwise RecNo 1 gives row 0.
  if (!FDataSet || FDataSet->IsEmpty() || FDataSet->State() == TVelDataSetState::dsInsert) return -1;
  return FDataSet->RecNo() - 1;
}

void TVelDataSource::SetCurrentRow(int row) {
  // Asking for the current row again does nothing, so an open edit is not posted and a control
  // that answers CurrentRowChanged with the same row starts no loop.
  if (!FDataSet || row < 0 || row >= FDataSet->RecordCount() || row == CurrentRow()) return;
  if (FDataSet->State() != TVelDataSetState::dsBrowse) Post();
  FDataSet->SetRecNo(row + 1);
  NotifyCurrentRowChanged();
}

QVariant TVelDataSource::FieldValue(const QString& fieldName) const {
  if (!FDataSet || (FDataSet->IsEmpty() && FDataSet->State() == TVelDataSetState::dsBrowse)) return QVariant();
  const int field = FDataSet->FieldIndex(fieldName);
  return field < 0 ? QVariant() : FDataSet->Value(field);
}

void TVelDataSource::SetFieldValue(const QString& fieldName, const QVariant& value) {
  // A row being appended to an empty dataset takes values too.
  if (!FDataSet || (FDataSet->IsEmpty() && FDataSet->State() == TVelDataSetState::dsBrowse)) return;
  const int field = FDataSet->FieldIndex(fieldName);
  if (field < 0) return;
  // An edit the caller opened takes the value and stays open; one begun here is also ended here.
  const bool started = FDataSet->State() == TVelDataSetState::dsBrowse;
  if (started) FDataSet->Edit();
  try {
    FDataSet->SetValue(field, value);
  } catch (...) {
    // A refused value must not leave the dataset in an edit nobody asked for.
    if (started) FDataSet->Cancel();
    throw;
  }
  if (started) FDataSet->Post();
  NotifyFieldChanged(CurrentRow(), field);
}

void TVelDataSource::Edit() {
  if (!FDataSet) return;
  FDataSet->Edit();
  if (!FDisabled) emit StateChanged(State());
}

void TVelDataSource::Post() {
  if (!FDataSet || FDataSet->State() == TVelDataSetState::dsBrowse) return;
  FDataSet->Post();
  if (!FDisabled) emit StateChanged(State());
  NotifyDataChanged();
}

void TVelDataSource::Cancel() {
  if (!FDataSet || FDataSet->State() == TVelDataSetState::dsBrowse) return;
  FDataSet->Cancel();
  if (!FDisabled) emit StateChanged(State());
}

void TVelDataSource::NotifyDataChanged() {
  if (FDisabled) {
    FPending = true;
    return;
  }
  emit DataSetChanged();
  emit CurrentRowChanged(CurrentRow());
}

void TVelDataSource::NotifyFieldChanged(int row, int field) {
  // Row and field are not kept: EnableControls announces the whole dataset instead.
  if (FDisabled) {
    FPending = true;
    return;
  }
  emit FieldChanged(row, field);
}

void TVelDataSource::NotifyCurrentRowChanged() {
  if (FDisabled) {
    FPending = true;
    return;
  }
  emit CurrentRowChanged(CurrentRow());
}
