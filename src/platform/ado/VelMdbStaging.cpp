/*
 * Copies an Access file into a SQLite file by running a separate reader process, then opens that
 * copy read-only. Stage drops any earlier copy, checks the signature, makes a temporary folder,
 * and polls the reader for progress, cancelling and time-out. Only a run that passes every check
 * sets FStaged, which Open depends on; a failure removes the folder and raises an error with the
 * reason.
 */
#include "platform/ado/VelMdbStaging.h"

#include "base/VelError.h"
#include "platform/ado/VelConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

QString MsText(const char* utf8) { return QString::fromUtf8(utf8); }

EVelError Refusal(const QString& fileName, const QString& why) {
  // Both values go into one arg call, so a file name that itself contains "%2" is not filled in
  // again.
  return EVelError(MsText("无法读取 Access 数据库 %1：%2").arg(QDir::toNativeSeparators(fileName), why));
}

// "progress <done> <total>" lines of the reader.
void ReportProgress(QByteArray& pending, const TVelMdbStaging::TProgress& progress) {
  qsizetype end;
  // Only whole lines are taken; a partial one waits in pending for the next read. "progress 5
  // 10\nprog" reports 5 of 10 and leaves "prog".
  while ((end = pending.indexOf('\n')) >= 0) {
    const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
    pending.remove(0, end + 1);
    if (progress && words.size() == 3 && words[0] == "progress") progress(words[1].toLongLong(), words[2].toLongLong());
  }
}

// The reader's own reason: its last "error: " line.
QString ReaderReason(const QByteArray& errors) {
  // Searched from the end, and the 7 characters of "error: " are cut off. Empty when no line has
  // that prefix; Stage then names the exit code.
  const QList<QByteArray> lines = errors.split('\n');
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if (it->startsWith("error: ")) return QString::fromUtf8(it->mid(7)).trimmed();
  return {};
}

}  // namespace

// Constructor and destructor are defined here because the header only declares QTemporaryDir, and
// the unique_ptr needs the whole type to delete it.
TVelMdbStaging::TVelMdbStaging() = default;

TVelMdbStaging::~TVelMdbStaging() { Discard(); }

void TVelMdbStaging::Discard() {
  FStaged.clear();
  FDir.reset();  // removes the folder with whatever is in it
}

bool TVelMdbStaging::IsJetFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // 24 bytes cover the zero first byte and the 15-character name at offset 4; a shorter file is
  // refused.
  const QByteArray head = f.read(0x18);
  return head.size() == 0x18 && head[0] == '\0' &&
         (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

QString TVelMdbStaging::DefaultProgram() {
  const QString name = QStringLiteral("velmor-mdbstage");
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
  if (QFileInfo(beside).isExecutable()) return beside;
  const QString stage = qEnvironmentVariable("VELMOR_STAGE_DIR");
  if (!stage.isEmpty() && QFileInfo(QDir(stage).filePath(name)).isExecutable()) return QDir(stage).filePath(name);
  return {};
}

QString TVelMdbStaging::Stage(const QString& fileName, const TProgress& progress, const TCancel& cancel) {
  // The path from an earlier Stage is gone from here on, even if this call fails.
  Discard();
  if (!IsJetFile(fileName)) throw Refusal(fileName, MsText("不是 Access 数据库文件"));
  const QString program = FProgram.isEmpty() ? DefaultProgram() : FProgram;
  if (program.isEmpty() || !QFileInfo(program).isExecutable())
    throw Refusal(fileName, MsText("找不到读取程序 velmor-mdbstage"));
  // A folder of this user's own (0700), removed with this object.
  FDir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("velmor-mdb-XXXXXX")));
  if (!FDir->isValid()) {
    Discard();
    throw Refusal(fileName, MsText("无法建立临时文件夹"));
  }
  QFile::setPermissions(FDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString target = FDir->filePath(QStringLiteral("staged.db"));

  QProcess reader;
  // The reader takes a Jet 3 file's code page from the file itself
  // (GB18030 when it records none).
  reader.setProgram(program);
  reader.setArguments({fileName, target});
  reader.start(QIODevice::ReadOnly);
  if (!reader.waitForStarted(30000)) {
    Discard();
    throw Refusal(fileName, reader.errorString());
  }
  // A minute, and two seconds more for every megabyte.
  const qint64 limit = FTimeLimit > 0 ? FTimeLimit : 60000 + QFileInfo(fileName).size() / (1 << 20) * 2000;
  // Time counts from the reader's start. With no limit set, a 10 MB file gets 60000 + 10 * 2000 =
  // 80000 ms; a part of a megabyte adds nothing.
  QElapsedTimer clock;
  clock.start();
  QByteArray pending, errors;
  QString stopped;
  // Waits in slices of 100 ms so that progress, cancel and the limit are looked at in between.
  while (!reader.waitForFinished(100)) {
    // waitForFinished also answers false for a process that has already ended; without this check
    // the loop would run on until the time limit.
    if (reader.state() == QProcess::NotRunning) break;
    pending += reader.readAllStandardOutput();
    errors += reader.readAllStandardError();
    ReportProgress(pending, progress);
    if (cancel && cancel())
      stopped = MsText("已取消");
    else if (clock.elapsed() > limit)
      stopped = MsText("读取超时");
    if (!stopped.isEmpty()) {
      reader.kill();
      // Gives the killed reader up to five seconds to end before its folder is removed.
      reader.waitForFinished(5000);
      break;
    }
  }
  // Picks up what the reader wrote after the last poll, including its closing error line.
  pending += reader.readAllStandardOutput();
  errors += reader.readAllStandardError();
  ReportProgress(pending, progress);
  // A cancel or time-out keeps its own reason, as the kill would otherwise read as a crash. The
  // crash test comes first because an exit code means something only after a normal exit.
  if (stopped.isEmpty()) {
    if (reader.exitStatus() == QProcess::CrashExit)
      stopped = MsText("读取程序异常终止");
    else if (reader.exitCode() != 0)
      stopped = ReaderReason(errors).isEmpty() ? MsText("读取程序返回 %1").arg(reader.exitCode()) : ReaderReason(errors);
    else if (!QFileInfo::exists(target))
      stopped = MsText("读取程序没有写出数据");
  }
  if (!stopped.isEmpty()) {
    Discard();
    throw Refusal(fileName, stopped);
  }
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  FStaged = target;
  return target;
}

std::unique_ptr<TVelConnection> TVelMdbStaging::Open() const {
  // The connection reads a file in this object's folder, so keep the object alive, and do not call
  // Stage again, while the connection is in use.
  if (FStaged.isEmpty()) throw EVelError(MsText("没有读入的 Access 数据库"));
  TVelOpenOptions options;
  options.ReadOnly = true;
  return TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + FStaged, options);
}
