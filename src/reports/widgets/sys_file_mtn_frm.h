#pragma once
// "数据维护" of the document store (系统管理 → 文件管理): the documents in
// the function's grid beside its folder tree, with the commands 上传 (files,
// and folders from the tree's menu), 阅读, 打开, 修改, 删除, 下载, 签出, 签入,
// 撤销, 历史, 授权, 申请, 审批 and 加密. The business server decides every
// right; the checks here offer the application for a right the user lacks.
// Rows checked out are drawn red.
#include "runtime/widgets/sys_maintain_frm.h"

#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QPrinter;
class TVelFileManager;
class TVelProgressInfo;
class TVelStatusBar;
class TVelTreeNode;

class Tfrm_sys_file_mtn : public Tfrm_sys_maintain {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_file_mtn, Tfrm_sys_maintain)

public:
  Tfrm_sys_file_mtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_file_mtn() override;

  bool FormInit() override;
  void UpdateButtonState() override;
  void GridDblClick() override;

  // The commands, as their buttons run them.
  void actUploadFileExecute();
  void actUploadDirectoryExecute();
  void actReadExecute();
  void actOpenExecute();
  void actUpdateExecute();
  void actDeleteExecute();
  void actDownloadExecute();
  void actCheckoutExecute();
  void actCheckinExecute();
  void actUndoCheckoutExecute();
  void actViewHistoryExecute();
  void actSetGrantExecute();
  void actApplyExecute();
  void actApproveExecute();
  void actEncryptExecute();
  void actViewGrantExecute();
  void actAuditExecute();
  void actPrintExecute();
  void actPropertyExecute();
  void actShareExecute();
  // The printer 打印 prints on (null: the default printer); the caller
  // keeps it. PrintedCount is how many documents the last 打印 printed.
  void SetPrinter(QPrinter* Printer) { FPrinter = Printer; }
  int PrintedCount() const { return FPrintedCount; }

  // The folder (sPath) uploads are filed under when it is not the element
  // the upload names (a window that embeds this one files by its own).
  QString UploadPath;
  // Uploads files into a folder of the tree (Value, below the element
  // FieldName whose dictionary is DataDicName); answers how many went up.
  int UploadFiles(const QStringList& Files, const QStringList& Values, const QString& Approver,
                  const QString& DataDicName, const QString& FieldName);
  // The folder target of the selected tree node: the element of the
  // node's top caption and the path below it.
  void GetUploadTarget(QString& DataDicName, QString& Value, QString& FieldName) const;
  // The refusal of a right on the current row, empty when it is held.
  QString GetGrantRefusal(const QString& Right);
  // The users offered in the rights dialogs: levels up to 3, never the
  // current user.
  const QStringList& LoadAllUsers();
  // The working copy of the current row below Base (sPath folders, then
  // sName), its folders made.
  QString LocalCopyPath(const QString& Base) const;
  // The folder copies opened without check-out go below.
  QString WorkingPath() const;

  QAction* Action(const QString& Caption) const;
  // "系统提示", the list's count, a spare panel.
  TVelStatusBar* StatusBar() const { return stb_Bottom; }
  TVelFileManager& FileManager();
  // The value of a column of the current row (the table's prefix added).
  QVariant RowValue(const QString& Field) const;

private:
  QString CurrentUser() const;
  QString CurrentMachine() const;
  qint64 CurrentRid() const { return RowValue(QStringLiteral("rid")).toLongLong(); }
  // Visits the selected rows (the current one when none), each made
  // current; Step answers false to stop.
  void ForEachSelected(const std::function<bool(int Index, int Count)>& Step);
  // ForEachSelected inside the progress window captioned Caption, shown on
  // the first row with the number of rows as its maximum and hidden after
  // the walk. With Text, each row first shows Text(Index, Count) and a
  // cancel ends the walk before the row's work; Step does the work and
  // steps the bar where its row is done.
  void ForEachSelectedInProgress(const QString& Caption, const std::function<QString(int Index, int Count)>& Text,
                                 const std::function<bool(TVelProgressInfo& Progress)>& Step);
  void SetRowValue(const QString& Field, const QVariant& Value);
  // The single refusal form: Yes runs 申请.
  void ShowRefusal(const QString& Text);
  // The batch form; answers mrYes, mrNo or mrCancel.
  int ShowBatchRefusal(const QString& Text, const QString& Command);
  bool SaveDocumentTo(qint64 Rid, const QString& FileName);
  void IncreaseReadTimes(qint64 Rid);
  bool SetCheckout(qint64 Rid, const QString& User, const QString& Machine, const QString& Path);
  void Notify(const QStringList& Users, const QString& Pattern, const QString& Name, const QString& Extra = QString());
  void AddUploadMenuItems();
  bool IsUploadNode() const;
  TVelTreeNode* SelectedNode() const;

  QList<QAction*> FActions;
  TVelStatusBar* stb_Bottom = nullptr;
  std::unique_ptr<TVelFileManager> FFileManager;
  QStringList FAllUsers;
  bool FUsersLoaded = false;
  QPrinter* FPrinter = nullptr;
  int FPrintedCount = 0;
};

// The user names of a rights text ("user=rights" lines).
QStringList VelGrantUserNames(const QString& GrantText);
