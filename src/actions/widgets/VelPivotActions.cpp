/*
 * Runs insert, copy, update and delete on records that a pivot screen keeps in its repository. An
 * action fetches the record's values from the repository as a parameter string, merges them into
 * its session and record parameters, and hands these to the record dialog or the data accessor.
 * Update and delete first put the values through the record check: update then offers to view a
 * refused record, while delete skips it. The repository is changed only after the store has
 * succeeded, so the screen does not run ahead of the data.
 */
#include "actions/widgets/VelPivotActions.h"

#include "actions/VelDataAccessor.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

namespace {

QString PA(const char* utf8) { return QString::fromUtf8(utf8); }

bool AskYes(const QString& text) { return VelDialogs::MessageBox(text, PA("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes; }

// "增加"/"修改" and the last part of the function's display name.
QString DialogCaption(const TVelBaseAction& Action, const char* Verb) {
  // The part after the last backslash: "A\B" gives "B". Without a backslash lastIndexOf is -1, so
  // mid(0) keeps the whole name.
  const QString name = TVelParameters(Action.GlobalParamstr()).GetValue(PA("功能信息.显示名称")).toString();
  return PA(Verb) + name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString SessionTable(const TVelBaseAction& Action) {
  return VelRecordActionTable(Action.FunctionSchema(), TVelParameters(Action.GlobalParamstr()),
                              TVelParameters(Action.SessionParamstr()));
}

void ShowWarning(const EVelError& e) { VelDialogs::MessageBox(e.Message(), PA("信息"), TVelMsgIcon::Warning, mbOK); }

}  // namespace

// The record check works on a row of a recordset, so the parameters are turned into a recordset
// with one row, and row 0 of it is checked. Without grant control the answer is empty at once and
// nothing is checked.
QString VelPivotRecordRefusal(const TVelBaseAction& Action, const QVariant& ParamStr, const QString& Table,
                              const QString& ActionName) {
  if (!Action.GrantControl()) return QString();
  const TVelParameters record(ParamStr);
  auto row = TVelRecordset::Create();
  QVariantList values;
  const QString prefix = Table + QLatin1Char('_');
  for (int i = 0; i < record.Count(); ++i) {
    const QString name = record.GetName(i);
    // Only names with the table's prefix become fields, and the first of two equal names counts. A
    // skipped name must add neither a field nor a value, because values are matched to fields by
    // position.
    if (!name.startsWith(prefix, Qt::CaseInsensitive) || row->HasField(name)) continue;
    row->AddField(name, TVelFieldType::ftWideMemo);
    // Empty and Null both go in as an invalid QVariant, not as an empty text.
    values << (VarIsEmptyOrNull(record.GetValueAt(i)) ? QVariant() : QVariant(VarToStr(record.GetValueAt(i))));
  }
  row->AppendRecord(values);
  return VelCheckRecordState(TVelParameters(Action.GlobalParamstr()), row.get(), 0, Table, ActionName);
}

// ---- 增加 / 复制 -------------------------------------------------------------

std::unique_ptr<Tfrm_sys_gaf> TVelPivotInsert::MakeDialog() {
  std::unique_ptr<Tfrm_sys_gaf> dialog = NewDialog(DialogCaption(*this, "增加"), false);
  dialog->setWindowTitle(DialogCaption(*this, "增加"));
  return dialog;
}

// The record is merged into the session parameters because NewRecordValues starts the new record
// from them. On failure they stay as they were.
bool TVelPivotInsert::TakeCopiedRecord() {
  if (!GetRepositoryParameters(FSelectedParamStr)) return false;
  SessionParam.AddParamstr(FSelectedParamStr);
  return true;
}

QString TVelPivotInsert::TestTable() const { return GlobalParam.GetValue(PA("数据信息.表名")).toString(); }

bool TVelPivotCopy::GetEnabled() const {
  // The cast is needed because the repository query is not a const method, while GetEnabled is.
  return const_cast<TVelPivotCopy*>(this)->HasRepositoryItemSelected();
}

// ---- 修改 -----------------------------------------------------------------------

TVelPivotUpdate::TVelPivotUpdate() = default;
// Defined here, where the dialog's header is included: the unique_ptr member needs the complete
// type to delete it.
TVelPivotUpdate::~TVelPivotUpdate() = default;

bool TVelPivotUpdate::GetEnabled() const { return const_cast<TVelPivotUpdate*>(this)->HasRepositoryItemSelected(); }

TVelActionResult TVelPivotUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = SessionTable(*this);
  if (!GetRepositoryParameters(FUpdateParamStr)) return result;
  // The record check of the record itself: a record under a workflow,
  // audited or private to another user is offered for viewing only.
  bool viewOnly = false;
  // The check comes before the dialog is built or loaded; a refusal that the user does not want to
  // look at ends the run with the session parameters not yet filled.
  rststr = VelPivotRecordRefusal(*this, FUpdateParamStr, FTableName, PA("修改"));
  if (!rststr.isEmpty()) {
    if (!AskYes(rststr + PA("，是否需要查看该记录？"))) return result;
    viewOnly = true;
  }
  // Built on the first run and kept. The dialog stores through SaveRecord of this same action,
  // which owns it.
  if (!FGAF) {
    FGAF = VelMakeRecordDialog(*this, DialogCaption(*this, "修改"), false, false, [this] { return SaveRecord(); });
    FGAF->setWindowTitle(DialogCaption(*this, "修改"));
  }
  SessionParam.AddParamstr(FUpdateParamStr);
  VelLocateRecord(*this, SessionParam, FTableName);
  // Kept in a field because SaveRecord clears the session parameters and has to put the rid back.
  FRid = SessionParam.GetValue(PA("rid")).toInt();
  FGAF->SetSessionParamstr(SessionParam.Str());
  // Set on each run, since the kept dialog may still be read-only from an earlier record.
  FGAF->SetReadOnly(viewOnly);
  VelDialogs::ExecModal(FGAF.get());
  return result;
}

// Called by the dialog to store. The session parameters are built up again in layers, with later
// ones winning: the record as it was fetched, the dialog's values, then what the OnGetParameter
// handler adds.
bool TVelPivotUpdate::SaveRecord() {
  SessionParam.Clear();
  SessionParam.AddParamstr(FUpdateParamStr);
  SessionParam.AddParamstr(FGAF->SessionParamstr());
  if (OnGetParameter()) {
    QVariant more;
    OnGetParameter()(nullptr, more);
    SessionParam.AddParamstr(more);
  }
  // These follow the merges so that no value of the same name from the record, dialog or handler
  // replaces them.
  SessionParam.SetValue(PA("HCtrlID"), HCtrlIDStr);
  SessionParam.SetValue(PA("rid"), FRid);
  SessionParam.SetValue(PA("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(PA("会话信息.操作名称"), PA("修改"));
  // The record parameters hold the values from before the edit, the session parameters the edited
  // ones.
  RecordParam.Clear();
  RecordParam.AddParamstr(FUpdateParamStr);
  bool cancel = false;
  const bool go = BeforeUpdate(cancel);
  // A hook that sets cancel but returns true ends the call with true and nothing stored; one that
  // returns false makes it false.
  if (!go || cancel) return go;
  if (!VelStoreUpdate(FunctionSchema(), GlobalParam, RecordParam, SessionParam, rstno, rststr, rstrs)) return false;
  // Done before AfterUpdate, so that an override of it finds the repository already up to date.
  UpdateToRepository(rstrs);
  AfterUpdate();
  return true;
}

// ---- 删除 -----------------------------------------------------------------------

bool TVelPivotDelete::GetEnabled() const { return const_cast<TVelPivotDelete*>(this)->HasRepositoryItemSelected(); }

TVelActionResult TVelPivotDelete::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  QList<int> ids;
  // The ids are collected once before the loop, because the loop itself takes entries out of the
  // repository.
  if (!GetSelectedRepositoryIds(ids) || ids.isEmpty()) return result;
  if (!AskYes(PA("是否真的要删除所选记录？"))) return result;
  const QString table = SessionTable(*this);
  TVelDataAccessor accessor(FunctionSchema());
  const int max = int(ids.size());
  ExecuteWithProgress(PA("删除..."), max, [&](TVelProgressIndicator* progress, QObject*) {
    for (int i = 0; i < max; ++i) {
      progress->SetText(PA("正在删除(%1 / %2)").arg(i + 1).arg(max));
      // Asked between records: an abort leaves the current record and the rest alone, and those
      // already deleted stay deleted.
      if (progress->Abort()) break;
      const int id = ids[i];
      QVariant values;
      GetRepositoryParametersById(id, values);
      // Both sets are emptied for each record, or fields of the one before would remain where this
      // one has none.
      RecordParam.Clear();
      RecordParam.AddParamstr(values);
      SessionParam.Clear();
      SessionParam.AddParamstr(values);
      const QString refusal = VelPivotRecordRefusal(*this, values, table, PA("删除"));
      if (!refusal.isEmpty()) {
        VelDialogs::ShowInfo(refusal);
        // A skipped record steps the bar too, so that it still reaches max at the end.
        progress->StepIt();
        continue;
      }
      // A Null or missing attachment count counts as none.
      bool ok = false;
      const int attachments = SessionParam.GetValue(PA("hAttach")).toString().toInt(&ok);
      if (ok && attachments > 0 &&
          !AskYes(PA("该记录有 ") + QString::number(attachments) + PA(" 个附件，删除该记录时这些附件也将被删除，是否确认删除？"))) {
        progress->StepIt();
        continue;
      }
      SessionParam.SetValue(PA("rid"), id);
      SessionParam.SetValue(PA("会话信息.操作表名"), table);
      SessionParam.SetValue(PA("会话信息.操作名称"), PA("删除"));
      bool cancel = false;
      if (!BeforeDelete(cancel) || cancel) {
        progress->StepIt();
        continue;
      }
      accessor.GlobalParam = &GlobalParam;
      accessor.RecordParam = &RecordParam;
      accessor.SessionParam = &SessionParam;
      bool deleted = false;
      // An error is shown and leaves deleted false, so the loop goes on with the next record.
      try {
        deleted = accessor.Delete(rstno, rststr, rstrs);
      } catch (const EVelError& e) {
        ShowWarning(e);
      }
      if (deleted) {
        // Only a deleted record leaves the repository; a failed one stays on the screen.
        RemoveFromRepository(id);
        AfterDelete();
      }
      progress->StepIt();
    }
  });
  return result;
}

void RegisterPivotActionClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelPivotInsert>();
  r.RegisterClass<TVelPivotCopy>();
  r.RegisterClass<TVelPivotUpdate>();
  r.RegisterClass<TVelPivotDelete>();
}
