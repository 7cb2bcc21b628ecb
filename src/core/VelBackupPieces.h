#pragma once
// The client's side of a backup or restore that travels in pieces (server
// mode): the business server stages the backup and hands it out piece by
// piece; a restore sends the file piece by piece and has it applied, while
// the client polls with the handle and shows the progress.
#include "platform/com/VelBusinessServer.h"

#include <QString>
#include <QVariant>
#include <functional>

// The largest piece of a staged backup on the wire: 8 MiB, or less where
// the block limits are smaller (half of the smallest).
qint64 VelBackupPieceBytes(qint64 blockLimit);
// The same for this process's wire settings.
qint64 VelBackupPieceBytes();

class TVelBackupPieces {
public:
  // One call of the system object's method ("Backup" or "Restore") with a
  // session parameter string.
  using TCall = std::function<TVelCallResult(const QString& method, const QVariant& session)>;
  // Rows done of all, the table at hand; answers false to stop.
  using TProgress = std::function<bool(qint64 done, qint64 total, const QString& table)>;

  TVelBackupPieces(TCall call, qint64 pieceBytes) : FCall(std::move(call)), FPieceBytes(pieceBytes) {}
  void SetOnProgress(TProgress progress) { FOnProgress = std::move(progress); }
  // Milliseconds between two questions about the progress.
  void SetPollMs(int ms) { FPollMs = ms; }

  // Stages the backup and fetches it into the file (a temporary name
  // beside it, 0600, renamed when whole and its digest checked). Raises
  // EVelError with the server's message, or "已取消" when stopped (the
  // staged file is dropped and no file is left).
  void BackupToFile(const QString& file);
  // Sends the file, has it applied and waits for the end; answers the
  // server's closing message. relogon: the caller's session is over.
  QString RestoreFromFile(const QString& file, bool& relogon);

private:
  TVelCallResult Call(const QString& method, const QVariant& session);
  // Polls a handle until its work is done; false when stopped.
  TVelCallResult Wait(const QString& method, const QString& handle, bool mayStop);
  TCall FCall;
  qint64 FPieceBytes;
  TProgress FOnProgress;
  int FPollMs = 200;
};
