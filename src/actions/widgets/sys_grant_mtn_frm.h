#pragma once
// Tfrm_sys_grant_mtn "用户权限": the rights of one user. Every
// grant-controlled deploy entry is a node of a tree built from its path
// (captions joined by "\"), ticked when the user holds the function; the
// selected function's operations are ticked in the list beside it. "参照"
// copies another user's rights, "确定" saves them through SaveGrant with the
// version GetUserGrant answered ("GrantStamp"), so a save over another
// administrator's newer one is refused and the ticks stay on screen.
#include "core/VelParameters.h"

#include <QDialog>
#include <QStringList>
#include <QTreeWidgetItem>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QToolBar;
class QAction;
class QTreeWidget;
class TVelProgressIndicator;
class TVelToolBarConfig;

// What one tree node knows of its grant row.
class TVelGrantItemInfo {
public:
  TVelGrantItemInfo();
  ~TVelGrantItemInfo();
  QString DeployName() const { return FDeployName; }
  void SetDeployName(const QString& Value) { FDeployName = Value; }
  // The function's operation rights and the ones the user holds, one a line.
  QStringList& Grants() { return *FGrants; }
  QStringList& UserGrants() { return *FUserGrants; }
  QString PersonLevel() const { return FPersonLevel; }
  void SetPersonLevel(const QString& Value) { FPersonLevel = Value; }
  QString OrgLevel() const { return FOrgLevel; }
  void SetOrgLevel(const QString& Value) { FOrgLevel = Value; }

private:
  QString FDeployName;
  std::unique_ptr<QStringList> FGrants;
  std::unique_ptr<QStringList> FUserGrants;
  QString FPersonLevel;
  QString FOrgLevel;
};

// A node of the rights tree; it owns its grant item.
class TVelGrantTreeItem : public QTreeWidgetItem {
public:
  explicit TVelGrantTreeItem(const QString& Caption);
  TVelGrantItemInfo* Info() const { return FInfo.get(); }
  void SetInfo(std::unique_ptr<TVelGrantItemInfo> Value) { FInfo = std::move(Value); }
  // The tick the window last handled, so a repeated change signal of an
  // unchanged node is not taken for a change.
  Qt::CheckState FLastState = Qt::Unchecked;

private:
  std::unique_ptr<TVelGrantItemInfo> FInfo;
};

class Tfrm_sys_grant_mtn : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_grant_mtn(QWidget* AOwner = nullptr);
  ~Tfrm_sys_grant_mtn() override;

  QString UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }

  // Caption with the user's name, the toolbar look, and the loading 100 ms
  // later.
  void FormInit();
  // Runs LoadGrants in the progress window "读取权限".
  void InitTreeView();
  // Builds the tree from GetUserGrant (Indicator may be null).
  void LoadGrants(TVelProgressIndicator* Indicator);
  // The tree from grant rows as GetUserGrant answers them (rows with
  // iLevel 1, by orderno); raises "目录层次过深。" for a path of more than
  // 10 parts, keeping what was built before it.
  void BuildTree(const TVelRecordsetPtr& Rows, TVelProgressIndicator* Indicator);
  // "参照": the rights of another user, chosen from GetAllGrant.
  void CopyGrants();
  // Sends the ticked and partly ticked functions; true when saved.
  bool SaveGrants();
  // The operations of the selected function in the list.
  void ShowSelection();

  // The rows SaveGrants would send (sFunction, sGrant, sPersonLevel,
  // sOrgLevel); a stored operation the function no longer offers is left
  // out and named in DroppedGrants.
  TVelRecordsetPtr GrantRecords();
  // The node of a deploy path, or null.
  TVelGrantTreeItem* FindNode(const QString& DeployName) const;
  qint64 GrantStamp() const { return FGrantStamp; }
  // One line for each grant the last GrantRecords left out.
  const QStringList& DroppedGrants() const { return FDroppedGrants; }

  TVelParameters GlobalParam;
  TVelParameters SessionParam;
  bool CancelStateChange = false;
  bool Changed = false;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

  QTreeWidget* tvItems = nullptr;
  QListWidget* chkGrants = nullptr;
  QLabel* pnl_no_grants = nullptr;
  QToolBar* tlb_main = nullptr;
  QAction* tbOK = nullptr;
  QAction* tbCopy = nullptr;
  QAction* tbExit = nullptr;
  QTimer* tm_delay = nullptr;

  // The close question when the ticks changed; false keeps the window.
  bool CanClose();

public slots:
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void NodeStateChanged(QTreeWidgetItem* Item);
  void GrantChecked(QListWidgetItem* Line);
  void RememberStates();
  TVelGrantTreeItem* SelectedNode() const;

  QString FUserName;
  qint64 FGrantStamp = 0;
  QStringList FDroppedGrants;
  bool FLoading = false;
  bool FFilling = false;
  bool FClosing = false;
  std::unique_ptr<TVelToolBarConfig> ToolBarConfig;
};
