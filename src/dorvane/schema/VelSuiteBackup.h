#pragma once
// Backup and restore of a whole account suite, the same for both engines,
// for a suite of any size.
//
// A backup (format 2) is "VELBAK", the format number, then frames: the
// schema version with the number of rows in all; per table its name and
// fields, then its rows in chunks of at most 4,096 rows or 4 MiB, each
// deflated on its own; an end frame with every table's row count; last the
// SHA-256 of all frames. The suite's own tables come first, then every
// business table a data design or element names. Log-on sessions are not
// part of it. The writer reads one chunk at a time inside the caller's
// transaction (one consistent snapshot) while a few threads deflate the
// chunks read before, so memory stays at a few chunks.
//
// A restore reads the backup twice. Pass 1 checks everything (magic,
// format, frames, tables and columns known to the suite or a design, the
// counts, the digest) without touching the suite. Pass 2 replaces the rows
// of every table inside the caller's transaction through the connection's
// bulk path; a business table the suite lacks is made from the restored
// data designs; a backup of an older schema version is upgraded in the same
// transaction; identities are numbered after. Anything wrong in either pass
// raises, and the caller's rollback leaves the suite as it was. Format-1
// files (one deflated content) are still read.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "base/VelError.h"

class QIODevice;
class TVelConnection;

// A backup or a restore stopped by its caller: nothing was written.
class EVelBackupCancelled : public EVelError {
public:
  EVelBackupCancelled() : EVelError(QStringLiteral("已取消")) {}
};

// Where a backup or a restore is: the pass (0 backup, 1 check, 2 apply),
// rows done of all rows, the table at hand.
struct TVelBackupStep {
  int Pass = 0;
  qint64 Done = 0;
  qint64 Total = 0;
  QString Table;
};
// Answers false to stop (honoured while writing and in pass 1; pass 2 runs
// to its end or fails).
using TVelBackupProgress = std::function<bool(const TVelBackupStep&)>;

class TVelSuiteBackupWriter {
public:
  explicit TVelSuiteBackupWriter(TVelConnection& connection) : FConnection(connection) {}
  void SetOnProgress(TVelBackupProgress progress) { FOnProgress = std::move(progress); }
  // Rows per chunk and bytes per chunk (before deflating) at most.
  void SetChunkLimits(int rows, qint64 bytes) {
    FChunkRows = rows;
    FChunkBytes = bytes;
  }
  // Bytes the backup may take at most (0: no limit); beyond, Write raises
  // "帐套数据超过 %1 MB，请使用分段备份。".
  void SetSizeLimit(qint64 bytes) { FSizeLimit = bytes; }
  // Writes the backup to a device; raises EVelBackupCancelled when stopped.
  void Write(QIODevice& out);
  // Writes a file under a temporary name beside it (0600), which becomes
  // the file only when whole: a failure or a stop leaves no file behind and
  // an older file of that name as it was.
  void WriteFile(const QString& file);

private:
  TVelConnection& FConnection;
  TVelBackupProgress FOnProgress;
  int FChunkRows = 4096;
  qint64 FChunkBytes = qint64(4) * 1024 * 1024;
  qint64 FSizeLimit = 0;
};

class TVelSuiteBackupReader {
public:
  // The device must be open for reading and seekable (a file, a buffer).
  explicit TVelSuiteBackupReader(QIODevice& in);
  ~TVelSuiteBackupReader();
  void SetOnProgress(TVelBackupProgress progress) { FOnProgress = std::move(progress); }
  // Pass 1: raises EVelError ("备份文件已损坏…" and the like) or
  // EVelBackupCancelled; changes nothing.
  void Check(TVelConnection& connection);
  // Pass 2 (after Check, in the caller's transaction).
  void Apply(TVelConnection& connection);
  // Check, then Apply.
  void Restore(TVelConnection& connection);
  int Format() const { return FFormat; }
  qint64 TotalRows() const { return FTotalRows; }

private:
  struct TState;
  std::unique_ptr<TState> FState;
  QIODevice& FIn;
  TVelBackupProgress FOnProgress;
  int FFormat = 0;
  int FVersion = 0;
  qint64 FTotalRows = 0;
  bool FChecked = false;
};

namespace VelSuiteBackup {

// The whole backup in memory (small suites, the whole-content call), at
// most sizeLimit bytes (0: no limit).
QByteArray Backup(TVelConnection& connection, qint64 sizeLimit = 0);
// Check, then replace, from a backup in memory.
void Restore(TVelConnection& connection, const QByteArray& backup);

}  // namespace VelSuiteBackup
