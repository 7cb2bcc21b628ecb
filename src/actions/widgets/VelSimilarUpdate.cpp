#include "actions/widgets/VelSimilarUpdate.h"

#include "actions/widgets/sys_similar_update_config_frm.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
QString SText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

bool TVelSimilarUpdate::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 1;
}

bool TVelSimilarUpdate::DoUpdate(QVariant& Stored) {
  Tcio_sys_data proxy(Location());
  return proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, Stored) == 1;
}

bool TVelVoucherSimilarUpdate::DoUpdate(QVariant& Stored) {
  // The grid row is a voucher's head: the voucher service finds it by
  // "vid" and takes a "rid" for the line to change, which a head's own rid
  // is not (it could name a line of the same voucher and overwrite it with
  // the head's values). Only the head fields are written.
  TVelParameters head;
  for (int i = 0; i < SessionParam.Count(); ++i)
    if (SessionParam.GetName(i).compare(QLatin1String("rid"), Qt::CaseInsensitive) != 0)
      head.SetValue(SessionParam.GetName(i), SessionParam.GetValueAt(i));
  SessionParam.SetStr(head.Str());
  Tcio_sys_voucher proxy(Location());
  return proxy.Update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, Stored) == 1;
}

TVelActionResult TVelSimilarUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() <= 1) return result;
  // The values come from the record the action started on.
  const TVelParameters source(GetCurrentRecordParamStr(QString()));
  TVelQuietGridRun quiet(grid, true);
  FTableName = ActionTable();
  const QString prefix = FTableName + QLatin1Char('_');
  const QVector<TVelUpdateCandidate> candidates = VelUpdateCandidates(grid->Columns(), FTableName, VelSimilarUpdateSkips());
  QString compareText, updateText;
  if (SimilarUpdateConfig(GlobalParamstr(), VelCandidateCaptions(candidates), compareText, updateText) != mrOk) return result;
  const QStringList compare = VelCandidateNames(candidates, compareText);
  const QStringList copy = VelCandidateNames(candidates, updateText);
  auto differs = [&](const QString& field) {
    return !VelSameText(DBGrid()->GridFieldValue(prefix + field), source.GetValue(prefix + field));
  };
  TVelProgressInfo progress;
  progress.Show(SText("正在更新..."), grid->_RowCount(), TVelProgressStyle::psNormal, true, true);
  VelForEachGridRow(*grid, [&](int position, int count) {
    progress.SetText(SText("正在更新(%1/%2)").arg(position).arg(count));
    if (progress.Abort()) return false;
    // Only a row that would change is asked whether it may (a row of
    // another customer under way is no business of this run).
    if (std::none_of(compare.begin(), compare.end(), differs) && std::any_of(copy.begin(), copy.end(), differs) &&
        RowMayChange(FTableName, SText("修改"))) {
      const QVariant row = TakeRowAsRecord(FTableName);
      TakeRowAsSession(FTableName, SText("修改"), row);
      for (const QString& field : copy) SessionParam.SetValue(field, source.GetValue(prefix + field));
      if (DoUpdate(rstrs)) ShowStoredRow(rstrs);
    }
    progress.StepIt();
    return true;
  });
  progress.Hide();
  return result;
}
