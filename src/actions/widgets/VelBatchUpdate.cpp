/*
 * Updates the records of a grid one server call at a time. TVelBatchUpdate copies chosen fields of
 * the starting record into each row, and TVelUpdateByQuery replaces a row's values with those a
 * query finds for it. Both walk the grid with VelForEachGridRow, whose callback says whether to go
 * on, and refill the action's shared RecordParam and SessionParam for each row before sending
 * them. The stored record that comes back in rstrs is then shown in the grid.
 */
#include "actions/widgets/VelBatchUpdate.h"

#include "actions/widgets/sys_field_sel_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
QString BText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelActionResult TVelBatchUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid) return result;
  Tcio_sys_data proxy(Location());
  FTableName = ActionTable();
  const QString prefix = FTableName + QLatin1Char('_');
  const QVector<TVelUpdateCandidate> candidates = VelUpdateCandidates(grid->Columns(), FTableName, VelBatchUpdateSkips());
  // Goes into the dialog with the captions of the candidates and is read back afterwards as the
  // user's choice, which VelCandidateNames turns into field names.
  QString chosen = VelCandidateCaptions(candidates);
  if (SelectUpdateFields(GlobalParamstr(), BText("请选择需要更新的字段"), false, chosen) != mrOk) return result;
  const QStringList fields = VelCandidateNames(candidates, chosen);
  // A single row would only receive its own values, so there is nothing to do.
  if (grid->_RowCount() <= 1 || fields.isEmpty()) return result;
  // The values come from the record the action started on.
  const TVelParameters source(GetCurrentRecordParamStr(QString()));
  TVelQuietGridRun quiet(grid, false);
  TVelProgressInfo progress;
  progress.Show(BText("正在更新..."), grid->_RowCount(), TVelProgressStyle::psNormal, false, true);
  VelForEachGridRow(*grid, [&](int position, int count) {
    progress.SetText(BText("正在更新(%1/%2)").arg(position).arg(count));
    // A row that may not change is not sent, but still counts as a progress step.
    if (RowMayChange(FTableName, BText("修改"))) {
      const QVariant row = TakeRowAsRecord(FTableName);
      TakeRowAsSession(FTableName, BText("修改"), row);
      // Grid names carry the table prefix and session names do not: for table T, T_sName is read
      // and sName written. This follows TakeRowAsSession so that the source's values are the ones
      // sent.
      for (const QString& field : fields) SessionParam.SetValue(field, source.GetValue(prefix + field));
      if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) ShowStoredRow(rstrs);
    }
    progress.StepIt();
    // The walk goes on even when the server refused this row.
    return true;
  });
  progress.Hide();
  return result;
}

bool TVelUpdateByQuery::GetEnabled() const { return DBGrid() && DBGrid()->GridDataSet() && !DBGrid()->GridDataSet()->IsEmpty(); }

TVelActionResult TVelUpdateByQuery::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() == 0) return result;
  const QString caption = ActionInfo().Caption();
  ExecuteWithProgress(caption, grid->_RowCount(), [&](TVelProgressIndicator* indicator, QObject*) {
    // Read before the walk, because RefreshRow clears SessionParam and the table name would be
    // lost after the first row.
    const QString table = SessionParam.GetValue(BText("会话信息.操作表名")).toString().trimmed();
    const QString query = ActionInfo().Parameters().GetValue(BText("QueryAction")).trimmed();
    QString update = ActionInfo().Parameters().GetValue(BText("UpdateAction")).trimmed();
    if (query.isEmpty()) throw EVelError(BText("未指定更新前的查询逻辑。"));
    if (update.isEmpty()) update = BText("修改");
    Tcio_sys_data proxy(Location());
    TVelQuietGridRun quiet(grid, false);
    VelForEachGridRow(*grid, [&](int position, int count) {
      indicator->SetText(BText("正在进行%1 (%2 / %3)").arg(caption).arg(position).arg(count));
      if (indicator->Abort()) return false;
      if (!RefreshRow(proxy, table, query, update)) return false;
      indicator->StepIt();
      return true;
    });
  });
  return result;
}

// Queries with the row's own values as session parameters, compares the answer with them and sends
// an update only on a difference. If the row has price 10 and the query returns 12, the comparison
// stops there, every found field is copied into the session and the update follows.
bool TVelUpdateByQuery::RefreshRow(Tcio_sys_data& Proxy, const QString& Table, const QString& QueryAction,
                                   const QString& UpdateAction) {
  const QVariant row = TakeRowAsRecord(Table);
  SessionParam.Clear();
  SessionParam.AddParamstr(row);
  SessionParam.SetValue(BText("会话信息.操作名称"), QueryAction);
  // An answer of 0 ends the whole run, whereas finding no record merely leaves this row as it is.
  if (Proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return false;
  const TVelRecordsetPtr found = VarToRecordset(rstrs);
  if (!found || found->IsEmpty()) return true;
  if (found->RecordCount() > 1) {
    VelDialogs::ShowInfo(BText("找到多条记录，无法确定使用哪条记录进行刷新。"));
    return false;
  }
  found->First();
  bool same = true;
  // SessionParam still holds the row's values here; only the fields the query returned are
  // compared.
  for (int f = 0; f < found->FieldCount() && same; ++f)
    same = VelSameText(found->Value(f), SessionParam.GetValue(found->FieldDef(f).Name));
  if (same) return true;
  for (int f = 0; f < found->FieldCount(); ++f) SessionParam.SetValue(found->FieldDef(f).Name, found->Value(f));
  // Set after the copying loop, so that a "rid" among the found fields cannot replace the key of
  // the grid's own row.
  SessionParam.SetValue(BText("rid"), DBGrid()->GridFieldValue(Table + BText("_rid")));
  SessionParam.SetValue(BText("会话信息.操作表名"), Table);
  SessionParam.SetValue(BText("会话信息.操作名称"), UpdateAction);
  if (Proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return false;
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  VelRequireGridColumns(*grid, rstrs);
  ShowStoredRow(rstrs);
  return true;
}
