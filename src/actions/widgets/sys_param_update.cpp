/*
 * Runs the edit of one parameter row from opening the dialog to updating the grid. Execute loads
 * the current row into the dialog and blocks in its modal loop; the OK button calls Confirm from
 * inside that loop. FTableName, set by Execute, is what Confirm uses to read the row again.
 */
#include "actions/widgets/sys_param_update.h"

#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/sys_param_gaf_frm.h"
#include "core/cio_sys_data.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>

namespace {
QString PuText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// Defined here, where the dialog class is complete, because the unique_ptr member must be able to
// delete it.
Tsys_param_update::Tsys_param_update() = default;
Tsys_param_update::~Tsys_param_update() = default;

TVelActionResult Tsys_param_update::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (!FDialog) {
    FDialog = std::make_unique<Tfrm_sys_param_gaf>(QApplication::activeWindow());
    FDialog->SetGlobalParamstr(GlobalParamstr());
    FDialog->SetOnConfirm([this] { return Confirm(); });
    FDialog->FormInit();
  }
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  FDialog->SetSessionParamstr(SessionParam.Str());
  VelDialogs::ExecModal(FDialog.get());
  return result;
}

bool Tsys_param_update::Confirm() {
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  // Added after the row's own values, which include the same names, so that the edited value
  // follows the stored one.
  SessionParam.AddParamstr(FDialog->SessionParamstr());
  SessionParam.SetValue(PuText("HCtrlID"), HCtrlIDStr);
  SessionParam.SetValue(PuText("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(PuText("会话信息.操作名称"), PuText("修改"));
  // The record set carries the row as it was shown: the server refuses a
  // value changed since.
  RecordParam.Clear();
  RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  RecordParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  Tcio_sys_data proxy(GlobalParam.GetValue(PuText("帐套信息.帐套位置")).toString());
  // Any answer but 1 leaves the dialog open with its input; only success reaches accept(), which
  // ends the modal loop in Execute.
  if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  if (DBGrid()) DBGrid()->GridUpdateRecord(rstrs);
  FDialog->accept();
  return true;
}
