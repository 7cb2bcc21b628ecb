#pragma once
// Internal messages, motto comments and the forum on the business server.
//
// - coa_message: every copy is written through the data object; the
//   sender is the log-on user whatever the call says. An outbox copy
//   (发件箱) names the receivers that are users ("张三;李四", "…等" past
//   the column's 30 characters), is 已阅 and belongs to the sender; an inbox
//   copy (收件箱) names an enabled user as receiver ("收件人“%s”不存在。"),
//   is 待阅 and belongs to that receiver (hOwner, hCreater), so the
//   own-row rules show it only to them. The receiver is told "内部短信"
//   "<sender>：<subject>" once the call commits. A change can only mark an
//   own inbox copy 已阅.
// - coa_motto_comment: sPerson is the log-on user; sEvaluate 顶 or 踩.
// - coa_forum: a reply's iParentId names a topic (a row of iParentId 0,
//   "主题不存在或已被删除。"); poster, face, date and time are the log-on
//   user's and the server clock's; the content is HTML of at most 1 MiB.
//   "论坛内容" ("rid" of a topic or a reply): the topic, then its replies by
//   time.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelCoaMessage {

constexpr qint64 kMaxForumContentBytes = qint64(1) << 20;

QVector<TVelTableWriter> Writers();
QVector<TVelModuleOperation> Operations();

}  // namespace VelCoaMessage
