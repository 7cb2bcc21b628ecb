/*
 * Sends one mail through an SMTP server with libcurl. Send first refuses an account whose server,
 * port or protection will not do, then sets up a single transfer: server and login, envelope,
 * message headers, and a MIME body holding the text and the attachments. The header helpers turn
 * names and subjects into ASCII that mail programs can decode. The outcome carries the server's
 * reply code or curl's reason for the failure.
 */
#include "server/VelSmtpMailer.h"

#include "base/VelClock.h"
#include "core/VelCrypto.h"

#include <QHostAddress>
#include <QLocale>
#include <curl/curl.h>
#include <memory>

namespace VelSmtpMailerImpl {

QString SmtpText(const char* utf8) { return QString::fromUtf8(utf8); }

// Printable ASCII only: control characters, tabs and line breaks included, count as not ASCII,
// which sends such names to EncodedWords.
bool IsAscii(const QString& text) {
  for (const QChar ch : text)
    if (ch.unicode() >= 0x7f || ch.unicode() < 0x20) return false;
  return true;
}

bool IsLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // Only a literal address parses here; other host names give a null address and count as not
  // loopback, without a DNS lookup.
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

// RFC 5322 date in English whatever the machine's language.
QByteArray DateHeader() {
  const QDateTime now = VelNow();
  // Minutes from UTC, with the sign taken apart so the division works on a positive number: -210
  // gives "-", 03 and 30, so "-0330".
  const int offset = now.offsetFromUtc() / 60;
  const QString zone = QStringLiteral("%1%2%3")
                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                           .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
  return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

// Owns a curl string list. curl copies each added line but not the list itself when it is set as
// an option, so the object must outlive the transfer.
struct TCurlList {
  curl_slist* List = nullptr;
  ~TCurlList() { curl_slist_free_all(List); }
  void Add(const QByteArray& line) { List = curl_slist_append(List, line.constData()); }
};

}  // namespace VelSmtpMailerImpl

namespace VelSmtpMailer {

using namespace VelSmtpMailerImpl;

QByteArray EncodedWords(const QString& text) {
  QString t = text;
  // Line breaks become blanks so that a subject or name cannot start a new header line.
  t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  // ASCII text holding "=?" is encoded too, since a mail program could otherwise take it for an
  // encoded word.
  if (IsAscii(t) && !t.contains(QLatin1String("=?"))) return t.toLatin1();
  // Words of at most 45 bytes of UTF-8, split between characters, so each
  // encoded word stays under 75 characters.
  QList<QByteArray> words;
  QByteArray chunk;
  for (qsizetype i = 0; i < t.size(); ++i) {
    // A surrogate pair is taken as one character, because half of it has no valid UTF-8 form.
    const qsizetype n = t.at(i).isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
    const QByteArray bytes = t.mid(i, n).toUtf8();
    // 45 bytes give 60 Base64 characters, 72 with the 12 of the frame. Of 16 Chinese characters at
    // 3 bytes each, 15 fill the first word and the last starts a second.
    if (chunk.size() + bytes.size() > 45) {
      words << chunk;
      chunk.clear();
    }
    chunk += bytes;
    i += n - 1;
  }
  if (!chunk.isEmpty()) words << chunk;
  QByteArray out;
  for (const QByteArray& w : words) {
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + w.toBase64() + "?=";
  }
  return out;
}

QByteArray Mailbox(const QString& name, const QString& address) {
  QString n = name.trimmed();
  if (n.isEmpty()) return address.toUtf8();
  if (IsAscii(n)) {
    // Backslashes are doubled first; the other order would double those just added before the
    // quotes.
    n.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + n.toLatin1() + "\" <" + address.toUtf8() + ">";
  }
  return EncodedWords(n) + " <" + address.toUtf8() + ">";
}

QByteArray MessageId(const QString& from) {
  // Without an "@" the whole text is taken as the domain; the fixed name serves only when nothing
  // is left.
  const QString domain = from.section(QLatin1Char('@'), -1);
  return "<" + VelRandomToken().left(32).toLatin1() + "@" + (domain.isEmpty() ? QByteArray("velmor") : domain.toUtf8()) + ">";
}

TVelSendOutcome Send(const TVelSmtpAccount& account, const TVelMailMessage& message, int timeoutSeconds) {
  const QString security = account.Security.trimmed();
  const bool ssl = security.compare(QLatin1String("SSL"), Qt::CaseInsensitive) == 0;
  const bool starttls = security.compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0;
  if (account.Host.trimmed().isEmpty() || account.Port <= 0 || account.Port > 65535)
    return {false, SmtpText("邮件帐户“%1”的服务器或端口不正确").arg(account.Name), true};
  const bool login = !account.User.isEmpty();
  // A password goes out unencrypted only to this machine itself.
  if (login && !ssl && !starttls && !IsLoopback(account.Host.trimmed()))
    return {false, SmtpText("邮件帐户“%1”未加密，不能发送登录密码").arg(account.Name), true};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {false, SmtpText("无法建立连接")};
  CURL* c = curl.get();
  TVelOutboxSender::SetUpTransfer(c, timeoutSeconds, "smtp,smtps");
  QString host = account.Host.trimmed();
  if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
  const QByteArray url = QStringLiteral("%1://%2:%3").arg(ssl ? QStringLiteral("smtps") : QStringLiteral("smtp"), host).arg(account.Port).toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going on
  // in plain text with the login.
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(ssl || starttls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  const QByteArray user = account.User.toUtf8(), password = account.Password.toUtf8();
  if (login) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }
  const QByteArray from = "<" + message.From.toUtf8() + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  TCurlList rcpt;
  rcpt.Add("<" + message.To.toUtf8() + ">");
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.List);

  TCurlList headers;
  headers.Add("Date: " + DateHeader());
  headers.Add("From: " + Mailbox(message.FromName, message.From));
  headers.Add("To: " + Mailbox(message.ToName, message.To));
  headers.Add("Subject: " + EncodedWords(message.Subject));
  headers.Add("Message-ID: " + MessageId(message.From));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.List);

  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
  curl_mimepart* text = curl_mime_addpart(mime.get());
  const QByteArray body = message.Body.toUtf8();
  curl_mime_data(text, body.constData(), size_t(body.size()));
  curl_mime_type(text, "text/plain; charset=UTF-8");
  // Base64 keeps the UTF-8 body within 7-bit characters and short lines, however long its own
  // lines are.
  curl_mime_encoder(text, "base64");
  for (const TVelMailAttachment& a : message.Attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_data(part, a.Content.constData(), size_t(a.Content.size()));
    curl_mime_type(part, "application/octet-stream");
    // The folds between encoded words are removed so that the file name stays on one line.
    const QByteArray name = EncodedWords(a.Name).replace("\r\n ", "");
    curl_mime_filename(part, name.constData());
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(c);
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // The code is 0 when no reply was recorded; a success is then reported as 250.
  if (rc == CURLE_OK) return {true, QStringLiteral("%1").arg(code ? code : 250)};
  const QString why = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
  const QString result = code ? QStringLiteral("SMTP %1：%2").arg(code).arg(why) : why;
  // SMTP's 5xx replies are permanent: 550 sets the last value, while 451 or a lost connection does
  // not.
  return {false, result, code >= 500 && code < 600};
}

}  // namespace VelSmtpMailer
