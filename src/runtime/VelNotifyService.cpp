/*
 * Sends, deletes and silences user messages through the business server's proxies. Sending goes
 * straight to the notify proxy with the service's own global parameters. Deleting and silencing
 * share ChangeNotifyMessage, which uses the general data proxy and therefore needs the values of
 * the message function's schema merged in. All of them clear and refill the one SessionParam of
 * the service, so calls on the same service must not overlap.
 */
#include "runtime/VelNotifyService.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_notify.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "runtime/VelGlobalObjects.h"

#include <functional>

namespace {
TVelNotifyService* gNotifyService = nullptr;

QString NotifyServiceLocation(const TVelNotifyService& s) { return s.GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString(); }

// One change of one message through the data object, as the user.
bool ChangeNotifyMessage(TVelNotifyService& Service, qint64 Rid, const QString& Operation,
                   const std::function<void(TVelParameters&)>& Fill, bool Delete) {
  // Built before the session set is touched: if FunctionSchema raises for want of a log-on,
  // SessionParam still holds its former values.
  const QVariant global = Service.SchemaGlobalParamstr();
  TVelParameters& session = Service.SessionParam;
  session.Clear();
  session.SetValue(QStringLiteral("rid"), Rid);
  session.SetValue(QStringLiteral("会话信息.操作表名"), QString::fromUtf8(kVelMessageTable));
  session.SetValue(QStringLiteral("会话信息.操作名称"), Operation);
  // Runs after the common values so that it can add the columns to change. DeleteMessage passes an
  // empty function, and calling that would throw std::bad_function_call.
  if (Fill) Fill(session);
  Tcio_sys_data proxy(NotifyServiceLocation(Service));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  const int result = Delete ? proxy.delete_(global, Service.RecordParam.Str(), session.Str(), rstno, rststr, rstrs)
                            : proxy.update(global, Service.RecordParam.Str(), session.Str(), rstno, rststr, rstrs);
  return result == 1;
}
}  // namespace

TVelNotifyService::TVelNotifyService() = default;
TVelNotifyService::~TVelNotifyService() = default;

std::shared_ptr<TVelFunctionSchema> TVelNotifyService::FunctionSchema() {
  // Once fetched, the schema is kept in the service, and later calls no longer ask for the session
  // objects.
  if (FFunctionSchema) return FFunctionSchema;
  TVelGlobalObjects* objects = VelGlobalObjects();
  if (!objects) throw EVelError(QStringLiteral("没有登录会话，无法处理系统消息。"));
  FFunctionSchema = objects->FunctionSchemaProvider().Get(QString::fromUtf8(kVelMessageFunction));
  return FFunctionSchema;
}

QVariant TVelNotifyService::SchemaGlobalParamstr() {
  // The session's values, with what the schema publishes of its function
  // and data ("功能信息.", "数据信息.").
  TVelParameters global;
  global.AddParamstr(GlobalParam.Str());
  if (const std::shared_ptr<TVelFunctionSchema> schema = FunctionSchema()) global.AddParamstr(schema->GlobalParamstr());
  // Set after both sets are merged, so the message function's name stands whatever function name
  // the session's values or the schema brought along.
  global.SetValue(QStringLiteral("功能信息.功能名称"), QString::fromUtf8(kVelMessageFunction));
  return global.Str();
}

// Uses the plain global parameters, so sending needs no schema. The status of the call ends with
// the local variables, and the caller gets no result.
void SendMessageToUsers(TVelNotifyService& Service, const QStringList& Receivers, const QString& System,
                        const QString& Function, const QString& Content, qint64 RefId) {
  TVelParameters& session = Service.SessionParam;
  session.Clear();
  // One name a line, each ended by a line break.
  QString names;
  // Receivers A and B give "A\r\nB\r\n"; an empty list gives empty text, and the call is still
  // made.
  for (const QString& r : Receivers) names += r + QStringLiteral("\r\n");
  session.SetValue(QStringLiteral("UserNames"), names);
  session.SetValue(QStringLiteral("sSystem"), System);
  session.SetValue(QStringLiteral("sFunction"), Function);
  session.SetValue(QStringLiteral("sContent"), Content);
  session.SetValue(QStringLiteral("iCount"), 1);
  session.SetValue(QStringLiteral("iRefId"), RefId);
  Tcio_sys_notify proxy(NotifyServiceLocation(Service));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  proxy.WriteMessage(Service.GlobalParamstr(), Service.RecordParam.Str(), session.Str(), rstno, rststr, rstrs);
}

void SendMessageToUser(TVelNotifyService& Service, const QString& Receiver, const QString& System,
                       const QString& Function, const QString& Content, qint64 RefId) {
  SendMessageToUsers(Service, QStringList{Receiver}, System, Function, Content, RefId);
}

bool DeleteMessage(TVelNotifyService& Service, qint64 Rid) {
  return ChangeNotifyMessage(Service, Rid, QStringLiteral("删除"), {}, true);
}

bool DisableMessageReminder(TVelNotifyService& Service, qint64 Rid) {
  // Sends sIsRemind as 否 in an update, so the message itself is kept.
  return ChangeNotifyMessage(
      Service, Rid, QStringLiteral("修改"), [](TVelParameters& s) { s.SetValue(QStringLiteral("sIsRemind"), QStringLiteral("否")); },
      false);
}

TVelNotifyService* VelNotifyService() { return gNotifyService; }
// Stores the pointer without taking ownership; the owner must set nullptr before it frees the
// service.
void SetVelNotifyService(TVelNotifyService* Service) { gNotifyService = Service; }
