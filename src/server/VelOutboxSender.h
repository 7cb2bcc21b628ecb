#pragma once
// Sends the waiting tasks of an outbox table of a suite (the SMS outbox
// sys_sms_task; the mail outbox reuses it). Several application servers
// may serve one PostgreSQL suite: a task is claimed by a conditional
// update 等待发送 → 正在发送, so only one of them sends it. A task ends
// 已发送 with the time, or goes back to 等待发送 with the reason until it
// has been tried MaxTries times, then 发送失败. A task left 正在发送 for
// ten minutes (a server that stopped while sending) becomes 发送失败
// "发送结果未知": it may have gone out, so it is never sent again blindly.
#include "platform/ado/VelRecordset.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TVelConnection;

struct TVelSendOutcome {
  bool Sent = false;
  QString Result;  // what the gateway answered, or why it failed
  // The peer refused the task for good (a mail server's 5xx): it fails at
  // once instead of waiting for another try.
  bool Final = false;
};

class TVelOutboxSender {
public:
  explicit TVelOutboxSender(QString Table) : FTable(std::move(Table)) {}
  virtual ~TVelOutboxSender() = default;

  int MaxTries() const { return FMaxTries; }
  void SetMaxTries(int Value) { FMaxTries = std::max(1, Value); }

  // Sends one task, given its row (every column of the table).
  using TSend = std::function<TVelSendOutcome(const TVelRecordset& Task)>;
  // One pass over the table at Now: stale claims fail, then up to Limit
  // waiting tasks are claimed and sent in the order they were made. The
  // number of tasks sent.
  int SendWaiting(TVelConnection& Db, const TSend& Send, const QDateTime& Now, int Limit = 100);

  // The libcurl settings both senders share: TLS peer and host verified,
  // no redirects, only the protocols named, connect and total time-outs.
  static void SetUpTransfer(void* Curl, int TimeoutSeconds, const char* Protocols = "http,https");

private:
  QString FTable;
  int FMaxTries = 3;
};

// Masks a mobile number for the log: its last four digits only.
QString VelMaskedNumber(const QString& Number);
// Masks a mail address for the log: its first character and its domain.
QString VelMaskedAddress(const QString& Address);
