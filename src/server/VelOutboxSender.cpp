/*
 * Works through an outbox table one row at a time, leaves the sending to a callback and records
 * the outcome in the same row. The row's sStatus is what keeps passes and servers apart, so it
 * must change to the claimed state before the callback runs. The transfer settings and the two
 * masks are helpers for the code that sends and logs.
 */
#include "server/VelOutboxSender.h"

#include "platform/ado/VelConnection.h"

#include <curl/curl.h>

namespace {

QString OT(const char* utf8) { return QString::fromUtf8(utf8); }
QString Stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

}  // namespace

int TVelOutboxSender::SendWaiting(TVelConnection& Db, const TSend& Send, const QDateTime& Now, int Limit) {
  // A claim older than ten minutes: the result is unknown.
  Db.Execute(OT("UPDATE %1 SET sStatus = ?, sResult = ? WHERE sStatus = ? AND sSendTime < ?").arg(FTable),
             {OT("发送失败"), OT("发送结果未知"), OT("正在发送"), Stamp(Now.addSecs(-600))});
  TVelRecordsetPtr waiting =
      Db.Query(OT("SELECT rid FROM %1 WHERE sStatus = ? ORDER BY rid").arg(FTable), {OT("等待发送")});
  QList<qint64> rids;
  for (waiting->First(); !waiting->Eof() && rids.size() < Limit; waiting->Next()) rids << waiting->AsInteger(0);
  int sent = 0;
  for (const qint64 rid : rids) {
    // Only the server whose update finds the task still waiting sends it.
    const int claimed = Db.Execute(OT("UPDATE %1 SET sStatus = ?, sSendTime = ? WHERE rid = ? AND sStatus = ?").arg(FTable),
                                   {OT("正在发送"), Stamp(Now), rid, OT("等待发送")});
    // Zero rows changed means the task was claimed elsewhere or is no longer waiting.
    if (claimed != 1) continue;
    TVelRecordsetPtr task = Db.Query(OT("SELECT * FROM %1 WHERE rid = ?").arg(FTable), {rid});
    if (task->IsEmpty()) continue;
    task->First();
    TVelSendOutcome outcome;
    try {
      outcome = Send(*task);
    } catch (const std::exception& e) {
      // Final stays false, so a throwing callback uses up one try like an ordinary failure.
      outcome = {false, QString::fromLocal8Bit(e.what())};
    }
    const int tries = int(task->AsInteger(OT("iTries"))) + 1;
    // With MaxTries 3, a row whose iTries is 2 makes tries 3 and fails; at 1 it waits again.
    QString status = outcome.Sent ? OT("已发送") : (outcome.Final || tries >= FMaxTries) ? OT("发送失败") : OT("等待发送");
    Db.Execute(OT("UPDATE %1 SET sStatus = ?, sSendTime = ?, sResult = ?, iTries = ? WHERE rid = ?").arg(FTable),
               {status, outcome.Sent ? Stamp(Now) : QString(), outcome.Result.left(255), tries, rid});
    if (outcome.Sent) ++sent;
  }
  return sent;
}

void TVelOutboxSender::SetUpTransfer(void* Curl, int TimeoutSeconds, const char* Protocols) {
  CURL* c = static_cast<CURL*>(Curl);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, Protocols);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Connecting gets at most 10 seconds of the total: 30 gives 10 and 30, 5 gives 5 and 5.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(std::min(TimeoutSeconds, 10)));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long(TimeoutSeconds));
}

QString VelMaskedNumber(const QString& Number) {
  QString digits;
  for (const QChar ch : Number)
    if (ch.isDigit()) digits += ch;
  return QStringLiteral("***") + digits.right(4);
}

QString VelMaskedAddress(const QString& Address) {
  const qsizetype at = Address.lastIndexOf(QLatin1Char('@'));
  // Covers both a missing @ and one in first place, where no first character could be shown.
  if (at <= 0) return QStringLiteral("***");
  return Address.left(1) + QStringLiteral("***") + Address.mid(at);
}
