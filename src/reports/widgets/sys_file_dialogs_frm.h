#pragma once
// The dialogs of the document manager: the rights of users on a document
// (one row per user, a check box per right), the check-in description and
// the version history with 打开, 阅读, 恢复 and 删除.
#include "core/VelParameters.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class TVelFileManager;

// Rights of users: Users are the rows (in order, a user listed twice gets
// two rows), GrantText lines "user=rights" tick their boxes.
class Tfrm_sys_file_grant : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_grant(QWidget* Parent = nullptr);
  void SetGrant(const QStringList& Users, const QString& GrantText);
  // One line "user=rights" per row, rows of one user merged.
  QString GrantText() const;
  QTableWidget* grd_grant;
};

// Edits the rights of Users; on OK GrantText holds a line for every user
// offered (an empty right list removes that user's rights).
bool EditFileGrant(const QStringList& Users, QString& GrantText);

// The rights of every user of a document, read only: one row per line
// "user=rights", "√" under each right held.
class Tfrm_sys_file_grant_view : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_grant_view(const QString& GrantText, QWidget* Parent = nullptr);
  QTableWidget* grd_grant;
};
void ShowFileGrant(const QString& GrantText);

// "签入说明" with the check box "对于后续文件使用相同的修改说明".
class Tfrm_sys_file_checkin : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_checkin(QWidget* Parent = nullptr);
  QPlainTextEdit* mmo_descr;
  QCheckBox* chk_same;
};

// The description of a check-in; UseForNext is set when the user ticked
// the box. False on cancel.
bool InputCheckinDescription(QString& Description, bool& UseForNext);

// "分发": the users to share documents with (a check list) and the rights
// they get (阅读 ticked at start). OK needs a ticked user.
class Tfrm_sys_file_share : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_share(QWidget* Parent = nullptr);
  void SetUsers(const QStringList& Users, const QStringList& Selected);
  // The ticked users in list order.
  QStringList CheckedUsers() const;
  // The ticked rights as a rights text ("阅读;下载;").
  QString GrantText() const;
  QListWidget* lst_items;
  QList<QCheckBox*> chkRights;
  void btnOKClick();
};

// On OK Selected holds the ticked users and GrantText the ticked rights.
bool SelectShareUsers(const QStringList& Users, QStringList& Selected, QString& GrantText);

// The files to upload ("上传文件"): a list with 添加... and 删除, the approver
// chosen through "审核人员选择" (系统管理-用户档案选择) and the flag
// "按照文件名创建索引". OK needs at least one file.
class Tfrm_sys_file_upload : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_upload(const QVariant& GlobalParamstr, QWidget* Parent = nullptr);
  void accept() override;
  QStringList Files() const;
  void AddFiles(const QStringList& Files);
  void ChooseApprover();
  // "删除": the selected files leave the list after "是否确定需要删除所选文件？".
  void RemoveSelected();
  class QListWidget* lst_files;
  class QLineEdit* edt_approver;
  QCheckBox* chk_by_name;

private:
  QVariant FGlobalParamstr;
};
bool SelectUploadFiles(const QVariant& GlobalParamstr, QStringList& Files, QString& Approver, bool& ByFileName);

// The folder to upload ("上传目录"): its path (OK only on an existing
// folder) and the flags "按照目录结构创建索引", "上传子目录中的内容"
// (ticked at first) and "按照文件名创建索引".
class Tfrm_sys_file_upload_dir : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_upload_dir(QWidget* Parent = nullptr);
  void accept() override;
  class QLineEdit* edt_folder;
  QCheckBox* chk_by_folder;
  QCheckBox* chk_subfolders;
  QCheckBox* chk_by_name;
};
// Files are the folder's files, with those of its sub-folders when
// "上传子目录中的内容" is ticked, in name order.
bool SelectUploadDirectory(QString& Folder, QStringList& Files, bool& ByFolder, bool& ByFileName);

// The versions of a document, newest first.
class Tfrm_sys_file_history : public QDialog {
  Q_OBJECT

public:
  // Notify sends a notice text to users (empty: no notices).
  using TVelNotify = std::function<void(const QStringList& Users, const QString& Pattern, const QString& Version)>;
  Tfrm_sys_file_history(TVelFileManager& Manager, qint64 FileId, const QString& FileName, const QStringList& Users = {},
                        TVelNotify Notify = {}, QWidget* Parent = nullptr);
  // Reads the versions again.
  void LoadHistory();
  int SelectedVersion() const;
  void Open();
  void Read();
  void Restore();
  void Delete();
  void UpdateButtons();
  QTableWidget* grd_history;
  class QPushButton* btn_restore = nullptr;

private:
  QStringList FUsers;
  TVelNotify FNotify;
  TVelFileManager& FManager;
  qint64 FFileId;
  QString FFileName;
};

// The history dialog of a document (modal); Users are offered for the
// restore notice ("发送文件恢复通知").
void ShowFileHistory(TVelFileManager& Manager, qint64 FileId, const QString& FileName, const QStringList& Users = {},
                     Tfrm_sys_file_history::TVelNotify Notify = {});
