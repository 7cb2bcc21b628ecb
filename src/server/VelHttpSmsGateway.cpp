/*
 * Sends a text message by posting a filled template to the configured HTTP gateway through
 * libcurl. Send checks the address, lets Body put the encoded values into the template, runs the
 * transfer and judges the result in order: transport, HTTP status, success text. Failures come
 * back as false with a reason, not as exceptions of its own.
 */
#include "server/VelHttpSmsGateway.h"

#include "server/VelServerConfiguration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace {

bool IsJson(const QString& contentType) { return contentType.trimmed().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0; }

QString Encode(const QString& value, bool json) {
  // "a b&c" becomes "a%20b%26c", so a value cannot end its form field or start another.
  if (!json) return QString::fromLatin1(QUrl::toPercentEncoding(value));
  // A JSON string with its quotes cut off: the template gives the quotes.
  const QByteArray quoted = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // The value a"b is written as ["a\"b"], 8 bytes; the 4 bytes from offset 2 are a\"b, without
  // bracket and quote at either end.
  return QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
}

size_t CollectAnswer(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<QByteArray*>(user);
  const size_t n = size * count;
  // The answer is only searched for the success text: 64 KiB are plenty.
  if (answer->size() < 65536) answer->append(data, int(std::min<size_t>(n, size_t(65536 - answer->size()))));
  // The full size is reported even when bytes were left out; any other number makes curl end the
  // transfer with a write error.
  return n;
}

}  // namespace

TVelHttpSmsGateway::TVelHttpSmsGateway(const VelServer::TVelSmsServiceSettings& Settings) : FSettings(Settings) {}

QString TVelHttpSmsGateway::Body(const QString& Mobile, const QString& Caption, const QString& Content) const {
  const bool json = IsJson(FSettings.ContentType);
  const QString& body = FSettings.BodyTemplate;
  // One pass, so that a value holding "{content}" is not filled again.
  QString out;
  for (qsizetype i = 0; i < body.size();) {
    bool replaced = false;
    for (const auto& [name, value] : {std::pair{QStringLiteral("{mobile}"), Mobile}, std::pair{QStringLiteral("{content}"), Content},
                                      std::pair{QStringLiteral("{caption}"), Caption}}) {
      if (body.mid(i, name.size()) != name) continue;
      out += Encode(value, json);
      // Jumps behind the placeholder: in "m={mobile}" the match is at 2 and the scan goes on at
      // 10. Text that matches none of the three names is copied as it stands.
      i += name.size();
      replaced = true;
      break;
    }
    if (!replaced) out += body[i++];
  }
  return out;
}

TVelSendOutcome TVelHttpSmsGateway::Send(const QString& Mobile, const QString& Caption, const QString& Content) const {
  const QUrl url(FSettings.GatewayUrl.trimmed());
  // curl can handle other schemes too, so the address is limited to HTTP and HTTPS with a host
  // here.
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
    return {false, QStringLiteral("短信网关地址无效")};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {false, QStringLiteral("无法初始化网络连接")};
  TVelOutboxSender::SetUpTransfer(curl.get(), int(FSettings.Timeout));
  const QByteArray address = url.toEncoded();
  const QByteArray body = Body(Mobile, Caption, Content).toUtf8();
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  // curl keeps only the pointer, so body must live until the transfer is done.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(body.size()));
  curl_slist* headers = nullptr;
  const QByteArray type = IsJson(FSettings.ContentType) ? QByteArray("Content-Type: application/json; charset=utf-8")
                                                        : QByteArray("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  headers = curl_slist_append(headers, type.constData());
  QByteArray auth;
  // A header name with a line break would smuggle in another header.
  const QString header = FSettings.AuthHeader.trimmed();
  // When one of the two is empty or holds a line break, the request goes out without this header.
  if (!header.isEmpty() && !FSettings.AuthToken.isEmpty() && !header.contains(QLatin1Char('\n')) && !header.contains(QLatin1Char('\r')) &&
      !FSettings.AuthToken.contains(QLatin1Char('\n')) && !FSettings.AuthToken.contains(QLatin1Char('\r'))) {
    auth = (header + QStringLiteral(": ") + FSettings.AuthToken).toUtf8();
    headers = curl_slist_append(headers, auth.constData());
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  QByteArray answer;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectAnswer);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
  const CURLcode rc = curl_easy_perform(curl.get());
  // curl does not copy the header list, so it is freed only after the transfer, and before the
  // first return that follows.
  curl_slist_free_all(headers);
  if (rc != CURLE_OK) return {false, QString::fromUtf8(curl_easy_strerror(rc))};
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  const QString text = QString::fromUtf8(answer).trimmed();
  if (status < 200 || status > 299) return {false, QStringLiteral("HTTP %1 %2").arg(status).arg(text.left(200))};
  // A gateway may answer 200 and still report a failure in its text. The search minds capitals; an
  // empty setting skips it, and the status alone decides.
  if (!FSettings.SuccessText.isEmpty() && !text.contains(FSettings.SuccessText))
    return {false, QStringLiteral("网关未确认：%1").arg(text.left(200))};
  return {true, text.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : text.left(255)};
}
