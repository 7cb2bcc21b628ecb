/*
 * Runs a server-side backup or restore through one callback that takes a method name and a packed
 * parameter string. A handle from the server's answer ties the later calls together. A backup is
 * staged and polled to its end before its pieces are fetched; a restore uploads its pieces first,
 * asks for them to be applied and then polls. Both feed a SHA-256 digest piece by piece, so the
 * whole file is not held in memory. Refusals and stops leave as EVelError.
 */
#include "core/VelBackupPieces.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelTransporter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <algorithm>

namespace VelBackupPiecesImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QVariant Session(std::initializer_list<std::pair<const char*, QVariant>> values) {
  TVelParameters p;
  for (const auto& [name, value] : values) p.SetValue(S(name), value);
  return p.Str();
}

QString Text(const TVelCallResult& r, const char* name) { return TVelParameters(r.rstrs).GetValue(S(name)).toString(); }

}  // namespace VelBackupPiecesImpl

using namespace VelBackupPiecesImpl;

// The floor is applied last and wins over the half: a limit of 10 MiB gives 5 MiB, 32 MiB gives 8
// MiB, and 100 KiB, zero or less gives 64 KiB.
qint64 VelBackupPieceBytes(qint64 blockLimit) {
  return std::max<qint64>(64 * 1024, std::min<qint64>(qint64(8) * 1024 * 1024, blockLimit / 2));
}

qint64 VelBackupPieceBytes() {
  const TVelWireSettings wire = VelWireSettings();
  return VelBackupPieceBytes(std::min(wire.MaxStreamBytes, wire.MaxInflatedBytes));
}

TVelCallResult TVelBackupPieces::Call(const QString& method, const QVariant& session) {
  TVelCallResult r = FCall(method, session);
  if (r.result != 1) throw EVelError(r.rststr.isEmpty() ? S("%1 失败。").arg(method) : r.rststr);
  return r;
}

TVelCallResult TVelBackupPieces::Wait(const QString& method, const QString& handle, bool mayStop) {
  for (;;) {
    TVelCallResult r = Call(method, Session({{"DBHandle", handle}}));
    const QString state = Text(r, "DBState");
    // An empty state never equals the finished one, so without this check the loop would poll on.
    if (state.isEmpty()) throw EVelError(S("业务服务器没有回答备份的进度。"));
    const bool done = state == S("完成");
    // A restore past its check runs to its end.
    const bool stoppable = mayStop && !done && Text(r, "DBPass") != QLatin1String("2");
    // The callback also sees the final answer, but its false is then ignored because the work is
    // already finished.
    if (FOnProgress && !FOnProgress(Text(r, "DBDone").toLongLong(), Text(r, "DBTotal").toLongLong(), Text(r, "DBTable")) &&
        stoppable) {
      // FCall rather than Call: a refused cancel must not replace the message that the user
      // stopped.
      FCall(method, Session({{"DBHandle", handle}, {"DBCancel", S("是")}}));
      throw EVelError(S("已取消"));
    }
    if (done) return r;
    QCoreApplication::processEvents();
    QThread::msleep(FPollMs);
  }
}

void TVelBackupPieces::BackupToFile(const QString& file) {
  const QString handle = Text(Call(S("Backup"), Session({{"DBPieces", S("是")}})), "DBHandle");
  const TVelCallResult done = Wait(S("Backup"), handle, true);
  const qint64 size = Text(done, "DBSize").toLongLong();
  const QString hash = Text(done, "DBHash");
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) throw EVelError(S("无法写入文件 %1。").arg(file));
  QFile::setPermissions(out.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QCryptographicHash digest(QCryptographicHash::Sha256);
  qint64 offset = 0;
  while (offset < size) {
    const TVelCallResult piece = Call(S("Backup"), Session({{"DBHandle", handle}, {"DBOffset", offset}}));
    const QByteArray bytes = TVelParameters(piece.rstrs).GetValue(S("DBContent")).toByteArray();
    // An empty piece counts as a failure, since it would leave offset unchanged and repeat the
    // same request.
    if (bytes.isEmpty() || out.write(bytes) != bytes.size()) {
      out.cancelWriting();
      throw EVelError(S("无法写入文件 %1。").arg(file));
    }
    digest.addData(bytes);
    offset += bytes.size();
    QCoreApplication::processEvents();
  }
  // A last piece that runs past size also ends the loop, hence the test for equality. The hex made
  // here is lower case and the comparison is exact, so DBHash must be lower case too.
  if (offset != size || QString::fromLatin1(digest.result().toHex()) != hash) {
    out.cancelWriting();
    throw EVelError(S("收到的备份数据不完整或已损坏，没有保存。"));
  }
  if (!out.commit()) throw EVelError(S("无法写入文件 %1。").arg(file));
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString TVelBackupPieces::RestoreFromFile(const QString& file, bool& relogon) {
  relogon = false;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) throw EVelError(S("无法读取文件 %1。").arg(file));
  QCryptographicHash digest(QCryptographicHash::Sha256);
  QString handle;
  qint64 offset = 0;
  const qint64 size = in.size();
  // The body runs once even for an empty file, because the answer to a piece supplies the handle
  // that the apply call needs.
  do {
    const QByteArray bytes = in.read(FPieceBytes);
    if (bytes.isEmpty() && offset < size) throw EVelError(S("无法读取文件 %1。").arg(file));
    digest.addData(bytes);
    const TVelCallResult r =
        handle.isEmpty() ? Call(S("Restore"), Session({{"DBOffset", offset}, {"DBContent", bytes}}))
                         : Call(S("Restore"), Session({{"DBHandle", handle}, {"DBOffset", offset}, {"DBContent", bytes}}));
    handle = Text(r, "DBHandle");
    offset += bytes.size();
    if (FOnProgress && !FOnProgress(0, 0, S("发送备份文件")) ) {
      FCall(S("Restore"), Session({{"DBHandle", handle}, {"DBCancel", S("是")}}));
      throw EVelError(S("已取消"));
    }
  } while (offset < size);
  Call(S("Restore"), Session({{"DBHandle", handle},
                              {"DBApply", S("是")},
                              {"DBSize", size},
                              {"DBHash", QString::fromLatin1(digest.result().toHex())}}));
  const TVelCallResult done = Wait(S("Restore"), handle, true);
  relogon = Text(done, "DBRelogon") == S("是");
  return done.rststr;
}
