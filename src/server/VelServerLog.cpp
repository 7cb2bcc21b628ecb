/*
 * Stamps log lines with the time and keeps the newest ones for saving, while views get them in
 * batches. Write adds each accepted line to both the kept lines and the pending batch under one
 * mutex, and the first line of a batch queues a FlushBatch that emits it. Lines copies the kept
 * lines under the same mutex, and Save works from that copy.
 */
#include "server/VelServerLog.h"

#include "base/VelError.h"
#include "server/VelServerConfiguration.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringEncoder>
#include <cstdio>

TVelLog::TVelLog(const VelServer::TVelApplicationSettings* Settings, QObject* Parent)
    : QObject(Parent), FSettings(Settings) {}

TVelLog::~TVelLog() = default;

void TVelLog::Write(const QString& S, bool Important) {
  if (!Important && FSettings && !FSettings->ShowLog()) return;
  const QString line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("    ") + S;
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FLines.push_back(line);
    if (FLines.size() > size_t(kMaxLines)) FLines.pop_front();
    FBatch << line;
    if (FBatch.size() > kMaxLines) FBatch.removeFirst();
    // If 50 lines arrive before FlushBatch runs, only the first finds the flag clear, so one call
    // is queued, not 50.
    if (!FBatchPosted) post = FBatchPosted = true;
    if (FEcho) {
      const QByteArray bytes = line.toUtf8() + '\n';
      std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
      std::fflush(stderr);
    }
  }
  if (post) QMetaObject::invokeMethod(this, &TVelLog::FlushBatch, Qt::QueuedConnection);
}

void TVelLog::FlushBatch() {
  QStringList batch;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    batch.swap(FBatch);
    FBatchPosted = false;
  }
  // Emitted after unlocking: a directly connected slot may call Write or Lines, which take the
  // same non-recursive mutex.
  if (!batch.isEmpty()) emit LinesAdded(batch);
}

QStringList TVelLog::Lines() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return QStringList(FLines.begin(), FLines.end());
}

void TVelLog::Save(const QString& FileName) const {
  QString text;
  for (const QString& l : Lines()) text += l + QLatin1Char('\n');
  QStringEncoder encoder("GB18030");
  const QByteArray bytes = encoder.encode(text);
  QSaveFile f(FileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EVelError(QStringLiteral("无法保存日志文件 %1：%2").arg(FileName, f.errorString()));
}
