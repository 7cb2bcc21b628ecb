/*
 * Lets subordinates be ticked in a list and saves them as one text. All users give the candidates,
 * the present subordinates give the initial ticks, and the confirmed choice is written back. A
 * failed read, an empty candidate list or a cancelled dialog ends the run before anything is
 * saved, still with the inherited action's result.
 */
#include "actions/widgets/sys_user_underling.h"

#include "base/VelVariant.h"
#include "core/cio_sys_system.h"
#include "core/cio_sys_user.h"
#include "core/widgets/VelInputDialogs.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
QString UndText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelActionResult Tsys_user_underling::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString user = DBGrid() ? DBGrid()->GridFieldValue(UndText("sys_user_sUserName")).toString() : QString();
  const QString location = GlobalParam.GetValue(UndText("帐套信息.帐套位置")).toString();
  Tcio_sys_system system(location);
  if (system.GetAllUsers(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return result;
  QStringList candidates;
  if (const TVelRecordsetPtr users = VarToRecordset(rstrs)) {
    for (users->First(); !users->Eof(); users->Next()) {
      const QString name = users->AsString(UndText("sUserName"));
      // Level 2 is offered, level 3 is not. The user's own name is left out, so nobody can become
      // their own subordinate.
      if (users->AsInteger(UndText("iLevel")) < 3 && name != user) candidates << name;
    }
  }
  if (candidates.isEmpty()) {
    VelDialogs::ShowInfo(UndText("系统中只有当前一个用户，不能进行下级的设置。"));
    return result;
  }
  SessionParam.SetValue(UndText("sUserName"), user);
  Tcio_sys_user users(location);
  if (users.GetUnderling(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return result;
  QStringList selected;
  if (const TVelRecordsetPtr current = VarToRecordset(rstrs)) {
    for (current->First(); !current->Eof(); current->Next()) {
      const QString name = current->AsString(0);
      // A present subordinate who is no longer a candidate gets no tick.
      if (candidates.contains(name)) selected << name;
    }
  }
  if (!SelectMultipleItems(UndText("下级"), UndText("请勾选当前用户的下级用户"), candidates, selected)) return result;
  QString lines;
  // Names a and b become "a\r\nb\r\n"; no ticks give an empty text.
  for (const QString& name : selected) lines += name + UndText("\r\n");
  SessionParam.SetValue(UndText("sUserName"), user);
  SessionParam.SetValue(UndText("Underlings"), lines);
  users.SetUnderling(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
  return result;
}
