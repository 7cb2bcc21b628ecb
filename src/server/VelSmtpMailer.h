#pragma once
// One mail sent over SMTP with libcurl: the message is built with
// libcurl's MIME calls (multipart/mixed: a UTF-8 text part, then each
// attachment in base64 under its encoded file name), with Subject and the
// display names as RFC 2047 encoded words, Date and Message-ID.
// The account's security decides the connection: "SSL" is smtps, "STARTTLS"
// requires the upgrade, "无" is plain. Certificates are always verified.
// The log-on (AUTH) is sent only over TLS or to a loopback host.
#include "server/VelOutboxSender.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TVelSmtpAccount {
  QString Name;
  QString Email;
  QString Host;
  int Port = 25;
  QString Security;  // "STARTTLS", "SSL" or "无"
  QString User;
  QString Password;  // in the clear in memory only
};

struct TVelMailAttachment {
  QString Name;
  QByteArray Content;
};

struct TVelMailMessage {
  QString FromName;
  QString From;
  QString ToName;
  QString To;
  QString Subject;
  QString Body;
  QList<TVelMailAttachment> Attachments;
};

namespace VelSmtpMailer {

// "=?UTF-8?B?...?=" words for a header text (plain ASCII stays as it is);
// line breaks become blanks.
QByteArray EncodedWords(const QString& text);
// "name <address>" with the name encoded, or the bare address.
QByteArray Mailbox(const QString& name, const QString& address);

// Sends the message: sent on the server's 2xx; Final for a 5xx answer or
// an account that cannot be used as set; otherwise another try may work.
TVelSendOutcome Send(const TVelSmtpAccount& account, const TVelMailMessage& message, int timeoutSeconds);

// A Message-ID for the sender's domain.
QByteArray MessageId(const QString& from);

}  // namespace VelSmtpMailer
