#pragma once
// Backup ("数据备份") and restore ("数据还原") of an account suite.
//
// Server mode (a logged-on user): the business server stages the backup or
// applies the restore on a task of its own (Backup / Restore of the system
// object in pieces); the window moves the file piece by piece and shows the
// progress it polls.
// Single mode (the account-suite window, before anyone logs on, for a local
// suite): a worker thread of the window opens the suite's database itself
// and writes or reads the same backup format, for a suite file and a server
// database alike. A backup becomes the file only when whole; a restore is
// checked whole before it changes anything and replaces the rows in one
// transaction. The bar counts rows of the snapshot, the table in its text;
// 取消 stops a backup, or a restore still checking, and leaves nothing.
#include "core/widgets/VelForm.h"

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TVelBackupPieces;
class Tcio_sys_system;

// What both windows share: the four properties, the path field and the
// system proxy.
class TVelBackupFormBase : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelBackupFormBase, TVelForm)

public:
  explicit TVelBackupFormBase(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelBackupFormBase() override;

  QString ConnectionStr;
  QString ProductCode;
  QString AccType;
  bool SingleMode = false;
  // Single mode: the suite's folder (a restore is refused while a server
  // serves the suite).
  QString SuitePath;

  bool FormInit() override;

  QLabel* lbl_Path;
  QLineEdit* edt_path;
  QPushButton* btn_Path;
  QPushButton* btn_Run;
  QPushButton* btn_Exit;
  QPushButton* btn_Cancel;
  QProgressBar* ProgressBar;

protected:
  // The bar at rows done of all, the table in its text; false once 取消
  // was clicked.
  bool ShowProgress(const QString& what, qint64 done, qint64 total, const QString& table);
  // Runs work on a worker thread while the window stays alive and shows
  // its progress; raises what the work raised.
  void RunInWorker(const QString& what, const std::function<void(const std::function<bool(int, qint64, qint64, const QString&)>&)>& work);
  // Shows the bar and 取消 while running, hides them after.
  void SetRunning(bool running);
  // True when the file is new or the user agrees to overwrite it.
  bool MayOverwrite(const QString& file);
  // The window's proxy calls as the piece transfer makes them.
  TVelBackupPieces Pieces();
  std::atomic<bool> FStopped{false};
  void Build(const QString& caption, const QString& pathCaption, const QString& runCaption);
  bool IsSqlServer() const;
  std::unique_ptr<Tcio_sys_system> FSystem;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};

class Tfrm_sys_backup : public TVelBackupFormBase {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_backup, TVelBackupFormBase)

public:
  explicit Tfrm_sys_backup(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  // The backup (button "备份"); answers the file written, or an empty text.
  QString Backup();
  // The file name without its extension: folder + product code + "-" +
  // today; empty (after the message) when the folder is missing or wrong.
  QString BackupFileName();
};

class Tfrm_sys_restore : public TVelBackupFormBase {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_restore, TVelBackupFormBase)

public:
  explicit Tfrm_sys_restore(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  // The restore (button "还原"); true when the suite was restored.
  bool Restore();
};
