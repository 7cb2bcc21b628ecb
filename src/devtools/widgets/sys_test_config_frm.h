#pragma once
// Tfrm_sys_test_config "测试选项": the registered test classes by kind, all
// ticked at first; OK needs at least one ticked row.
#include "core/widgets/VelForm.h"

#include <QStringList>

class QPushButton;
class QTreeWidget;

class Tfrm_sys_test_config : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_test_config, TVelForm)

public:
  explicit Tfrm_sys_test_config(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_test_config() override;

  bool FormInit() override;
  // The class names of the ticked rows, in list order.
  const QStringList& SelectedItems();
  void btnOKClick();
  // A click on the first column's header ticks or unticks every row.
  void lvItemsColumnClick(int Column);

  QTreeWidget* lvItems;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  bool CheckFlag = true;

private:
  QStringList FSelectedItems;
};

// Installs the dialog as the tester's configuration dialog.
void VelInstallTestConfigDialog();
