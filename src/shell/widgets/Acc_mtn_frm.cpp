#include "shell/widgets/Acc_mtn_frm.h"

#include "core/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelToolBarConfig.h"
#include "shell/VelAccountSuiteManager.h"
#include "shell/widgets/Acc_Book_Edt_frm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrm_Acc_mtn::Tfrm_Acc_mtn(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("帐套管理"));
  resize(643, 390);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  lvAccounts = new QTreeWidget(this);
  lvAccounts->setRootIsDecorated(false);
  lvAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
  lvAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvAccounts->setHeaderLabels({QStringLiteral("帐套名称"), QStringLiteral("帐套位置"), QStringLiteral("帐套类型"),
                               QStringLiteral("是否共享")});
  const int widths[] = {200, 150, 80, 70};
  for (int i = 0; i < 4; ++i) lvAccounts->setColumnWidth(i, widths[i]);
  layout->addWidget(lvAccounts, 1);

  pnl_button = new QToolBar(this);
  btn_insert = pnl_button->addAction(QStringLiteral("增加"));
  btn_delete = pnl_button->addAction(QStringLiteral("删除"));
  btn_exit = pnl_button->addAction(QStringLiteral("关闭"));
  pnl_button->setVisible(false);

  RzToolbar1 = new QToolBar(this);
  btnInsert = RzToolbar1->addAction(QStringLiteral("增加"));
  btnDelete = RzToolbar1->addAction(QStringLiteral("删除"));
  auto* spacer = new QWidget(RzToolbar1);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  RzToolbar1->addWidget(spacer);
  btnExit = RzToolbar1->addAction(QStringLiteral("关闭"));
  layout->addWidget(RzToolbar1);

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);

  for (QAction* a : {btnInsert, btn_insert}) connect(a, &QAction::triggered, this, &Tfrm_Acc_mtn::InsertClick);
  for (QAction* a : {btnDelete, btn_delete}) connect(a, &QAction::triggered, this, &Tfrm_Acc_mtn::DeleteClick);
  for (QAction* a : {btnExit, btn_exit}) connect(a, &QAction::triggered, this, &QDialog::reject);
  connect(lvAccounts, &QTreeWidget::itemSelectionChanged, this, &Tfrm_Acc_mtn::SetButtonStates);
}

Tfrm_Acc_mtn::~Tfrm_Acc_mtn() = default;

void Tfrm_Acc_mtn::FormInit() {
  const QString runPath = GlobalParam.GetValue(QStringLiteral("运行信息.运行目录")).toString();
  GlobalParam.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  GlobalParam.SetValue(QStringLiteral("运行信息.服务目录"), runPath);
  GlobalParam.SetValue(QStringLiteral("运行信息.Grid目录"), runPath + QStringLiteral("Grid/"));

  const QString iconPath = GlobalParam.GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  FToolBarConfig = std::make_unique<TVelToolBarConfig>(RzToolbar1, iconPath);
  FToolBarConfig->Config();

  FManager = std::make_unique<TVelAccountSuiteManager>(runPath);
  FManager->SetGlobalParamstr(GlobalParam.Str());
  for (int i = 0; i < FManager->Count(); ++i) AddRow(i);

  // The hidden toolbar's buttons take their pictures straight from the icon folder.
  for (QAction* a : pnl_button->actions()) a->setIcon(FToolBarConfig->ImageList().IconByName(a->text()));
  SetButtonStates();
}

void Tfrm_Acc_mtn::AddRow(int index) {
  const TVelAccountSuite& suite = FManager->Item(index);
  auto* item = new QTreeWidgetItem(lvAccounts);
  item->setText(0, suite.Name);
  item->setText(1, suite.ServerName);
  item->setText(2, suite.DatabaseKind);
  // The share box sits in the fourth column in place of its text.
  auto* cell = new QWidget;
  auto* cellLayout = new QHBoxLayout(cell);
  cellLayout->setContentsMargins(0, 0, 0, 0);
  auto* box = new QCheckBox(cell);
  box->setChecked(suite.Shared);
  box->setEnabled(suite.ServerName.isEmpty());
  cellLayout->addWidget(box, 0, Qt::AlignCenter);
  lvAccounts->setItemWidget(item, 3, cell);
  connect(box, &QCheckBox::clicked, this, [this, box] { ShareClick(box); });
  FCheckBoxes.push_back(box);
}

void Tfrm_Acc_mtn::ShareClick(QCheckBox* box) {
  for (size_t i = 0; i < FCheckBoxes.size(); ++i) {
    if (FCheckBoxes[i] != box) continue;
    TVelAccountSuite& suite = FManager->Item(int(i));
    suite.Shared = box->isChecked();
    FManager->Update(suite);
    return;
  }
}

void Tfrm_Acc_mtn::SetButtonStates() {
  const int row = lvAccounts->currentItem() && lvAccounts->currentItem()->isSelected()
                      ? lvAccounts->indexOfTopLevelItem(lvAccounts->currentItem())
                      : -1;
  const bool local = FManager && row >= 0 && row < FManager->Count() && FManager->Item(row).ServerName.isEmpty();
  btn_delete->setEnabled(row >= 0);
  btnDelete->setEnabled(local);
}

void Tfrm_Acc_mtn::InsertClick() {
  Tfrm_Acc_Book_Edt editor(this);
  editor.setWindowTitle(QStringLiteral("新增本地帐套"));
  if (VelDialogs::ExecModal(&editor) != mrOk) return;
  try {
    if (FManager->New(editor.AccBookName())) {
      AddRow(FManager->Count() - 1);
      SetButtonStates();
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_Acc_mtn::DeleteClick() {
  QTreeWidgetItem* item = lvAccounts->currentItem();
  if (!item || !item->isSelected()) return;
  const int row = lvAccounts->indexOfTopLevelItem(item);
  if (VelDialogs::MessageBox(QStringLiteral("是否确认需要删除当前选中帐套？"), QStringLiteral("提示"), TVelMsgIcon::Warning,
                             mbOK | mbCancel) != mrOk)
    return;
  if (!FManager->Remove(row)) {
    VelDialogs::ShowInfo(QStringLiteral("无法删除当前帐套，该帐套可能正在被使用。"));
    return;
  }
  delete lvAccounts->takeTopLevelItem(row);
  FCheckBoxes.erase(FCheckBoxes.begin() + row);
  SetButtonStates();
}
