/*
 * Keeps each backup or restore under way as a record in a process-wide registry, found by a random
 * handle and tied to the session that made it. Start runs the long work on a detached thread that
 * reports through the record, while later calls with the handle poll it, fetch or send pieces,
 * apply or cancel. The registry has one lock and each record another; where both are held, the
 * registry's is taken first. Drop is the one way out of the registry, and it shares the removal of
 * the file with the thread. TVelStagingFolder clears files that earlier servers left behind.
 */
#include "dorvane/objects/VelBackupStaging.h"

#include "base/VelError.h"
#include "core/VelCrypto.h"
#include "core/VelTransporter.h"
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/VelServeLock.h"
#include "dorvane/schema/VelSuiteBackup.h"
#include "dorvane/security/VelLogon.h"
#include "platform/ado/VelConnection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>
#include <map>
#include <memory>
#include <thread>

namespace VelBackupStagingImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kPrefix = QStringLiteral("velmor-stage-");
constexpr int kIdleMinutes = 30;

// A backup leaves Receiving within its first call; a restore stays there while pieces arrive and
// until "DBApply". No state leads back to Receiving, which is why pieces are refused once the work
// has begun.
enum class TStageState { Receiving, Running, Done, Failed };

// Handle, TokenHash, UserCode, IsRestore and File are set before the record enters the registry
// and do not change afterwards, so they are read without the record's lock. Stop and Dropped are
// atomic because Drop sets them before it takes that lock.
struct TStaged {
  QString Handle;
  QString TokenHash;
  QString UserCode;
  bool IsRestore = false;
  QString File;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Dropped{false};
  QMutex Lock;  // guards what follows
  TStageState State = TStageState::Receiving;
  int Pass = 0;
  qint64 Done = 0;
  qint64 Total = 0;
  QString Table;
  QString Error;
  bool CallerStays = true;
  // Size and Hash are filled by a backup only; a restore compares its file with the values sent.
  qint64 Size = 0;
  QString Hash;
  QDateTime LastUsed = QDateTime::currentDateTimeUtc();
};
using TStagedPtr = std::shared_ptr<TStaged>;

QMutex& RegistryLock() {
  static QMutex lock;
  return lock;
}
std::map<QString, TStagedPtr>& Registry() {
  static std::map<QString, TStagedPtr> staged;
  return staged;
}

// Drops a staged file: a task still running removes it when it ends.
void Drop(const TStagedPtr& s) {
  s->Stop = true;
  s->Dropped = true;
  {
    QMutexLocker lock(&RegistryLock());
    Registry().erase(s->Handle);
  }
  QMutexLocker lock(&s->Lock);
  if (s->State != TStageState::Running) QFile::remove(s->File);
}

// Staged files nobody asked for in half an hour go.
void RemoveIdle() {
  std::vector<TStagedPtr> idle;
  {
    QMutexLocker lock(&RegistryLock());
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kIdleMinutes * 60);
    for (const auto& [handle, s] : Registry()) {
      // The registry lock is held while the record's own is taken. Code holding a record's lock
      // must therefore not reach for the registry, or two threads could wait for each other.
      QMutexLocker own(&s->Lock);
      if (s->State != TStageState::Running && s->LastUsed < limit) idle.push_back(s);
    }
  }
  // Dropped only after the registry lock is released, because Drop takes it again and a QMutex is
  // not recursive by default.
  for (const TStagedPtr& s : idle) Drop(s);
}

QString TempFolder(const TVelCallContext& c) {
  const QString folder = QDir(c.Locator.ServerFolder()).filePath(QStringLiteral("Temp"));
  if (!QDir().mkpath(folder)) throw EVelError(S("无法建立临时目录 %1。").arg(folder));
  return folder;
}

TStagedPtr NewStaged(TVelCallContext& c, bool restore) {
  RemoveIdle();
  auto s = std::make_shared<TStaged>();
  s->Handle = VelRandomToken().left(32);
  s->TokenHash = c.User.TokenHash;
  s->UserCode = c.User.UserCode;
  s->IsRestore = restore;
  s->File = QDir(TempFolder(c)).filePath(kPrefix + s->Handle + QStringLiteral(".velbak"));
  QFile f(s->File);
  // NewOnly fails if the name already exists, so an existing file is never taken over. The
  // permissions are narrowed while the file is still empty, before suite data gets into it.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw EVelError(S("无法建立临时文件 %1。").arg(s->File));
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.close();
  QMutexLocker lock(&RegistryLock());
  Registry()[s->Handle] = s;
  return s;
}

// The caller's own staged file of that handle and kind.
TStagedPtr Find(TVelCallContext& c, bool restore) {
  RemoveIdle();
  const QString handle = c.SessionText(S("DBHandle")).trimmed();
  TStagedPtr s;
  {
    QMutexLocker lock(&RegistryLock());
    auto it = Registry().find(handle);
    if (it != Registry().end()) s = it->second;
  }
  if (!s || s->TokenHash != c.User.TokenHash || s->IsRestore != restore)
    throw EVelError(S("备份句柄无效或已过期，请重新开始。"));
  QMutexLocker lock(&s->Lock);
  s->LastUsed = QDateTime::currentDateTimeUtc();
  return s;
}

// The digest is lower-case hexadecimal, which is why Restore lowers the hash it is sent before
// comparing.
QString FileHash(const QString& file, qint64& size) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(S("无法读取临时文件。"));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) throw EVelError(S("无法读取临时文件。"));
  size = f.size();
  return QString::fromLatin1(hash.result().toHex());
}

bool Yes(const TVelCallContext& c, const char* name) { return c.SessionText(name).trimmed() == S("是"); }

// The task's progress into the staged record; false once stopped.
TVelBackupProgress Progress(const TStagedPtr& s) {
  // The callback holds its own shared pointer to the record, so it stays valid after Drop has
  // taken the record out of the registry. Its false answer is how a cancel or log-out reaches the
  // running work.
  return [s](const TVelBackupStep& step) {
    QMutexLocker lock(&s->Lock);
    s->Pass = step.Pass;
    s->Done = step.Done;
    s->Total = step.Total;
    s->Table = step.Table;
    return !s->Stop.load();
  };
}

// Runs work on a task thread with its own connection to the suite.
void Start(const TStagedPtr& s, const QString& connectionString, const TVelOpenOptions& options,
           std::function<void(TVelConnection&)> work) {
  {
    // Set before the thread exists, so a poll or a Drop right after Start already finds the work
    // running.
    QMutexLocker lock(&s->Lock);
    s->State = TStageState::Running;
  }
  // The thread owns copies of all it uses, as the call that started it ends first. An exception
  // must not leave the thread function, which would end the whole process, so errors are turned
  // into text for the next poll.
  std::thread([s, connectionString, options, work = std::move(work)] {
    QString error;
    try {
      TVelConnectionPtr db = TVelConnection::Open(connectionString, options);
      work(*db);
    } catch (const EVelError& e) {
      error = e.Message();
    } catch (const std::exception& e) {
      error = S("业务服务器内部错误：%1").arg(QString::fromUtf8(e.what()));
    }
    QMutexLocker lock(&s->Lock);
    s->State = error.isEmpty() ? TStageState::Done : TStageState::Failed;
    s->Error = error;
    s->LastUsed = QDateTime::currentDateTimeUtc();
    // A failed backup's file is of no use and goes at once. A failed restore's stays until the
    // poll that reports the error, or the idle limit, drops the record.
    if (s->Dropped || (error.size() && !s->IsRestore)) QFile::remove(s->File);
  }).detach();
}

// The staged work's progress into the answer (its lock held).
void FillProgress(const TStaged& s, TVelParameters& out) {
  out.SetValue(S("DBHandle"), s.Handle);
  out.SetValue(S("DBState"), s.State == TStageState::Done ? S("完成") : S("进行中"));
  out.SetValue(S("DBPass"), s.Pass);
  out.SetValue(S("DBDone"), s.Done);
  out.SetValue(S("DBTotal"), s.Total);
  out.SetValue(S("DBTable"), s.Table);
}

// Answers the progress; raises the task's error (and drops the file).
TStageState AnswerProgress(TVelCallContext& c, const TStagedPtr& s, TVelParameters& out) {
  QMutexLocker lock(&s->Lock);
  const TStageState state = s->State;
  if (state == TStageState::Failed) {
    const QString error = s->Error;
    // Drop takes this same lock, so it must be released first; the text was copied while it was
    // held.
    lock.unlock();
    Drop(s);
    throw EVelError(error);
  }
  FillProgress(*s, out);
  return state;
}

}  // namespace VelBackupStagingImpl

namespace VelBackupStaging {

using namespace VelBackupStagingImpl;

bool InPieces(const TVelCallContext& c) {
  return Yes(c, "DBPieces") || c.Session.Exists(S("DBHandle")) || c.Session.Exists(S("DBOffset"));
}

// Reads only fields that never change, so the registry lock is enough. It does not count as use
// and leaves the idle time running.
bool OwnRestore(const TVelCallContext& c) {
  const QString handle = c.SessionText(S("DBHandle")).trimmed();
  if (handle.isEmpty()) return false;
  QMutexLocker lock(&RegistryLock());
  auto it = Registry().find(handle);
  return it != Registry().end() && it->second->IsRestore && it->second->TokenHash == c.User.TokenHash;
}

void Backup(TVelCallContext& c) {
  TVelParameters out;
  if (!c.Session.Exists(S("DBHandle"))) {
    TStagedPtr s = NewStaged(c, false);
    Start(s, c.Db().ConnectionString(), c.Suite().OpenOptions, [s](TVelConnection& db) {
      TVelBeginOptions snapshot;
      snapshot.Immediate = false;
      snapshot.Snapshot = true;
      // One snapshot transaction spans the whole write, so the tables in the file belong to the
      // same moment even while others work on the suite.
      TVelTransaction tx(db, snapshot);
      TVelSuiteBackupWriter writer(db);
      writer.SetOnProgress(Progress(s));
      writer.WriteFile(s->File);
      tx.Commit();
      qint64 size = 0;
      const QString hash = FileHash(s->File, size);
      // Stored before Start marks the record Done, so a caller that sees Done also finds size and
      // hash.
      QMutexLocker lock(&s->Lock);
      s->Size = size;
      s->Hash = hash;
    });
    VelLogon::WriteLog(c, c.User.UserName, S("系统管理"), QString(), S("数据备份"));
    out.SetValue(S("DBHandle"), s->Handle);
    c.Answer(out.Str());
    return;
  }
  TStagedPtr s = Find(c, false);
  if (Yes(c, "DBCancel")) {
    Drop(s);
    c.Answer();
    return;
  }
  if (AnswerProgress(c, s, out) != TStageState::Done) {
    // A piece asked for too early is an error and not a progress answer, so the caller cannot take
    // the reply for data.
    if (c.Session.Exists(S("DBOffset"))) throw EVelError(S("备份还没有完成。"));
    c.Answer(out.Str());
    return;
  }
  qint64 size = 0;
  {
    QMutexLocker lock(&s->Lock);
    size = s->Size;
    out.SetValue(S("DBSize"), size);
    out.SetValue(S("DBHash"), s->Hash);
  }
  if (c.Session.Exists(S("DBOffset"))) {
    bool ok = false;
    const qint64 offset = c.SessionText(S("DBOffset")).toLongLong(&ok);
    if (!ok || offset < 0 || offset >= size) throw EVelError(S("备份数据的位置 %1 超出范围。").arg(c.SessionText(S("DBOffset"))));
    const qint64 limit = std::min({c.Options.MaxAnswerBytes, VelWireSettings().MaxStreamBytes, VelWireSettings().MaxInflatedBytes});
    QFile f(s->File);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) throw EVelError(S("无法读取临时文件。"));
    // With 2500 bytes and pieces of 1000, the offsets 0, 1000 and 2000 give 1000, 1000 and 500
    // bytes. At the third, 2000 + 500 reaches the size and the record is dropped, so the last
    // piece can be fetched only once.
    const QByteArray piece = f.read(std::min(VelBackupPieceBytes(limit), size - offset));
    // Closed before Drop, since Windows does not remove an open file.
    f.close();
    out.SetValue(S("DBOffset"), offset);
    out.SetValue(S("DBContent"), piece);
    if (offset + piece.size() >= size) Drop(s);
  }
  c.Answer(out.Str());
}

void Restore(TVelCallContext& c) {
  TVelParameters out;
  const bool hasHandle = c.Session.Exists(S("DBHandle"));
  if (!hasHandle && !c.Session.Exists(S("DBOffset"))) throw EVelError(S("没有收到备份数据，数据没有还原。"));
  // The first piece comes without a handle and creates the record; its answer carries the handle
  // the following pieces need.
  TStagedPtr s = hasHandle ? Find(c, true) : NewStaged(c, true);
  if (Yes(c, "DBCancel")) {
    {
      QMutexLocker lock(&s->Lock);
      // Pass 2 is past the point where a cancel is accepted; until then Drop's Stop flag ends the
      // work at its next progress report.
      if (s->State == TStageState::Running && s->Pass == 2) throw EVelError(S("数据正在还原，不能取消。"));
    }
    Drop(s);
    c.Answer();
    return;
  }
  TStageState state;
  {
    QMutexLocker lock(&s->Lock);
    state = s->State;
  }
  if (c.Session.Exists(S("DBOffset"))) {
    // One more piece.
    if (state != TStageState::Receiving) throw EVelError(S("还原已经开始，不能再接收备份数据。"));
    const QByteArray piece = c.Session.GetValue(S("DBContent")).toByteArray();
    bool ok = false;
    const qint64 offset = c.SessionText(S("DBOffset")).toLongLong(&ok);
    QFile f(s->File);
    if (!f.open(QIODevice::ReadWrite)) throw EVelError(S("无法写入临时文件。"));
    // Pieces must arrive in order without gaps: after two of 1000 bytes only offset 2000 is
    // accepted. The second one sent again with 1000 is refused, and the message names the position
    // expected.
    if (!ok || offset != f.size()) throw EVelError(S("备份数据的位置 %1 不对，应为 %2。").arg(c.SessionText(S("DBOffset"))).arg(f.size()));
    if (!f.seek(offset) || f.write(piece) != piece.size()) throw EVelError(S("无法写入临时文件。"));
    out.SetValue(S("DBHandle"), s->Handle);
    c.Answer(out.Str());
    return;
  }
  if (Yes(c, "DBApply")) {
    if (state != TStageState::Receiving) throw EVelError(S("还原已经开始。"));
    qint64 size = 0;
    const QString hash = FileHash(s->File, size);
    // Size and hash cover the whole file, so a lost or altered piece shows before the suite is
    // touched. A mismatch drops the record, and the upload has to start again from the first
    // piece.
    if (c.SessionText(S("DBSize")).toLongLong() != size || c.SessionText(S("DBHash")).trimmed().toLower() != hash) {
      Drop(s);
      throw EVelError(S("收到的备份数据不完整或已损坏，数据没有还原。"));
    }
    Start(s, c.Db().ConnectionString(), c.Suite().OpenOptions, [s](TVelConnection& db) {
      QFile f(s->File);
      if (!f.open(QIODevice::ReadOnly)) throw EVelError(S("无法读取临时文件。"));
      TVelTransaction tx(db);
      TVelSuiteBackupReader reader(f);
      reader.SetOnProgress(Progress(s));
      // Check goes through the file before Apply changes a row. An exception from either skips the
      // Commit and reaches the caller through the record's error.
      reader.Check(db);
      reader.Apply(db);
      // The caller learns the outcome with its next call: its session ends then.
      const bool stays = KeepCallerAfterRestore(db, s->TokenHash, s->UserCode, false);
      tx.Commit();
      QMutexLocker lock(&s->Lock);
      s->CallerStays = stays;
    });
    out.SetValue(S("DBHandle"), s->Handle);
    c.Answer(out.Str());
    return;
  }
  if (AnswerProgress(c, s, out) == TStageState::Done) {
    // The log entry or the end of the session is written with the write
    // lock; the staged record goes only once the call has it, so a call run
    // again for the lock still finds it.
    c.NeedWriteLock();
    bool stays = true;
    {
      QMutexLocker lock(&s->Lock);
      stays = s->CallerStays;
    }
    if (stays) VelLogon::WriteLog(c, c.User.UserName, S("系统管理"), QString(), S("数据还原"));
    else EndSession(c.Db(), s->TokenHash);
    // The outcome is told once: after this the handle is unknown. The local pointer s still keeps
    // the record alive to the end of the call.
    Drop(s);
    out.SetValue(S("DBRelogon"), stays ? S("否") : S("是"));
    c.Answer(out.Str(), stays ? S("数据还原完成") : S("数据还原完成，请重新登录。"));
    return;
  }
  c.Answer(out.Str());
}

// Does its own lookup instead of calling Find, so it needs only the session token and no loaded
// user. False sends the call on to Restore, as when the work has just ended and its outcome has to
// be raised or logged.
bool AnswerRestorePoll(TVelCallContext& c) {
  // Only the question how far a running restore is: pieces, the apply, a
  // cancel and the end go the usual way.
  const TVelParameters& in = c.Session;
  if (!in.Exists(S("DBHandle")) || in.Exists(S("DBOffset")) || in.Exists(S("DBApply")) || in.Exists(S("DBCancel")))
    return false;
  const QString token = c.GlobalText(S("用户信息.会话令牌"));
  if (token.isEmpty()) return false;
  TStagedPtr s;
  {
    QMutexLocker lock(&RegistryLock());
    auto it = Registry().find(c.SessionText(S("DBHandle")).trimmed());
    if (it != Registry().end()) s = it->second;
  }
  // The handle answers only the session that started the restore, whose
  // log-on and level were checked then; a log-out drops it.
  if (!s || !s->IsRestore || s->TokenHash != VelLogon::TokenHash(token)) return false;
  TVelParameters out;
  {
    QMutexLocker lock(&s->Lock);
    if (s->State != TStageState::Running) return false;
    // Polling counts as use, so the idle time runs from the last question and not from the start.
    s->LastUsed = QDateTime::currentDateTimeUtc();
    FillProgress(*s, out);
  }
  c.Answer(out.Str());
  return true;
}

// Collects first and drops afterwards, because Drop erases from the map being walked and takes the
// same lock. The overload with a connection ends the log-on row instead and leaves staged files
// alone.
void EndSession(const QString& tokenHash) {
  std::vector<TStagedPtr> own;
  {
    QMutexLocker lock(&RegistryLock());
    for (const auto& [handle, s] : Registry())
      if (s->TokenHash == tokenHash) own.push_back(s);
  }
  for (const TStagedPtr& s : own) Drop(s);
}

void RemoveLeftovers(const QString& serverFolder, bool Alone) {
  const QDir temp(QDir(serverFolder).filePath(QStringLiteral("Temp")));
  if (!temp.exists()) return;
  QMutexLocker lock(&RegistryLock());
  QSet<QString> held;
  for (const auto& [handle, s] : Registry()) held.insert(QFileInfo(s->File).fileName());
  // Another business server of the same program folder may be staging a
  // file right now: only a file nobody has written to for a day is a
  // leftover of a server that stopped.
  const QDateTime stale = QDateTime::currentDateTimeUtc().addDays(-1);
  // Only names with the staging prefix are considered, so the lock file and other contents of Temp
  // stay. Without Alone, a file last written 23 hours ago is kept and one of 25 hours goes; a file
  // held by this process stays in both cases.
  for (const QFileInfo& file : temp.entryInfoList({kPrefix + QStringLiteral("*")}, QDir::Files))
    if (!held.contains(file.fileName()) && (Alone || file.lastModified().toUTC() < stale)) QFile::remove(file.filePath());
}

TVelStagingFolder::TVelStagingFolder(const QString& serverFolder) {
  const QString temp = QDir(serverFolder).filePath(QStringLiteral("Temp"));
  // Without the folder there is nothing to clear or hold, and the server starts with FHold empty.
  if (!QDir().mkpath(temp)) return;
  const QString lockFile = QDir(temp).filePath(QStringLiteral(".velmor-staging.lock"));
  bool alone = false;
  {
    // Held alone while the files go, so no other server starts staging
    // meanwhile.
    const TVelServeLock sole(TVelServeLock::lmClear, lockFile);
    alone = sole.Acquired();
    if (alone) RemoveLeftovers(serverFolder, true);
  }
  // The block above has already released the sole lock when this one is taken on the same file.
  FHold = std::make_unique<TVelServeLock>(TVelServeLock::lmServe, lockFile);
  if (!alone) RemoveLeftovers(serverFolder, false);
}

// Defined here because the header only declares TVelServeLock, and unique_ptr needs the complete
// type to delete it.
TVelStagingFolder::~TVelStagingFolder() = default;

bool KeepCallerAfterRestore(TVelConnection& db, const QString& tokenHash, const QString& userCode, bool EndOwnSession) {
  db.ExecuteNative(S("DELETE FROM sys_logon WHERE sTokenHash <> ?"), {tokenHash});
  const TVelRecordsetPtr rs = db.QueryNative(S("SELECT iLevel FROM sys_user WHERE lower(sUserCode) = lower(?)"), {userCode});
  // The level is read from the restored sys_user: a user missing there, or now at level 2, does
  // not stay, whatever level the session had before.
  if (!rs->IsEmpty() && rs->IntegerAt(0, 0) >= 3) return true;
  if (EndOwnSession) EndSession(db, tokenHash);
  return false;
}

void EndSession(TVelConnection& db, const QString& tokenHash) {
  db.ExecuteNative(S("DELETE FROM sys_logon WHERE sTokenHash = ?"), {tokenHash});
}

}  // namespace VelBackupStaging
