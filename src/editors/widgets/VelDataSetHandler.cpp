/*
 * Works on a recordset under a temporary filter and then puts its old row and filter back. GroupBy
 * and UpdateWhen both run inside WithSavedState, which adds a state to the handler's vector and
 * takes it out again on either way out. The variant overloads unwrap the recordset, deal with
 * absent or empty ones, and pass the rest on to the reference overloads.
 */
#include "editors/widgets/VelDataSetHandler.h"

#include "base/VelError.h"
#include "base/VelVariant.h"

#include <QSet>

namespace {

// Runs work with the dataset's state saved, restoring it also on an error.
template <typename F>
void WithSavedState(TVelDataSetHandler& handler, TVelRecordset& dataSet, F&& work) {
  const int id = handler.SaveState(dataSet);
  try {
    work();
  } catch (...) {
    handler.RestoreState(dataSet, id);
    throw;
  }
  handler.RestoreState(dataSet, id);
}

}  // namespace

int TVelDataSetHandler::SaveState(TVelRecordset& dataSet) {
  FDataSetStates.push_back(std::make_unique<TVelDataSetState>(dataSet.Bookmark(), dataSet.Filter()));
  // The id is the index in the vector: with two states held, the next one gets 2.
  return int(FDataSetStates.size()) - 1;
}

void TVelDataSetHandler::RestoreState(TVelRecordset& dataSet, int stateId) {
  if (stateId < 0 || stateId >= int(FDataSetStates.size()))
    throw EVelListError(QStringLiteral("数据集状态 %1 不存在。").arg(stateId));
  const std::unique_ptr<TVelDataSetState> state = std::move(FDataSetStates[size_t(stateId)]);
  // Erasing moves later states down, so their ids change: with 0, 1 and 2 held, restoring 0 turns
  // 2 into 1.
  FDataSetStates.erase(FDataSetStates.begin() + stateId);
  // The leading :: picks the global enum; the bare name means the nested class here.
  if (dataSet.State() != ::TVelDataSetState::dsBrowse) dataSet.Cancel();
  // The filter goes first, because the saved row may be hidden under the temporary one.
  dataSet.SetFilter(state->Filter());
  if (state->Bookmark()) dataSet.GotoBookmark(state->Bookmark());
}

const QStringList& TVelDataSetHandler::Keep(QStringList list) {
  FObjectCache.push_back(std::move(list));
  return FObjectCache.back();
}

const QStringList& TVelDataSetHandler::GroupBy(TVelRecordset& dataSet, const QString& fieldName, const QString& filter) {
  QStringList values;
  WithSavedState(*this, dataSet, [&] {
    const int field = dataSet.FieldByName(fieldName);
    // An empty filter leaves the one already set in force, whereas UpdateWhen replaces it even
    // with an empty text.
    if (!filter.isEmpty()) dataSet.SetFilter(filter);
    QSet<QString> seen;
    for (int v = 0; v < dataSet.RecordCount(); ++v) {
      const QVariant value = dataSet.ValueAt(v, field);
      // Null counts as the empty text, so cells A, null, B, A give A, an empty entry and B.
      const QString text = VarIsNull(value) ? QString() : VelCellText(dataSet, v, fieldName);
      if (!seen.contains(text)) {
        seen.insert(text);
        values << text;
      }
    }
  });
  return Keep(std::move(values));
}

const QStringList& TVelDataSetHandler::GroupBy(const QVariant& recordset, const QString& fieldName, const QString& filter) {
  const TVelRecordsetPtr rs = VarToRecordset(recordset);
  if (!rs || rs->IsEmpty()) return Keep(QStringList());
  return GroupBy(*rs, fieldName, filter);
}

void TVelDataSetHandler::UpdateWhen(TVelRecordset& dataSet, const QString& fieldName, const QVariant& fieldValue,
                                    const QString& when) {
  WithSavedState(*this, dataSet, [&] {
    const int field = dataSet.FieldByName(fieldName);
    dataSet.SetFilter(when);
    // Written in place: a row the new value takes out of the condition is
    // not skipped over, and nothing is re-filtered per row.
    for (int v = 0; v < dataSet.RecordCount(); ++v) dataSet.SetCellValue(v, field, fieldValue);
  });
}

void TVelDataSetHandler::UpdateWhen(const QVariant& recordset, const QString& fieldName, const QVariant& fieldValue,
                                    const QString& when) {
  const TVelRecordsetPtr rs = VarToRecordset(recordset);
  if (!rs || rs->IsEmpty()) return;
  UpdateWhen(*rs, fieldName, fieldValue, when);
}
