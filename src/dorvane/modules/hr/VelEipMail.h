#pragma once
// Office messages on the business server.
// - SMS rows (eip_sms, biz_sms): inserting one also queues one sys_sms_task
//   in the same transaction (the caller as its person, the receiver's name
//   as its caption) and keeps the task's rid in iTaskId; a bad number
//   refuses both. A change never moves iTaskId.
// - Mail accounts (eip_email_account): sSmtpPassword is stored sealed; a
//   sealed value sent back is kept as it is, an empty one on a change keeps
//   the stored one; the column is never answered.
// - The mail outbox (eip_email): written like the SMS outbox (the task is
//   the caller's and waits, whatever the call says; a bad address is
//   refused); made by SendEmail of the office object, one task per call,
//   with its attachments in eip_email_attach.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelEipMail {

// True for an address of one "@" with text on both sides, no blank, CR,
// LF, "<" or ">", at most 254 characters.
bool IsMailAddress(const QString& address);
// "邮件地址“%s”不正确。" for a bad address, empty for a good one.
QString AddressRefusal(const QString& address);
// The largest total of one mail's attachments.
constexpr qint64 kMaxAttachBytes = qint64(20) * 1024 * 1024;

// Tcio_eip_special.SendEmail.
void SendEmail(TVelCallContext& c);
// The writers of the SMS, account and mail tables.
QVector<TVelTableWriter> Writers();

}  // namespace VelEipMail
