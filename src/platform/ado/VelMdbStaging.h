#pragma once
// Legacy Access (Jet) files, read on Linux: the one place that reads them.
// The file is handed to velmor-mdbstage, a program of its own (a damaged or
// hostile file can end that program, never this one), which copies its user
// tables into a private SQLite file; the copy then opens as an Access kind
// connection, read-only.
#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;
class TVelConnection;

class TVelMdbStaging {
public:
  // Rows read so far and rows in all.
  using TProgress = std::function<void(qint64 done, qint64 total)>;
  // Asked now and then; true stops the reading.
  using TCancel = std::function<bool()>;

  TVelMdbStaging();
  ~TVelMdbStaging();  // removes the copy and its folder
  TVelMdbStaging(const TVelMdbStaging&) = delete;
  TVelMdbStaging& operator=(const TVelMdbStaging&) = delete;

  // A Jet 3/4 or ACE file, by the signature of its first page (whatever its
  // name ends with).
  static bool IsJetFile(const QString& fileName);
  // Copies the file's tables; answers the copy's path. A file that cannot be
  // read whole raises EVelError "无法读取 Access 数据库 %1：%2" and leaves no
  // copy behind.
  QString Stage(const QString& fileName, const TProgress& progress = {}, const TCancel& cancel = {});
  QString StagedFile() const { return FStaged; }
  // The copy as an Access kind connection, read-only.
  std::unique_ptr<TVelConnection> Open() const;

  // The reader program: velmor-mdbstage beside this program, else in the
  // staged program folder named by VELMOR_STAGE_DIR.
  static QString DefaultProgram();
  void SetProgram(const QString& program) { FProgram = program; }
  // The time the reader may take, in ms; 0 scales it by the file's size.
  void SetTimeLimit(int ms) { FTimeLimit = ms; }

private:
  void Discard();

  QString FProgram;
  int FTimeLimit = 0;
  std::unique_ptr<QTemporaryDir> FDir;
  QString FStaged;
};
