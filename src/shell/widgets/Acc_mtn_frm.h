#pragma once
// The account-suite window "帐套管理": the suites this machine knows, adding
// a local suite, removing one from the list and marking local suites shared.
#include "core/VelParameters.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QAction;
class TVelAccountSuite;
class TVelAccountSuiteManager;
class TVelToolBarConfig;

class Tfrm_Acc_mtn : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_mtn(QWidget* parent = nullptr);
  ~Tfrm_Acc_mtn() override;

  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  void FormInit();

  TVelAccountSuiteManager* Manager() const { return FManager.get(); }

  // The list and the visible toolbar.
  QTreeWidget* lvAccounts;
  QToolBar* RzToolbar1;
  QAction* btnInsert;
  QAction* btnDelete;
  QAction* btnExit;
  QStatusBar* StatusBar;
  // The second toolbar, kept hidden: the commands of the suite list.
  QToolBar* pnl_button;
  QAction* btn_insert;
  QAction* btn_delete;
  QAction* btn_exit;
  QAction* btn_clear;
  QAction* btn_link;
  QAction* btn_connect;
  QAction* btn_switch;
  QAction* btn_backup;
  QAction* btn_restore;
  QAction* btn_password;
  QAction* btn_help;

  // One share box per list row, in row order.
  const std::vector<QCheckBox*>& ShareBoxes() const { return FCheckBoxes; }

  void InsertClick();
  void DeleteClick();
  // The commands of the second toolbar.
  void ClearClick();
  void LinkClick();
  void ConnectClick();
  void SwitchClick();
  void BackupClick();
  void RestoreClick();
  void PasswordClick();

private:
  void AddRow(int index);
  void ShareClick(QCheckBox* box);
  void SetButtonStates();
  // The selected row, or -1.
  int SelectedRow() const;
  // The selected suite when it is local; otherwise shows Refusal (for a
  // suite on a server) and answers nullptr.
  TVelAccountSuite* SelectedLocalSuite(const QString& Refusal);
  QString RunPath() const;
  QString ProductCode() const;
  template <class TForm>
  void RunBackupForm(const QString& Caption);

  TVelParameters GlobalParam;
  std::unique_ptr<TVelAccountSuiteManager> FManager;
  std::unique_ptr<TVelToolBarConfig> FToolBarConfig;
  std::vector<QCheckBox*> FCheckBoxes;
};
