#pragma once
// Tfrm_sys_shortcut "快捷方式": the logged-on user's shortcuts to functions
// as large icons (records of 系统管理-快捷方式, table sys_shortcut); a
// double click opens the function, the popup menu adds shortcuts from the
// function picker and deletes them.
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelImageList.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelEmptyListHint.h"

#include <QListWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class TVelFunctionSchema;

class Tfrm_sys_shortcut : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_shortcut, TVelForm)

public:
  explicit Tfrm_sys_shortcut(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_shortcut() override;

  bool FormInit() override;
  void LoadShortcuts();
  // One item per record (fields "<table>_sCaption", …).
  void AddShortcutItems(const TVelRecordsetPtr& Recordset);
  void mmi_openClick();
  void mmi_addClick();
  void mmi_deleteClick();
  // Adds shortcuts to these functions (Add without the picker).
  void AddShortcuts(const QStringList& Names);

  // Set: called instead of the function manager to open a function.
  std::function<void(Tfrm_sys_shortcut* Sender, const QString& FunctionName)> OnInvokeFunction;
  std::function<void(Tfrm_sys_shortcut* Sender, const QString& DeployName)> OnInvokeDeploy;

  // The function of an item (its sTarget).
  static QString ItemTarget(const QListWidgetItem* Item);

  TVelEmptyHintView<QListWidget>* lvItems;
  QMenu* pm_desktop;
  QAction* mmi_open;
  QAction* mmi_add;
  QAction* mmi_update;
  QAction* mmi_delete;
  QWidget* pnl_button;
  QString TableName;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void UpdateCommands();

  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  std::shared_ptr<TVelFunctionSchema> FunctionSchema;
  TVelImageList ImageList;
};
