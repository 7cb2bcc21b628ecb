#pragma once
// Backup ("数据备份") and restore ("数据还原") of an account suite.
//
// Server mode (a logged-on user): the business server makes or reads the
// backup (Backup / Restore of the system object); the window moves the
// bytes between the server and a file.
// Single mode (the account-suite window, before anyone logs on, for a local
// suite): the window opens the suite's database itself and writes or reads
// the same backup format, for a suite file and a server database alike. A
// backup is checked whole before a restore changes anything, and the
// restore replaces the rows in one transaction.
#include "core/widgets/VelForm.h"

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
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

  bool FormInit() override;

  QLabel* lbl_Path;
  QLineEdit* edt_path;
  QPushButton* btn_Path;
  QPushButton* btn_Run;
  QPushButton* btn_Exit;
  QProgressBar* ProgressBar;

protected:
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
