/*
 * Supplies the temporary folder's path and runs a program to its end, with its output going to
 * this process's own channels.
 */
#include "base/VelProcess.h"

#include "base/VelError.h"

#include <QDir>
#include <QProcess>

QString GetTempDirectory() {
  QString dir = QDir::tempPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

int RunAndWait(const QString& Program, const QStringList& Arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  // A program that reads its input meets the end at once instead of waiting.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(Program, Arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted(-1)) throw EVelError(QStringLiteral("执行任务出错"));
  process.waitForFinished(-1);
  // exitCode means nothing after a crash, so this is tested first.
  if (process.exitStatus() == QProcess::CrashExit) return -1;
  return process.exitCode();
}
