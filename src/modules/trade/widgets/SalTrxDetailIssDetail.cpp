/*
 * Opens a modal detail window for the issue records that belong to the selected sales lines. The
 * rids of the selection become a condition in the session, and the function name together with the
 * button's caption decides which function the window shows.
 */
#include "modules/trade/widgets/SalTrxDetailIssDetail.h"

#include "core/VelSqlUtils.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/VelFunctionTargets.h"
#include "statements/widgets/sys_detail_frm.h"

TVelActionResult TSalTrxDetailIssDetail::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  auto* grid = qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject());
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const int ridField = rows ? rows->FieldIndex(table + QStringLiteral("_rid")) : -1;
  QStringList rids;
  for (const TVelBookmark mark : VelActionSelectedRows(*this)) {
    // A missing rid column gives -1 for each mark, so the list stays empty and so does "wherestr".
    const int row = rows && ridField >= 0 ? rows->ViewRowOf(mark) : -1;
    const QString rid = row >= 0 ? rows->ValueAt(row, ridField).toString().trimmed() : QString();
    if (VelIsPlainNumber(rid)) rids << rid;
  }
  // Paired with EndUpdate after the window closes; a return added between them would leave the
  // grid in its update state.
  if (grid) grid->BeginUpdate();
  SessionParam.Clear();
  SessionParam.SetStr(GetCurrentRecordParamStr(QString()));
  SessionParam.SetValue(QStringLiteral("wherestr"), rids.isEmpty() ? QString() : MakeInWhereString(table + QStringLiteral(".rid"), rids, true));
  const QString target =
      VelActionFunctionName(GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), ActionInfo().Caption());
  Tfrm_sys_detail detail;
  // The window gets its function and session before FormInit, and is shown after it.
  detail.SetGlobalParamstr(VelTargetGlobalParamstr(GlobalParam, target));
  detail.SetNavParamStr(SessionParam.Str());
  detail.FormInit();
  detail.ShowModal();
  if (grid) grid->EndUpdate();
  return result;
}
