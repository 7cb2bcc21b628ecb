/*
 * Offers the registered test classes as tickable rows and returns the class names of those chosen.
 * FormInit must run before the dialog is shown, since it creates the rows and stores each class
 * name in its row; SelectedItems reads them back. VelInstallTestConfigDialog ties this together in
 * a hook that builds, fills and shows a dialog for each call.
 */
#include "devtools/widgets/sys_test_config_frm.h"

#include "devtools/VelTestRegistry.h"
#include "devtools/VelTester.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SysTestConfig {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace SysTestConfig

using SysTestConfig::T;

Tfrm_sys_test_config::Tfrm_sys_test_config(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(T("frm_sys_test_config"));
  setWindowTitle(T("测试选项"));
  resize(520, 380);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(T("测试项目设置"), this));
  lvItems = new QTreeWidget(this);
  lvItems->setObjectName(T("lvItems"));
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvItems->setHeaderLabels({T("√"), T("测试分类"), T("测试名称")});
  lvItems->setColumnWidth(0, 30);
  lvItems->setColumnWidth(1, 80);
  lvItems->setColumnWidth(2, 350);
  lvItems->header()->setSectionResizeMode(0, QHeaderView::Fixed);
  // The header emits sectionClicked only for clickable sections, and lvItemsColumnClick depends on
  // that signal.
  lvItems->header()->setSectionsClickable(true);
  layout->addWidget(lvItems, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(T("确定"), this);
  btnOK->setObjectName(T("btnOK"));
  btnCancel = new QPushButton(T("取消"), this);
  btnCancel->setObjectName(T("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(lvItems->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvItemsColumnClick(c); });
}

Tfrm_sys_test_config::~Tfrm_sys_test_config() = default;

// The outer loop runs over the kinds, so rows are grouped by kind and keep registry order within
// each. Kind and name are known only to an instance, so a short-lived test is created on each
// pass: 10 creatable classes mean 40 instances for one fill.
bool Tfrm_sys_test_config::FormInit() {
  const bool result = TVelForm::FormInit();
  CheckFlag = true;
  lvItems->clear();
  for (TVelTestKind kind : {tkDeploy, tkNavigate, tkData, tkFunction})
    for (int i = 0; i < GetTestClassCount(); ++i) {
      const TVelTestClass& cls = GetTestClass(i);
      // A registry entry without a factory cannot be asked for its kind and gets no row.
      if (!cls.Create) continue;
      const std::unique_ptr<TVelBaseTest> test = cls.Create();
      if (test->GetTestKind() != kind) continue;
      auto* row = new QTreeWidgetItem(lvItems, {QString(), TestKindName(kind), test->GetTestName()});
      // The visible text is the test's name; the class name that SelectedItems returns is kept as
      // data of column 0.
      row->setData(0, Qt::UserRole, cls.ClassName);
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(0, Qt::Checked);
    }
  return result;
}

const QStringList& Tfrm_sys_test_config::SelectedItems() {
  FSelectedItems.clear();
  for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
    if (lvItems->topLevelItem(i)->checkState(0) == Qt::Checked) FSelectedItems << lvItems->topLevelItem(i)->data(0, Qt::UserRole).toString();
  return FSelectedItems;
}

void Tfrm_sys_test_config::btnOKClick() {
  if (SelectedItems().isEmpty()) {
    VelDialogs::ShowInfo(T("请选择需要进行测试的项目"));
    return;
  }
  accept();
}

// Flips a remembered flag and does not look at the single ticks. FormInit sets it to true, so the
// first click unticks every row even if the user has already unticked some.
void Tfrm_sys_test_config::lvItemsColumnClick(int Column) {
  if (Column != 0) return;
  CheckFlag = !CheckFlag;
  for (int i = 0; i < lvItems->topLevelItemCount(); ++i) lvItems->topLevelItem(i)->setCheckState(0, CheckFlag ? Qt::Checked : Qt::Unchecked);
}

void VelInstallTestConfigDialog() {
  // Selected is written only after OK, so a cancelled dialog leaves the tester's list unchanged.
  // The names are copied out before the local dialog and its list are destroyed.
  SetVelTestConfigDialogHook([](const QVariant& Global, QStringList& Selected) {
    Tfrm_sys_test_config dialog;
    dialog.SetGlobalParamstr(Global);
    dialog.FormInit();
    if (dialog.ShowModal() != QDialog::Accepted) return false;
    Selected = dialog.SelectedItems();
    return true;
  });
}
