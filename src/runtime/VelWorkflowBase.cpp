/*
 * Keeps the three parameter sets of a workflow handler and asks the server for the users it may
 * involve. Flow values go into SessionParam under one prefix, and subclasses can override the
 * virtual steps, whose base versions at most store ids. Each remote query leaves its outcome in
 * rstno, rststr and rstrs.
 */
#include "runtime/VelWorkflowBase.h"

#include "core/cio_sys_function.h"
#include "core/cio_sys_user.h"

namespace {
QString WB(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelWorkflowBase::TVelWorkflowBase() = default;
TVelWorkflowBase::~TVelWorkflowBase() = default;

void TVelWorkflowBase::Initialize() {}

bool TVelWorkflowBase::ShowConfigDialog() { return true; }

bool TVelWorkflowBase::RaiseFlow(qint64 RefId) {
  SetFlowParam(QStringLiteral("iRefId"), RefId);
  return true;
}

bool TVelWorkflowBase::HandleFlow(qint64 RefId) {
  SetFlowParam(QStringLiteral("iRefId"), RefId);
  // A "vid" that is missing, zero or negative falls back to "rid": vid 0 and rid 42 store 42.
  QVariant message = SessionParam.GetValue(QStringLiteral("vid"));
  if (message.toLongLong() <= 0) message = SessionParam.GetValue(QStringLiteral("rid"));
  SetFlowParam(QStringLiteral("iMessageId"), message.toLongLong());
  return true;
}

void TVelWorkflowBase::SetFlowParam(const QString& Name, const QVariant& Value) {
  SessionParam.SetValue(WB("流转参数.") + Name, Value);
}

QVariant TVelWorkflowBase::GetFlowParam(const QString& Name) const { return SessionParam.GetValue(WB("流转参数.") + Name); }

QString TVelWorkflowBase::SuiteLocation() const { return GlobalParam.GetValue(WB("帐套信息.帐套位置")).toString(); }

bool TVelWorkflowBase::GetGrantUsers(const QString& FunctionName, QVariant& Users) {
  // A cached answer leaves rstno, rststr and rstrs as the previous remote call set them.
  if (const auto found = FGrantUsers.constFind(FunctionName); found != FGrantUsers.constEnd()) {
    Users = *found;
    return true;
  }
  // A separate set, so the asked function's name does not replace the handler's own in
  // GlobalParam.
  TVelParameters global(GlobalParam.Str());
  global.SetValue(WB("功能信息.功能名称"), FunctionName);
  Tcio_sys_function proxy(SuiteLocation());
  if (proxy.GetGrantUsers(global.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return false;
  // Refusals are not stored, so the next call asks the server again.
  FGrantUsers.insert(FunctionName, rstrs);
  Users = rstrs;
  return true;
}

bool TVelWorkflowBase::GetGrantUsers(QVariant& Users) {
  return GetGrantUsers(GlobalParam.GetValue(WB("功能信息.功能名称")).toString(), Users);
}

bool TVelWorkflowBase::GetBoss(QVariant& Users) {
  Tcio_sys_user proxy(SuiteLocation());
  if (proxy.GetBoss(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return false;
  Users = rstrs;
  return true;
}
