#pragma once
// Backups and restores of the system object that travel in pieces.
//
// Backup with "DBPieces" = "是" stages the backup into a private file (0600,
// below the server's Temp folder) on a task thread with a connection of its
// own, and answers "DBHandle". Calls with the handle answer the progress
// ("DBState", "DBDone", "DBTotal", "DBTable"), then "DBSize" and "DBHash"
// (SHA-256, hexadecimal); calls that add "DBOffset" answer "DBContent", a
// piece of at most VelBackupPieceBytes; the last piece removes the file.
//
// Restore takes pieces ("DBOffset" and "DBContent", then with "DBHandle")
// into a staged file and, on "DBApply" = "是" with the matching "DBSize" and
// "DBHash", checks the whole file and then replaces the suite in one
// transaction on a task thread; calls with the handle answer its progress.
// "DBCancel" = "是" stops a backup, or a restore still checking, and drops
// the staged file.
//
// A handle belongs to the session that made it. Staged files go after the
// last piece, at the session's Logout, after 30 idle minutes and when a
// business server starts on the folder (TVelStagingFolder).
#include "core/VelBackupPieces.h"

#include <QString>
#include <memory>

class TVelCallContext;
class TVelConnection;
class TVelServeLock;

namespace VelBackupStaging {

// Whether a Backup or Restore call goes by pieces.
bool InPieces(const TVelCallContext& c);
// Whether the call names a restore this session started (it hears how its
// restore ended even when the restored suite gave its user a lower level).
bool OwnRestore(const TVelCallContext& c);
void Backup(TVelCallContext& c);
void Restore(TVelCallContext& c);
// A running restore's progress for the session that started it, answered
// from the staged record without opening the suite (the restore's task
// holds it while it applies the rows); false for any other call.
bool AnswerRestorePoll(TVelCallContext& c);
// The session ended: its staged files go.
void EndSession(const QString& tokenHash);
// Staged files below the folder that no handle of this process holds: all
// of them when Alone, else those nobody wrote to for a day (another server
// may be staging one).
void RemoveLeftovers(const QString& serverFolder, bool Alone = false);

// A business server's hold on its server folder's staged files, for as
// long as the server lives (a shared lock on "Temp/.velmor-staging.lock",
// which the system releases when the process ends, however it ends). At
// its start the staged files no handle of this process holds go: every one
// when no other business server holds the folder (a server killed while
// staging left them, backups and restores with whole suites in them),
// else those nobody wrote to for a day.
class TVelStagingFolder {
public:
  explicit TVelStagingFolder(const QString& serverFolder);
  ~TVelStagingFolder();
  TVelStagingFolder(const TVelStagingFolder&) = delete;
  TVelStagingFolder& operator=(const TVelStagingFolder&) = delete;

private:
  std::unique_ptr<TVelServeLock> FHold;
};
// After a restore, in its transaction: every other session ends; the
// caller's stays while its user is still there at level 3 or above.
// Answers whether it stays. EndOwnSession false: a caller that does not
// stay keeps its session until it was told (EndSession).
bool KeepCallerAfterRestore(TVelConnection& db, const QString& tokenHash, const QString& userCode, bool EndOwnSession = true);
void EndSession(TVelConnection& db, const QString& tokenHash);

}  // namespace VelBackupStaging
