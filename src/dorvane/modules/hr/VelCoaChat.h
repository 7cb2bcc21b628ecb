#pragma once
// Chat messages (coa_chat) on the business server.
//
// - Tcio_sys_chat_history.Insert ("sReceiver", "oContent"): stores one
//   message from the caller (the log-on user, whatever the call says) to an
//   enabled user ("用户“%s”不存在。"), HTML of at most 1 MiB, dated by the
//   server clock, 未读; answers the rid as rstno and "rid", "dTrxDate",
//   "tTrxTime" as a parameter string.
// - Tcio_sys_chat_history.Query: answers the log-on user's name as rststr
//   (the chat service checks a connection's token with it).
// - Queries and an operation of every function on coa_chat, always for the
//   caller's own conversations (the reader is the log-on user, whatever
//   "sReceiver" says):
//   "需要处理": one row (sSender) per unread message to the caller;
//   "未读消息" ("sSender"): the pair's unread messages to the caller;
//   "处理消息" ("sSender", "sUntil" "yyyy-MM-dd hh:mm:ss"): those up to
//     sUntil become 已读 (all of them when sUntil is empty);
//   "聊天记录" ("sSender"): both directions of the pair, oldest first.
// - The writer of coa_chat: messages come in only through Insert.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelCoaChat {

constexpr qint64 kMaxContentBytes = qint64(1) << 20;

// The enabled user of that name as stored, or empty.
QString EnabledUser(TVelCallContext& c, const QString& name);

QVector<TVelMethodDef> HistoryMethods(const QStringList& methodNames);
QVector<TVelModuleOperation> Operations();
TVelTableWriter Writer();

}  // namespace VelCoaChat
