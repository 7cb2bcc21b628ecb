#pragma once
// "业务流转": the functions deployed one level below the window's own place
// in the function tree ("功能信息.显示名称"), with their hints; a double-click
// opens the chosen one as a modal window. Entries the user holds no grant
// for are not listed.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class Tfrm_sys_flow_list : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_flow_list, TVelForm)

public:
  Tfrm_sys_flow_list(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_flow_list() override;

  bool FormInit() override;
  // Reads the deploy rows below the own path again and lists them.
  void LoadItems();
  // Opens the function of a listed entry modally; the window is freed when
  // it closes.
  void OpenItem(QTreeWidgetItem* Item);

  QTreeWidget* Items() const { return lvItems; }
  const TVelRecordsetPtr& DeployInfos() const { return FDeployInfos; }
  // The deploy row of a listed entry (-1 for none).
  static int ItemRow(const QTreeWidgetItem* Item);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  TVelRecordsetPtr FDeployInfos;
  QWidget* pnl_frm;
  QTreeWidget* lvItems;
};
