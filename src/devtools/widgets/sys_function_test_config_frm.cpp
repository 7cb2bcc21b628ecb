/*
 * Lets the user tick the steps to test and choose between all functions and the selected ones.
 * AddItem fills the list, and SelectedItems and TestScope give back the choice. The 全选 box and the
 * rows follow each other: chkSelectAllClick copies the box into the rows, lstItemsClick works out
 * the box from the rows, and PreventCheckBoxEvent is held while code makes such changes so that
 * one does not set off the other.
 */
#include "devtools/widgets/sys_function_test_config_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace SysFunctionTestConfig {

QString FTC(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace SysFunctionTestConfig

using SysFunctionTestConfig::FTC;

Tfrm_sys_function_test_config::Tfrm_sys_function_test_config(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(FTC("frm_sys_function_test_config"));
  setWindowTitle(FTC("测试选项"));
  resize(360, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(FTC("测试项目设置"), this));
  lstItems = new QListWidget(this);
  lstItems->setObjectName(FTC("lstItems"));
  layout->addWidget(lstItems, 1);
  chkSelectAll = new QCheckBox(FTC("全选"), this);
  chkSelectAll->setObjectName(FTC("chkSelectAll"));
  chkSelectAll->setChecked(true);
  layout->addWidget(chkSelectAll);
  layout->addWidget(new QLabel(FTC("测试范围设置"), this));
  auto* scope = new QHBoxLayout;
  rdoAll = new QRadioButton(FTC("所有功能"), this);
  rdoAll->setObjectName(FTC("rdoAll"));
  rdoAll->setChecked(true);
  rdoSelected = new QRadioButton(FTC("所选功能"), this);
  rdoSelected->setObjectName(FTC("rdoSelected"));
  scope->addWidget(rdoAll);
  scope->addWidget(rdoSelected);
  scope->addStretch(1);
  layout->addLayout(scope);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(FTC("确定"), this);
  btnOK->setObjectName(FTC("btnOK"));
  btnCancel = new QPushButton(FTC("取消"), this);
  btnCancel->setObjectName(FTC("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(chkSelectAll, &QCheckBox::clicked, this, [this] { chkSelectAllClick(); });
  connect(lstItems, &QListWidget::itemChanged, this, [this] { lstItemsClick(); });
}

Tfrm_sys_function_test_config::~Tfrm_sys_function_test_config() = default;

// The item is already in the list when its flags and check state are set, so both changes can emit
// itemChanged; the guard keeps lstItemsClick from judging a half-prepared row.
void Tfrm_sys_function_test_config::AddItem(const QString& ItemName) {
  PreventCheckBoxEvent = true;
  auto* item = new QListWidgetItem(ItemName, lstItems);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Checked);
  PreventCheckBoxEvent = false;
}

// Rebuilt into a member on each call and returned by reference, so a reference kept from an
// earlier call changes with the next one.
const QStringList& Tfrm_sys_function_test_config::SelectedItems() {
  FSelectedItems.clear();
  for (int i = 0; i < lstItems->count(); ++i)
    if (lstItems->item(i)->checkState() == Qt::Checked) FSelectedItems << lstItems->item(i)->text();
  return FSelectedItems;
}

TVelTestScope Tfrm_sys_function_test_config::TestScope() const { return rdoAll->isChecked() ? tsAll : tsSelected; }

void Tfrm_sys_function_test_config::btnOKClick() {
  if (SelectedItems().isEmpty()) {
    VelDialogs::ShowInfo(FTC("请选择需要进行测试的项目"));
    return;
  }
  accept();
}

void Tfrm_sys_function_test_config::chkSelectAllClick() {
  if (PreventCheckBoxEvent) return;
  // The loop reads the box anew for each row, so the guard is essential. With three unticked rows
  // and the box just ticked, ticking row 0 would run lstItemsClick, which would find row 1
  // unticked and clear the box; rows 1 and 2 would then be set to unticked.
  PreventCheckBoxEvent = true;
  for (int i = 0; i < lstItems->count(); ++i) lstItems->item(i)->setCheckState(chkSelectAll->isChecked() ? Qt::Checked : Qt::Unchecked);
  PreventCheckBoxEvent = false;
}

void Tfrm_sys_function_test_config::lstItemsClick() {
  if (PreventCheckBoxEvent) return;
  bool all = true;
  // One unticked row decides the result, so the scan stops there.
  for (int i = 0; i < lstItems->count() && all; ++i) all = lstItems->item(i)->checkState() == Qt::Checked;
  PreventCheckBoxEvent = true;
  chkSelectAll->setChecked(all);
  PreventCheckBoxEvent = false;
}
