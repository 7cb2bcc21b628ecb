#pragma once
// The message service of a log-on: the session's global parameters, an
// empty record set, a session set each operation fills, and the schema of
// 系统管理-系统消息 whose global parameters the message operations send
// (so the business server binds them to that function and its own data,
// sys_message). The main window creates it after log-on and frees it first
// at exit.
#include "core/VelParameters.h"

#include <QStringList>
#include <memory>

class TVelFunctionSchema;

class TVelNotifyService {
public:
  TVelNotifyService();
  ~TVelNotifyService();

  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  // The schema of the message function; taken from the session's schema
  // cache on first use when none was given.
  std::shared_ptr<TVelFunctionSchema> FunctionSchema();
  void SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Schema) { FFunctionSchema = Schema; }
  // The global parameter string the message operations send: the schema's.
  QVariant SchemaGlobalParamstr();

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;

private:
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
};

// The function of the messages and the table they live in.
inline constexpr const char* kVelMessageFunction = "系统管理-系统消息";
inline constexpr const char* kVelMessageTable = "sys_message";

// Writes a message from the logged-on user to each receiver (user names)
// through the notification object's WriteMessage: the business server
// stamps the sender, date and time and skips names that are no users (its
// message says which). System and function name where the message comes
// from; RefId the record it is about, which 打开 in the message centre
// opens.
void SendMessageToUsers(TVelNotifyService& Service, const QStringList& Receivers, const QString& System,
                        const QString& Function, const QString& Content, qint64 RefId);
// SendMessageToUsers with one receiver.
void SendMessageToUser(TVelNotifyService& Service, const QString& Receiver, const QString& System,
                       const QString& Function, const QString& Content, qint64 RefId);

// Deletes one message of the user through the data object; true when the
// call answered 1 (the proxy has shown why not).
bool DeleteMessage(TVelNotifyService& Service, qint64 Rid);
// Stops the reminder of one message of the user (sIsRemind := "否")
// through the data object; true when the call answered 1.
bool DisableMessageReminder(TVelNotifyService& Service, qint64 Rid);

// The process-wide instance while a user is logged on (nullptr otherwise).
TVelNotifyService* VelNotifyService();
void SetVelNotifyService(TVelNotifyService* Service);
