/*
 * Deletes the selected grid rows one at a time on the server and takes each accepted row out of
 * the grid. Execute settles the table and one accessor for the run, then hands a per-row step to
 * the shared selection loop. That step checks the record's state, asks about attachments, refills
 * the record and session sets, runs the hooks and calls the accessor. Test makes the same accessor
 * call without questions or hooks.
 */
#include "actions/widgets/VelDelete.h"

#include "actions/VelDataAccessor.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelRowActions.h"
#include "base/VelVariant.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/ado/VelRecordset.h"

namespace {

QString DelText(const char* utf8) { return QString::fromUtf8(utf8); }

bool AskDelete(const QString& text) { return VelDialogs::MessageBox(text, DelText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes; }

}  // namespace

void VelDeleteSelectedRows(TVelActionButton& Action, const std::function<void()>& DeleteCurrent) {
  if (!Action.DBGrid() || Action.DBGrid()->GridRowIsEmpty()) return;
  if (!AskDelete(DelText("是否真的要删除所选记录？"))) return;
  auto* grid = dynamic_cast<TVelDBGridEh*>(Action.DBGrid()->GridObject());
  if (!grid) return;
  VelForEachSelectedRow(*grid, DelText("删除..."), [&](int position, int count, TVelProgressIndicator* progress) {
    progress->SetText(DelText("正在删除(%1 / %2)").arg(position).arg(count));
    if (progress->Abort()) return false;
    DeleteCurrent();
    // True goes on to the next row whatever DeleteCurrent did, so a refusal does not end the run.
    return true;
  });
}

TVelActionResult TVelDelete::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TVelDataAccessor accessor(FunctionSchema());
  VelDeleteSelectedRows(*this, [&] { DeleteCurrent(accessor, table); });
  return result;
}

bool TVelDelete::DeleteCurrent(TVelDataAccessor& Accessor, const QString& Table) {
  rststr = CheckRecordState(Table, DelText("删除"));
  if (!rststr.isEmpty()) {
    VelDialogs::ShowInfo(rststr);
    return false;
  }
  // A Null or missing attachment count counts as none.
  bool ok = false;
  // Text that is no whole number leaves ok false, so an empty value asks nothing, while "3" asks
  // the second question with 3 in it.
  const int attachments = DBGrid()->GridFieldValue(Table + DelText("_hAttach")).toString().toInt(&ok);
  if (ok && attachments > 0 &&
      !AskDelete(DelText("该记录有 ") + QString::number(attachments) + DelText(" 个附件，删除该记录时这些附件也将被删除，是否确认删除？")))
    return false;
  RecordParam.Clear();
  RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  RecordParam.AddParamstr(GetCurrentRecordParamStr(Table));
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(Table));
  // Comes after Clear, which would wipe the target entries.
  VelSetRecordTarget(SessionParam, DBGrid(), Table, DelText("删除"));
  bool cancel = false;
  if (!BeforeDelete(cancel) || cancel) return false;
  Accessor.GlobalParam = &GlobalParam;
  Accessor.RecordParam = &RecordParam;
  Accessor.SessionParam = &SessionParam;
  if (!Accessor.Delete(rstno, rststr, rstrs)) return false;
  // Reached only when the server has deleted the record; the row is gone before AfterDelete runs.
  DBGrid()->GridDeleteCurrentRow();
  AfterDelete();
  return true;
}

void TVelDelete::Test(TVelTestExecuteInfo& Info, QString& ResultText) {
  ResultText.clear();
  TVelDataAccessor accessor(FunctionSchema());
  QString table;
  // A false start has not called BeginExecute, so this return needs no EndExecute.
  if (!VelBeginActionTest(*this, GlobalParam, RecordParam, SessionParam, accessor, Info, table)) return;
  VelSetRecordTarget(SessionParam, DBGrid(), table, DelText("删除"));
  accessor.SessionParam = &SessionParam;
  if (accessor.Delete(rstno, rststr, rstrs))
    DBGrid()->GridDeleteCurrentRow();
  else
    ResultText = rststr;
  Info.EndExecute();
}
