/*
 * Shows the account suites held by a TVelAccountSuiteManager as rows of a list and turns toolbar
 * actions into calls on that manager. The constructor only builds the widgets; FormInit needs the
 * global parameters beforehand and creates the manager and the rows. From then on a row's position
 * is also the suite's index in the manager and the index of its share box, so the three must grow
 * and shrink together. Handlers go from the selected row to its suite, act through the manager or
 * a further dialog, then bring the row or the actions up to date. A suite with an empty ServerName
 * counts as local; clearing, switching, backup and restore are refused for others.
 */
#include "shell/widgets/Acc_mtn_frm.h"

#include "base/VelError.h"
#include "dorvane/VelSuiteLocator.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelToolBarConfig.h"
#include "suites/VelAccountSuiteManager.h"
#include "admin/widgets/sys_backup_frm.h"
#include "core/Acc_Books.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelConnection.h"
#include "suites/VelAccBookLink.h"
#include "shell/widgets/Acc_Book_Edt_frm.h"
#include "shell/widgets/Acc_ChgPassword_frm.h"
#include "shell/widgets/Acc_Link_frm.h"
#include "shell/widgets/Acc_Server_frm.h"
#include "shell/widgets/Acc_Switch_Config_frm.h"
#include "shell/widgets/Acc_Switch_frm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// There is no manager yet, so the list stays empty until FormInit. A selection signal before that
// does no harm, because SelectedRow answers -1 while FManager is null.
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
  // The columns take 200 + 150 + 80 + 70 = 500 of the window's 643 pixels.
  const int widths[] = {200, 150, 80, 70};
  for (int i = 0; i < 4; ++i) lvAccounts->setColumnWidth(i, widths[i]);
  layout->addWidget(lvAccounts, 1);

  pnl_button = new QToolBar(this);
  btn_insert = pnl_button->addAction(QStringLiteral("增加"));
  btn_delete = pnl_button->addAction(QStringLiteral("删除"));
  // The captions arrive as narrow literals and are read with fromUtf8, so the source must be
  // compiled with UTF-8 as its execution character set.
  const auto command = [this](const char* caption, const char* hint) {
    QAction* a = pnl_button->addAction(QString::fromUtf8(caption));
    a->setToolTip(QString::fromUtf8(hint));
    return a;
  };
  btn_clear = command("清除", "清除当前帐套的数据");
  btn_link = command("引入", "连接本地帐套");
  btn_connect = command("连接", "搜索远程服务器帐套");
  btn_switch = command("切换", "切换数据库");
  btn_backup = command("备份", "备份当前帐套");
  btn_restore = command("还原", "还原当前帐套");
  btn_password = command("密码", "增加记录");
  btn_help = command("帮助", "进入本功能的帮助");
  btn_exit = pnl_button->addAction(QStringLiteral("关闭"));
  // This toolbar is hidden and not part of the layout, but its actions are connected like the
  // visible ones and can still be triggered from code.
  pnl_button->setVisible(false);

  RzToolbar1 = new QToolBar(this);
  btnInsert = RzToolbar1->addAction(QStringLiteral("增加"));
  btnDelete = RzToolbar1->addAction(QStringLiteral("删除"));
  // The expanding empty widget takes up the free width and so pushes the close action to the right
  // edge.
  auto* spacer = new QWidget(RzToolbar1);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  RzToolbar1->addWidget(spacer);
  btnExit = RzToolbar1->addAction(QStringLiteral("关闭"));
  layout->addWidget(RzToolbar1);

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);

  // Actions that exist on both toolbars share one handler, so a change to the handler reaches
  // both. Closing goes through reject.
  for (QAction* a : {btnInsert, btn_insert}) connect(a, &QAction::triggered, this, &Tfrm_Acc_mtn::InsertClick);
  for (QAction* a : {btnDelete, btn_delete}) connect(a, &QAction::triggered, this, &Tfrm_Acc_mtn::DeleteClick);
  for (QAction* a : {btnExit, btn_exit}) connect(a, &QAction::triggered, this, &QDialog::reject);
  connect(lvAccounts, &QTreeWidget::itemSelectionChanged, this, &Tfrm_Acc_mtn::SetButtonStates);
  connect(btn_clear, &QAction::triggered, this, &Tfrm_Acc_mtn::ClearClick);
  connect(btn_link, &QAction::triggered, this, &Tfrm_Acc_mtn::LinkClick);
  connect(btn_connect, &QAction::triggered, this, &Tfrm_Acc_mtn::ConnectClick);
  connect(btn_switch, &QAction::triggered, this, &Tfrm_Acc_mtn::SwitchClick);
  connect(btn_backup, &QAction::triggered, this, &Tfrm_Acc_mtn::BackupClick);
  connect(btn_restore, &QAction::triggered, this, &Tfrm_Acc_mtn::RestoreClick);
  connect(btn_password, &QAction::triggered, this, &Tfrm_Acc_mtn::PasswordClick);
}

Tfrm_Acc_mtn::~Tfrm_Acc_mtn() = default;

// Call this once, after SetGlobalParamstr. A second call would append all rows and boxes again,
// since neither list is emptied here.
void Tfrm_Acc_mtn::FormInit() {
  const QString runPath = GlobalParam.GetValue(QStringLiteral("运行信息.运行目录")).toString();
  GlobalParam.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  GlobalParam.SetValue(QStringLiteral("运行信息.服务目录"), runPath);
  // The folder name is appended without a separator, so the run path must end in a slash:
  // "C:/App/" gives "C:/App/Grid/".
  GlobalParam.SetValue(QStringLiteral("运行信息.Grid目录"), runPath + QStringLiteral("Grid/"));
  // Opened from the log-on dialog nobody has logged on yet: the template,
  // the links and the switches go by the installation's product code.
  if (ProductCode().trimmed().isEmpty())
    GlobalParam.SetValue(QStringLiteral("产品信息.产品代码"), VelSuiteLocator::InstalledProductCode());

  const QString iconPath = GlobalParam.GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  FToolBarConfig = std::make_unique<TVelToolBarConfig>(RzToolbar1, iconPath);
  FToolBarConfig->Config();

  // The manager gets its parameters only now, so that the directories and the product code set
  // above are among them.
  FManager = std::make_unique<TVelAccountSuiteManager>(runPath);
  FManager->SetGlobalParamstr(GlobalParam.Str());
  // Adding the suites in index order is what makes row number and suite index the same.
  for (int i = 0; i < FManager->Count(); ++i) AddRow(i);

  // The hidden toolbar's buttons take their pictures straight from the icon folder.
  for (QAction* a : pnl_button->actions()) a->setIcon(FToolBarConfig->ImageList().IconByName(a->text()));
  SetButtonStates();
}

// The row and its box go to the end whatever index says, so index must equal the number of rows
// already shown. With three rows only index 3 keeps row, box and suite aligned; callers pass
// Count() - 1 right after adding a suite.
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
  // Sharing can be changed for local suites only; for a suite on a server the box just shows the
  // state.
  box->setEnabled(suite.ServerName.isEmpty());
  cellLayout->addWidget(box, 0, Qt::AlignCenter);
  lvAccounts->setItemWidget(item, 3, cell);
  // clicked reports the user's action only, so a setChecked from code does not write to the
  // manager. The box is captured instead of its index, because indexes shift when a row is
  // deleted.
  connect(box, &QCheckBox::clicked, this, [this, box] { ShareClick(box); });
  FCheckBoxes.push_back(box);
}

// Finds the suite through the box's present position. After row 1 of four is deleted, the box that
// stood in row 3 is found at 2, which is also its suite's new index.
void Tfrm_Acc_mtn::ShareClick(QCheckBox* box) {
  for (size_t i = 0; i < FCheckBoxes.size(); ++i) {
    if (FCheckBoxes[i] != box) continue;
    TVelAccountSuite& suite = FManager->Item(int(i));
    suite.Shared = box->isChecked();
    FManager->Update(suite);
    return;
  }
}

int Tfrm_Acc_mtn::SelectedRow() const {
  QTreeWidgetItem* item = lvAccounts->currentItem();
  // The current item can stay current without being selected, so both are checked before a command
  // may act on it.
  if (!item || !item->isSelected()) return -1;
  const int row = lvAccounts->indexOfTopLevelItem(item);
  return FManager && row >= 0 && row < FManager->Count() ? row : -1;
}

// Must run after each change of the rows or the selection. The test for row >= 0 comes first, so
// the manager is not asked for item -1.
void Tfrm_Acc_mtn::SetButtonStates() {
  const int row = SelectedRow();
  const bool local = row >= 0 && FManager->Item(row).ServerName.isEmpty();
  btn_delete->setEnabled(row >= 0);
  btnDelete->setEnabled(local);
  for (QAction* a : {btn_clear, btn_backup, btn_restore, btn_switch}) a->setEnabled(local);
}

void Tfrm_Acc_mtn::InsertClick() {
  Tfrm_Acc_Book_Edt editor(this);
  editor.setWindowTitle(QStringLiteral("新增本地帐套"));
  if (VelDialogs::ExecModal(&editor) != mrOk) return;
  try {
    if (FManager->New(editor.AccBookName())) {
      // The new suite is taken to be the manager's last one; when New answers false no row is
      // added.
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
  // The manager decides first. If it refuses, the row and its box stay, and the list still matches
  // the suites.
  if (!FManager->Remove(row)) {
    VelDialogs::ShowInfo(QStringLiteral("无法删除当前帐套，该帐套可能正在被使用。"));
    return;
  }
  // takeTopLevelItem hands the item over to the caller, which therefore has to delete it.
  delete lvAccounts->takeTopLevelItem(row);
  // The box goes with its row, so its pointer must leave the vector at the same index; later boxes
  // move up by one like the rows.
  FCheckBoxes.erase(FCheckBoxes.begin() + row);
  SetButtonStates();
}

QString Tfrm_Acc_mtn::RunPath() const { return GlobalParam.GetValue(QStringLiteral("运行信息.运行目录")).toString(); }

QString Tfrm_Acc_mtn::ProductCode() const { return GlobalParam.GetValue(QStringLiteral("产品信息.产品代码")).toString(); }

// The pointer leads to the manager's own suite, not to a copy, and must not be kept after that
// suite is removed. Without a selection the answer is nullptr and no message appears, so callers
// simply return.
TVelAccountSuite* Tfrm_Acc_mtn::SelectedLocalSuite(const QString& Refusal) {
  const int row = SelectedRow();
  if (row < 0) return nullptr;
  TVelAccountSuite& suite = FManager->Item(row);
  if (!suite.ServerName.trimmed().isEmpty()) {
    VelDialogs::ShowInfo(Refusal);
    return nullptr;
  }
  return &suite;
}

void Tfrm_Acc_mtn::ClearClick() {
  // Clear works by index, so the row is kept beside the check for a local suite.
  const int row = SelectedRow();
  if (!SelectedLocalSuite(QStringLiteral("远程帐套不允许清除"))) return;
  if (VelDialogs::MessageBox(QStringLiteral("是否确定清除当前帐套？"), QStringLiteral("信息"), TVelMsgIcon::Warning,
                             mbOK | mbCancel) != mrOk)
    return;
  try {
    VelDialogs::ShowInfo(FManager->Clear(row) ? QStringLiteral("帐套已清除") : QStringLiteral("帐套清除失败"));
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_Acc_mtn::LinkClick() {
  Tfrm_acc_link link;
  link.SetGlobalParamstr(GlobalParam.Str());
  // Set before the window opens. The callback is held by link itself, so its reference to link
  // cannot outlive the window.
  link.OnLinkComplete = [this, &link] {
    // The linked database becomes the data of the new suite.
    try {
      if (FManager->New(link.AccBookName(), link.AccBookFile())) {
        AddRow(FManager->Count() - 1);
        SetButtonStates();
      }
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  };
  VelDialogs::ExecModal(&link);
}

// Runs in three steps: choose a server, fetch its list of suites, let the user tick names. Each
// ticked suite becomes an entry of the manager that keeps the server's name, which makes it a
// remote one for the other commands.
void Tfrm_Acc_mtn::ConnectClick() {
  Tfrm_Acc_SelectAccServer select(this);
  if (VelDialogs::ExecModal(&select) != mrOk) return;
  const QString server = select.ServerName();
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  try {
    Tcio_sys_system system(server);
    if (!system.GetAccLst(GlobalParam.Str(), QVariant(), QVariant(), rstno, rststr, rstrs)) return;
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
    return;
  }
  // An answer without a recordset is treated like an empty list.
  const TVelRecordsetPtr list = VarToRecordset(rstrs);
  if (!list || list->IsEmpty()) {
    VelDialogs::ShowInfo(QLatin1Char('"') + server + QLatin1Char('"') + QStringLiteral("没有可引入的帐套"));
    return;
  }
  Tfrm_Acc_Download download(this);
  for (list->First(); !list->Eof(); list->Next()) download.AddName(list->AsString(QStringLiteral("帐套名称")));
  if (VelDialogs::ExecModal(&download) == mrOk) {
    try {
      for (const QString& name : download.CheckedNames()) {
        // Locate moves the list to the ticked suite's record, from which the fields below are
        // read; a name that is not found is skipped.
        if (!list->Locate(QStringLiteral("帐套名称"), name, false)) continue;
        auto suite = std::make_unique<TVelAccountSuite>();
        suite->Name = name;
        suite->ServerName = server;
        suite->DatabaseKind = list->AsString(QStringLiteral("数据库类型"));
        suite->ConnectionString = list->AsString(QStringLiteral("连接字符串"));
        suite->Shared = false;
        // Ownership passes to the manager and the local pointer is empty afterwards, so AddRow
        // reads the suite back by index. If a later suite fails, the rows added before it stay.
        FManager->Add(std::move(suite));
        AddRow(FManager->Count() - 1);
      }
    } catch (const EVelError& e) {
      VelDialogs::ShowError(e.Message());
    }
  }
  SetButtonStates();
}

// The row is remembered before the dialogs run, because the type column of that row is rewritten
// after a successful move.
void Tfrm_Acc_mtn::SwitchClick() {
  const int row = SelectedRow();
  TVelAccountSuite* suite = SelectedLocalSuite(QStringLiteral("不允许对远程数据库进行切换"));
  if (!suite) return;
  if (!VelSwitchSuiteDatabase(this, *FManager, *suite, GlobalParam.Str(),
                              TVelAccountSuiteManager::ResolveConnectionString(suite->ConnectionString, RunPath(), ProductCode()), {}))
    return;
  if (QTreeWidgetItem* item = lvAccounts->topLevelItem(row)) item->setText(2, suite->DatabaseKind);
}

// TForm must offer the fields and methods used here, as the backup and restore windows do. Both
// uses are in this source file, which is why the template body can stand here and not in the
// header.
template <class TForm>
void Tfrm_Acc_mtn::RunBackupForm(const QString& Caption) {
  TVelAccountSuite* suite = SelectedLocalSuite(QStringLiteral("不允许备份远程帐套"));
  if (!suite) return;
  TForm form(this);
  form.setWindowTitle(Caption);
  form.SetGlobalParamstr(GlobalParam.Str());
  form.ConnectionStr = TVelAccountSuiteManager::ResolveConnectionString(suite->ConnectionString, RunPath(), ProductCode());
  form.ProductCode = ProductCode();
  form.AccType = suite->DatabaseKind;
  form.SingleMode = true;
  form.SuitePath = suite->Path;
  // FormInit comes after the assignments, so that it finds the connection, type and path of the
  // suite already set.
  form.FormInit();
  form.ShowModal();
}

void Tfrm_Acc_mtn::BackupClick() { RunBackupForm<Tfrm_sys_backup>(QStringLiteral("备份当前帐套")); }

void Tfrm_Acc_mtn::RestoreClick() { RunBackupForm<Tfrm_sys_restore>(QStringLiteral("还原当前帐套")); }

void Tfrm_Acc_mtn::PasswordClick() {
  Tfrm_acc_chgpassword dialog(this);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  try {
    TAccParam params(RunPath());
    // The old password is checked against the stored one (a hash).
    if (!params.PasswordMatches(dialog.OldPassword())) {
      VelDialogs::ShowInfo(QStringLiteral("原密码错误"));
      return;
    }
    // An installation without a password row gets one.
    if (!params.ChangePassword(dialog.NewPassword()))
      params.SetParam(QStringLiteral("系统管理"), QStringLiteral("管理密码"), dialog.NewPassword());
    // Reads the password back through the same check. A mismatch is thrown so that it ends in the
    // failure message below and the success message is not reached.
    if (!params.PasswordMatches(dialog.NewPassword())) throw EVelError(QStringLiteral("新密码没有保存。"));
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(QStringLiteral("密码修改失败：") + e.Message());
    return;
  }
  VelDialogs::ShowInfo(QStringLiteral("密码修改成功"));
}
