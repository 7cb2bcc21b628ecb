/*
 * Inserts a deleted record again from its operation-log row. Execute checks the row's action, asks
 * the user and guards the global function name, while Recover parses the logged text, fills the
 * session parameters and calls the insert of the data object. The record parameters keep the log
 * row itself throughout, as the source of the logged text, function and rid.
 */
#include "actions/widgets/VelRecover.h"

#include "base/VelError.h"
#include "core/VelOperationLog.h"
#include "core/cio_sys_data.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace VelRecoverImpl {

QString RecText(const char* utf8) { return QString::fromUtf8(utf8); }

// A value of the log row: under its full grid name, else (a column the
// grid does not show) under the name without "sys_log_".
QVariant RecoverLogValue(const TVelParameters& Record, const char* column) {
  // For "rid" the name "sys_log_rid" is tried first, then plain "rid".
  const QString full = RecText("sys_log_") + RecText(column);
  return Record.Exists(full) ? Record.GetValue(full) : Record.GetValue(RecText(column));
}

}  // namespace VelRecoverImpl

using namespace VelRecoverImpl;

TVelRecover::TVelRecover() = default;
TVelRecover::~TVelRecover() = default;

void TVelRecover::Initialize() {
  TVelActionButton::Initialize();
  FProxy = std::make_unique<Tcio_sys_data>(VelSuiteLocation(GlobalParam));
}

TVelActionResult TVelRecover::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (RecoverLogValue(RecordParam, "sAction").toString().trimmed() != RecText("删除")) {
    VelDialogs::ShowInfo(RecText("只能恢复删除的记录"));
    return result;
  }
  if (VelDialogs::MessageBox(RecText("是否确认恢复当前记录"), RecText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return result;
  // Recover replaces the global function name with the logged one. The old value is put back after
  // a normal end and after an exception, or later runs of this action would work under the wrong
  // function.
  const QString functionKey = RecText("功能信息.功能名称");
  const QVariant function = GlobalParam.GetValue(functionKey);
  try {
    Recover();
  } catch (...) {
    GlobalParam.SetValue(functionKey, function);
    throw;
  }
  GlobalParam.SetValue(functionKey, function);
  return result;
}

void TVelRecover::Recover() {
  TVelLoggedRecord logged;
  try {
    // Parsed before any parameter is changed, so an unreadable log text ends here with a message
    // and no insert.
    logged = VelReadDeletedRecord(RecoverLogValue(RecordParam, "sParameter").toString());
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(RecText("日志文件错误，无法进行恢复，错误描述：\r\n") + e.Message());
    return;
  }
  SessionParam.Clear();
  // Strips the table name and the separator: for table "abc" cut is 4, and "abc_name" gives
  // "name". An element with nothing after the separator gives an empty name and is left out.
  const int cut = int(logged.Table.size()) + 1;
  for (const auto& [element, text] : logged.Fields) {
    const QString name = element.mid(cut);
    if (!name.isEmpty()) SessionParam.SetValue(name, text);
  }
  GlobalParam.SetValue(RecText("功能信息.功能名称"), RecoverLogValue(RecordParam, "sFunction"));
  SessionParam.SetValue(RecText("会话信息.操作名称"), RecText("增加"));
  SessionParam.SetValue(RecText("会话信息.操作表名"), logged.Table);
  SessionParam.SetValue(RecText("会话信息.是否写日志"), RecText("否"));
  // Names the log row, so that the server can check it and log the recovery.
  SessionParam.SetValue(RecText("会话信息.恢复日志号"), RecoverLogValue(RecordParam, "rid"));
  // Covers a run without an earlier Initialize, which would leave no proxy to call.
  if (!FProxy) Initialize();
  if (FProxy->insert(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1)
    VelDialogs::ShowInfo(RecText("数据恢复成功"));
}
