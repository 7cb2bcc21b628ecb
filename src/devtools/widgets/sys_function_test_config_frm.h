#pragma once
// Tfrm_sys_function_test_config "测试选项" of the function tester: the steps
// to run (all ticked at first, 全选) and the scope (所有功能 / 所选功能); OK
// needs at least one ticked step.
#include "core/widgets/VelForm.h"
#include "devtools/VelTestUtils.h"

#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class Tfrm_sys_function_test_config : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_function_test_config, TVelForm)

public:
  explicit Tfrm_sys_function_test_config(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_function_test_config() override;

  // Adds a ticked step.
  void AddItem(const QString& ItemName);
  // The ticked steps in list order.
  const QStringList& SelectedItems();
  TVelTestScope TestScope() const;
  void btnOKClick();

  QListWidget* lstItems;
  QCheckBox* chkSelectAll;
  QRadioButton* rdoAll;
  QRadioButton* rdoSelected;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  void chkSelectAllClick();
  void lstItemsClick();
  QStringList FSelectedItems;
  bool PreventCheckBoxEvent = false;
};
