/*
 * Lets the user tick who shares the current record and sends the ticked list to the server.
 * Execute makes three calls in order: one for the users to choose from, one for those already
 * holding a grant, and the share itself. The first two answers become the choices and the preset
 * ticks of the dialog. If either of them fails, or the dialog is left without a choice being
 * confirmed, the run ends before anything is shared.
 */
#include "workflow/widgets/VelRecordShare.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_system.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"

namespace {

QString ShText(const char* utf8) { return QString::fromUtf8(utf8); }

// One column of an answer's rows, in order.
QStringList Names(const QVariant& rows, const char* column) {
  QStringList names;
  if (const TVelRecordsetPtr rs = VarToRecordset(rows))
    for (rs->First(); !rs->Eof(); rs->Next()) names << rs->AsString(ShText(column));
  return names;
}

}  // namespace

TVelActionResult TVelRecordShare::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString location = GlobalParam.GetValue(ShText("帐套信息.帐套位置")).toString();
  Tcio_sys_system system(location);
  if (system.GetAllUsers(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  // Read out at once, because the next call writes its answer to the same rstrs.
  const QStringList users = Names(rstrs, "sUserName");
  // The record: the current row under its full names, the table it is of.
  QString table = SessionParam.GetValue(ShText("会话信息.操作表名")).toString().trimmed();
  // Without a table name in the session, the first data definition of the function supplies it.
  if (table.isEmpty() && FunctionSchema() && FunctionSchema()->Datas().Count() > 0) table = FunctionSchema()->Datas().GetItem(0)->TableName();
  RecordParam.Clear();
  RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  SessionParam.SetValue(ShText("会话信息.操作表名"), table);
  Tcio_sys_data data(location);
  if (data.GetRecordGrant(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  QStringList chosen = Names(rstrs, "sUserName");
  if (!SelectMultipleItems(ShText("选择"), ShText("请选择相关人员："), users, chosen)) return result;
  // The list travels as a count and keys numbered from 0: two users give Share_Count 2 with
  // UserName0, Grant0, UserName1 and Grant1. A confirmed empty list is sent too, with Share_Count
  // 0.
  SessionParam.SetValue(ShText("Share_Count"), int(chosen.size()));
  for (int i = 0; i < chosen.size(); ++i) {
    SessionParam.SetValue(ShText("UserName%1").arg(i), chosen[i]);
    SessionParam.SetValue(ShText("Grant%1").arg(i), QString());
  }
  data.Share(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
  return result;
}
