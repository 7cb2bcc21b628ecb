/*
 * Carries ticked upgrade items from an old database into the served suite and logs the run.
 * Connecting creates DataUpgrader, which supplies the tree of products and items; each check or
 * upgrade then runs on a twin of it on the worker, with connections of its own. Log rows and
 * progress of a run come back through the worker to the widgets. The ticked nodes are copied into
 * plain run items beforehand, so the work does not read the tree. FormInit comes first, then
 * ConnectTo, then a check or an upgrade, which repeats the check itself. CancelUpgrade is the stop
 * flag shared by all of these, and it is passed on to the running twin.
 */
#include "admin/widgets/sys_product_upgrade_frm.h"

#include "admin/VelDataUpgrader.h"
#include "admin/widgets/VelUpgradeWindows.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "editors/widgets/sys_connection_string_frm.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SysProductUpgradeFrm {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Text of the only child of a product whose items are not read yet. It gives the product its
// expand arrow and tells ExpandProduct that there is something to read.
const char* const kDummy = "__Dummy__";

// Counts the parents: 0 is a root, 1 a product, 2 a system, 3 an upgrade item.
int Level(const QTreeWidgetItem* node) {
  int level = 0;
  for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++level;
  return level;
}

}  // namespace SysProductUpgradeFrm

using SysProductUpgradeFrm::U;

Tfrm_sys_product_upgrade::Tfrm_sys_product_upgrade(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(U("产品升级"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btn_connect = new QPushButton(U("连接"), this);
  btn_check = new QPushButton(U("检查"), this);
  btn_upgrade = new QPushButton(U("升级"), this);
  btn_cancel = new QPushButton(U("取消"), this);
  btn_savelog = new QPushButton(U("保存"), this);
  btn_savelog->setToolTip(U("保存升级日志"));
  btn_exit = new QPushButton(U("关闭"), this);
  for (QPushButton* b : {btn_connect, btn_check, btn_upgrade, btn_cancel, btn_savelog, btn_exit}) {
    // In a dialog a push button is an auto default one and would react to Enter pressed elsewhere
    // in the window.
    b->setAutoDefault(false);
    bar->addWidget(b);
  }
  bar->addStretch();
  // Both stay off until ConnectTo succeeds, since they need DataUpgrader and its tree.
  btn_check->setEnabled(false);
  btn_upgrade->setEnabled(false);
  btn_cancel->setEnabled(false);
  layout->addLayout(bar);

  // The hint and the work area take the same place in the layout; ConnectTo swaps them after the
  // first successful connection.
  pnlHint = new QLabel(this);
  pnlHint->setAlignment(Qt::AlignCenter);
  layout->addWidget(pnlHint, 1);

  pnlWorkArea = new QWidget(this);
  auto* work = new QHBoxLayout(pnlWorkArea);
  work->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(pnlWorkArea);
  tvItems = new QTreeWidget(split);
  tvItems->setHeaderHidden(true);
  lvLog = new QTreeWidget(split);
  lvLog->setRootIsDecorated(false);
  lvLog->setAllColumnsShowFocus(true);
  lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLog->setHeaderLabels({U("日志时间"), U("升级项目"), U("日志内容"), QString()});
  lvLog->setColumnWidth(colTime, 130);
  lvLog->setColumnWidth(colItem, 150);
  // The level name is kept in the row but not shown; the colour of the row tells it instead.
  lvLog->setColumnHidden(colLevel, true);
  lvLog->setContextMenuPolicy(Qt::CustomContextMenu);
  split->setStretchFactor(1, 2);
  work->addWidget(split);
  layout->addWidget(pnlWorkArea, 1);
  pnlWorkArea->setVisible(false);

  pmLog = new QMenu(this);
  pmiCopy = pmLog->addAction(U("复制"));
  connect(lvLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    pmiCopy->setEnabled(lvLog->currentItem() != nullptr);
    pmLog->popup(lvLog->viewport()->mapToGlobal(at));
  });
  connect(pmiCopy, &QAction::triggered, this, [this] {
    if (lvLog->currentItem()) QApplication::clipboard()->setText(CopyText(lvLog->currentItem()));
  });

  prbMain = VelUpgradeWindows::AddStatusLine(this, layout, lblStatus);

  connect(tvItems, &QTreeWidget::itemExpanded, this, &Tfrm_sys_product_upgrade::ExpandProduct);
  connect(tvItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
    // Ticking a product opens it first, so that its items take the tick.
    if (SysProductUpgradeFrm::Level(node) == 1 && node->checkState(0) == Qt::Checked && node->childCount() == 1 &&
        node->child(0)->text(0) == QLatin1String(SysProductUpgradeFrm::kDummy)) {
      // Emits itemExpanded, so ExpandProduct has replaced the placeholder by the time this
      // returns. The blocker must come after it, or that signal would be lost.
      node->setExpanded(true);
      const QSignalBlocker block(tvItems);
      // Passes the tick on to the nodes just read; with signals blocked it does not enter this
      // handler again.
      node->setCheckState(0, Qt::Checked);
    }
  });
  connect(btn_connect, &QPushButton::clicked, this, &Tfrm_sys_product_upgrade::btn_connectClick);
  connect(btn_check, &QPushButton::clicked, this, &Tfrm_sys_product_upgrade::btn_checkClick);
  connect(btn_upgrade, &QPushButton::clicked, this, &Tfrm_sys_product_upgrade::btn_upgradeClick);
  connect(btn_cancel, &QPushButton::clicked, this, [this] {
    // The flag stops a connection attempt and the loops over items. The twin, which exists only
    // during a run, needs its own flag to leave a call it is in.
    CancelUpgrade = true;
    if (FRunUpgrader) FRunUpgrader->SetCancel(true);
  });
  connect(btn_savelog, &QPushButton::clicked, this, &Tfrm_sys_product_upgrade::btn_savelogClick);
  connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
  FWorker = std::make_unique<VelUpgradeWindows::TVelUpgradeWorker>(this);
  resize(900, 560);
}

Tfrm_sys_product_upgrade::~Tfrm_sys_product_upgrade() {
  // A run still going (the window torn down by its owner) stops first.
  CancelUpgrade = true;
  if (FRunUpgrader) FRunUpgrader->SetCancel(true);
  // Ends the worker explicitly while the twin and the other members its closures use still exist.
  FWorker.reset();
}

bool Tfrm_sys_product_upgrade::Running() const { return FWorker->Running(); }

// Without a served suite the window still opens, showing only the hint; the check and upgrade
// buttons are already off from the constructor.
bool Tfrm_sys_product_upgrade::FormInit() {
  if (!TVelForm::FormInit()) return false;
  const std::optional<TVelSuiteInfo> suite = VelUpgradeWindows::ServedSuite(*GlobalParam);
  if (!suite) {
    // The old and the suite's databases are opened here: only where the
    // suite is reached without a server.
    pnlHint->setText(U("本功能只能在服务器端运行"));
    btn_connect->setEnabled(false);
    return true;
  }
  FSuite = *suite;
  pnlHint->setText(U("请先按“%1”按钮连接旧版本数据库").arg(btn_connect->text()));
  NewSysVersion = GlobalParam->GetValue(U("运行信息.系统表版本")).toString();
  // The built-in version stands in when the runtime parameter is empty, as ConnectTo needs one to
  // find the matching product.
  if (NewSysVersion.isEmpty()) NewSysVersion = QString::fromLatin1(VelSystemTableVersion);
  NewProductVersion = GlobalParam->GetValue(U("产品信息.产品版本")).toString();
  return true;
}

void Tfrm_sys_product_upgrade::btn_connectClick() {
  // Starts from the last string tried. ConnectTo stores it before connecting, so a failed attempt
  // can be corrected without typing it again.
  QString connection = ConnectionString;
  TVelOpenOptions options;
  if (VelUpgradeWindows::AskOldDatabase(this, connection, options)) ConnectTo(connection, options);
}

// Replaces the connection and rebuilds the tree. Returns false while a run is going, on failure
// and on cancel; only failure shows a message.
bool Tfrm_sys_product_upgrade::ConnectTo(const QString& AConnectionString, const TVelOpenOptions& Options) {
  if (Running()) return false;
  lvLog->clear();
  // The earlier upgrader goes before the attempt. If that fails, the check and upgrade handlers
  // find no DataUpgrader and return at once.
  DataUpgrader.reset();
  ConnectionString = AConnectionString;
  auto upgrader = VelUpgradeWindows::MakeUpgrader(AConnectionString, Options, GlobalParamstr(), FSuite);
  upgrader->SetOnLog([this](const QString& item, const QString& text, TVelLogLevel level) { AddLogRow(item, text, level); });
  upgrader->SetOnProgress([this](int position, int max, const QString& text) { UpgraderProgress(position, max, text); });
  // The old database is reached off the window's thread: the window stays
  // responsive and 取消 gives the attempt up.
  CancelUpgrade = false;
  SetConnecting(true);
  bool connected = false;
  try {
    connected = VelUpgradeWindows::ConnectInBackground(*FWorker, *upgrader, [this] { return CancelUpgrade.load(); });
  } catch (const EVelError& e) {
    SetConnecting(false);
    // An error raised after the user cancelled is not worth a message.
    if (!CancelUpgrade) VelDialogs::ShowInfo(U("无法连接旧版本数据库：%1").arg(e.Message()));
    return false;
  }
  SetConnecting(false);
  if (!connected) return false;
  // Ownership passes over only once connected, and before BuildItemTree, which asks DataUpgrader
  // for the product names.
  DataUpgrader = std::move(upgrader);
  pnlHint->setVisible(false);
  pnlWorkArea->setVisible(true);
  BuildItemTree();
  OldSysVersion = DataUpgrader->GetSystemTableVersion();
  if (!OldSysVersion.isEmpty()) {
    // System products are named old-new: old version 3 and new version 4 tick the product "3-4",
    // whatever its letter case.
    const QString wanted = OldSysVersion + QStringLiteral("-") + NewSysVersion;
    for (int i = 0; i < SystemRootNode->childCount(); ++i) {
      QTreeWidgetItem* product = SystemRootNode->child(i);
      if (product->text(0).compare(wanted, Qt::CaseInsensitive) != 0) continue;
      // Opened before it is ticked, so the items are already there and take the tick from the
      // product.
      product->setExpanded(true);
      product->setCheckState(0, Qt::Checked);
    }
  }
  OldProductVersion = DataUpgrader->GetProductVersion();
  LogVersions();
  btn_check->setEnabled(true);
  btn_upgrade->setEnabled(true);
  return true;
}

void Tfrm_sys_product_upgrade::BuildItemTree() {
  // Setting check states would otherwise call the itemChanged handler for half-built nodes.
  const QSignalBlocker block(tvItems);
  // The keys are node pointers that the next line makes invalid. An old entry could match a new
  // node at the same address and give it a wrong rid.
  NodeMappings.clear();
  tvItems->clear();
  SystemRootNode = new QTreeWidgetItem(tvItems, {U("系统表升级")});
  AddProductNodes(SystemRootNode, true);
  CustomRootNode = new QTreeWidgetItem(tvItems, {U("业务表升级")});
  AddProductNodes(CustomRootNode, false);
  for (QTreeWidgetItem* root : {SystemRootNode, CustomRootNode}) {
    // Auto tristate works both ways: a tick on the root goes down to its products, and a partial
    // choice below shows on the root.
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Unchecked);
    root->setExpanded(true);
  }
}

// Creates the product level only; the items of a product are read when it is first opened or
// ticked.
void Tfrm_sys_product_upgrade::AddProductNodes(QTreeWidgetItem* Root, bool IsSystemTable) {
  QStringList products;
  DataUpgrader->GetProductNames(products, IsSystemTable);
  for (const QString& name : products) {
    auto* product = new QTreeWidgetItem(Root, {name});
    product->setFlags(product->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    product->setCheckState(0, Qt::Unchecked);
    // The placeholder takes ticks too, so that the product's tick holds.
    (new QTreeWidgetItem(product, {QString::fromLatin1(SysProductUpgradeFrm::kDummy)}))->setCheckState(0, Qt::Unchecked);
  }
}

// Replaces the placeholder of a product with its systems and items. Any other node, and a product
// already read, returns at once, so reopening keeps the ticks made and reads nothing again.
void Tfrm_sys_product_upgrade::ExpandProduct(QTreeWidgetItem* Node) {
  if (!DataUpgrader || SysProductUpgradeFrm::Level(Node) != 1 || Node->childCount() != 1 ||
      Node->child(0)->text(0) != QLatin1String(SysProductUpgradeFrm::kDummy))
    return;
  const QSignalBlocker block(tvItems);
  // Read while the placeholder is still there, because a tristate node takes its state from its
  // children.
  const Qt::CheckState state = Node->checkState(0);
  delete Node->takeChild(0);
  TVelRecordsetPtr items = DataUpgrader->GetProductItems(Node->text(0), Node->parent() == SystemRootNode);
  // Finds the system node by name, so the rows of one system need not be adjacent. A new name
  // yields a null entry, which the reference below fills in.
  QHash<QString, QTreeWidgetItem*> systems;
  for (int r = 0; r < items->RecordCount(); ++r) {
    const QString system = items->TextAt(r, 1);
    QTreeWidgetItem*& systemNode = systems[system];
    if (!systemNode) {
      systemNode = new QTreeWidgetItem(Node, {system});
      systemNode->setFlags(systemNode->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
      systemNode->setCheckState(0, state == Qt::Checked ? Qt::Checked : Qt::Unchecked);
    }
    // Columns are taken by position: 0 is the rid, 1 the system, and 2 and 3 form the caption, X
    // and Y giving X(Y). That caption is later passed to Check and Upgrade.
    auto* item = new QTreeWidgetItem(systemNode, {U("%1(%2)").arg(items->TextAt(r, 2), items->TextAt(r, 3))});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, state == Qt::Checked ? Qt::Checked : Qt::Unchecked);
    NodeMappings.insert(item, int(items->IntegerAt(r, 0)));
  }
  Node->setExpanded(true);
}

// The mapping test keeps out leaves that are not items, such as the ticked placeholder of a
// product that was never read.
bool Tfrm_sys_product_upgrade::IsSelectedItemNode(QTreeWidgetItem* Node) const {
  return Node->childCount() == 0 && Node->checkState(0) == Qt::Checked && NodeMappings.contains(Node);
}

// Lists every node from the top down, roots, products and systems included, so that an index here
// is a place in the whole tree.
QList<QTreeWidgetItem*> Tfrm_sys_product_upgrade::ItemNodes() const {
  QList<QTreeWidgetItem*> out;
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it) out << *it;
  return out;
}

// Must run on the window's thread, before the work starts. Index is the place among all nodes:
// with one open product, root 0, product 1 and system 2 precede the first item at 3. The progress
// shows it against the full node count.
QList<Tfrm_sys_product_upgrade::TRunItem> Tfrm_sys_product_upgrade::SelectedItems() const {
  QList<TRunItem> items;
  const QList<QTreeWidgetItem*> nodes = ItemNodes();
  for (int i = 0; i < nodes.size(); ++i)
    if (IsSelectedItemNode(nodes[i])) items.append({nodes[i]->text(0), NodeMappings.value(nodes[i]), i});
  return items;
}

// Runs on the worker. A failed item does not end the loop, so one pass logs the errors of all the
// items.
bool Tfrm_sys_product_upgrade::CheckSelectedItems(TVelDataUpgrader& Upgrader, const QList<TRunItem>& Items, int NodeCount) {
  bool ok = true;
  for (const TRunItem& item : Items) {
    if (CancelUpgrade) break;
    const QString text = U("正在检查升级脚本") + item.Text;
    // The label and the bar belong to the window's thread, so the update is sent there with its
    // values copied.
    FWorker->Send([this, text, position = item.Index, NodeCount] { UpgraderProgress(position, NodeCount, text); });
    if (!Upgrader.Check(item.Text, item.Rid)) ok = false;
  }
  return ok;
}

// Runs Work on the worker with a twin of DataUpgrader and returns when it is done, so callers may
// capture locals by reference. An exception from the run is passed on to the caller.
void Tfrm_sys_product_upgrade::RunUpgrader(const std::function<void(TVelDataUpgrader&)>& Work) {
  FRunUpgrader = DataUpgrader->Twin();
  TVelDataUpgrader* upgrader = FRunUpgrader.get();
  VelUpgradeWindows::TVelUpgradeWorker* worker = FWorker.get();
  // The twin logs from the worker, so each row is handed over to the window instead of being added
  // directly.
  upgrader->SetOnLog([this, worker](const QString& item, const QString& text, TVelLogLevel level) {
    worker->Send([this, item, text, level] { AddLogRow(item, text, level); });
  });
  upgrader->SetOnProgress([this, worker](int position, int max, const QString& text) {
    // The last argument is true for the closing step only: 10 of 10 gives true, 9 of 10 false.
    worker->SendProgress([this, position, max, text] { UpgraderProgress(position, max, text); }, position >= max);
  });
  // Carries over a cancel that came before the twin existed.
  upgrader->SetCancel(CancelUpgrade);
  try {
    // The run's connections are opened, used and closed on the worker.
    worker->RunConnected(*upgrader, [upgrader, &Work] { Work(*upgrader); });
  } catch (...) {
    // The twin is dropped on failure too, since the cancel button and the destructor take a
    // non-null pointer for a run in progress.
    FRunUpgrader.reset();
    throw;
  }
  FRunUpgrader.reset();
}

// Called after the log is cleared, so that a saved log also tells which versions the run was
// between.
void Tfrm_sys_product_upgrade::LogVersions() {
  AddLogRow(QString(), U("当前数据库系统表版本: ") + NewSysVersion, llCommon);
  AddLogRow(QString(), U("当前数据库产品版本:   ") + NewProductVersion, llCommon);
  AddLogRow(QString(), U("旧数据库系统表版本:   ") + OldSysVersion, llCommon);
  AddLogRow(QString(), U("旧数据库产品版本:     ") + OldProductVersion, llCommon);
}

// Touches widgets, so code running on the worker reaches it through Send. Making the new row
// current keeps the end of the log in view.
void Tfrm_sys_product_upgrade::AddLogRow(const QString& Item, const QString& Text, TVelLogLevel Level) {
  auto* row = new QTreeWidgetItem(lvLog, {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), Item, Text,
                                          LogKindToName(Level)});
  // Warnings in maroon, errors in red.
  if (Level == llWarning || Level == llError)
    for (int c = 0; c < lvLog->columnCount(); ++c) row->setForeground(c, Level == llWarning ? QColor(0x80, 0, 0) : QColor(Qt::red));
  lvLog->setCurrentItem(row);
  lvLog->scrollToItem(row);
}

void Tfrm_sys_product_upgrade::UpgraderProgress(int Position, int Max, const QString& Text) {
  lblStatus->setText(Text);
  // The maximum is set first because the bar ignores a value outside its range. With Max 10 a
  // position of 12 shows as 10, and a negative one as 0.
  prbMain->setMaximum(qMax(Max, 0));
  prbMain->setValue(qBound(0, Position, qMax(Max, 0)));
}

QString Tfrm_sys_product_upgrade::CopyText(const QTreeWidgetItem* Row) {
  // One arg call fills all three places at once, so a %1 inside a log text is copied as it stands.
  return U("日志时间: %1\r\n升级项目: %2\r\n日志内容: %3").arg(Row->text(colTime), Row->text(colItem), Row->text(colText));
}

// During an attempt the cancel button is the way out, as connecting again and closing are both
// switched off.
void Tfrm_sys_product_upgrade::SetConnecting(bool Connecting) {
  btn_connect->setEnabled(!Connecting);
  btn_exit->setEnabled(!Connecting);
  btn_cancel->setEnabled(Connecting);
  lblStatus->setText(Connecting ? U("正在连接旧版本数据库") : QString());
}

// The tree and the connect button are off during a run, so neither the ticks nor DataUpgrader
// change under it. The status text is cleared at the end, or the last progress line would remain.
void Tfrm_sys_product_upgrade::SetRunning(bool Running) {
  for (QWidget* w : std::initializer_list<QWidget*>{tvItems, btn_connect, btn_check, btn_upgrade, btn_savelog, btn_exit}) w->setEnabled(!Running);
  btn_cancel->setEnabled(Running);
  prbMain->setVisible(Running);
  if (!Running) lblStatus->clear();
}

// Checks the scripts of the ticked items without upgrading anything, then reports the result in a
// message.
void Tfrm_sys_product_upgrade::btn_checkClick() {
  if (!DataUpgrader || Running()) return;
  lvLog->clear();
  CancelUpgrade = false;
  SetRunning(true);
  LogVersions();
  const QList<TRunItem> items = SelectedItems();
  const int nodes = int(ItemNodes().size());
  bool ok = false;
  try {
    RunUpgrader([&](TVelDataUpgrader& upgrader) { ok = CheckSelectedItems(upgrader, items, nodes); });
    // The controls are given back before the message, which waits for the user.
    SetRunning(false);
    VelDialogs::ShowInfo(ok ? U("升级脚本检查成功") : U("升级脚本检查失败，请查看日志。"));
  } catch (const EVelError& e) {
    SetRunning(false);
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_sys_product_upgrade::btn_upgradeClick() {
  if (!DataUpgrader || Running()) return;
  // A partly ticked product counts as chosen, because only fully unticked ones are left out.
  auto ticked = [](QTreeWidgetItem* root) {
    int n = 0;
    for (int i = 0; i < root->childCount(); ++i) n += root->child(i)->checkState(0) != Qt::Unchecked;
    return n;
  };
  // At most one product is allowed under each root: one system and one business product together
  // pass, two system products do not.
  const int system = ticked(SystemRootNode), custom = ticked(CustomRootNode);
  if (system + custom == 0) {
    VelDialogs::ShowInfo(U("请选择需要进行升级的产品。"));
    return;
  }
  if (system > 1 || custom > 1) {
    VelDialogs::ShowInfo(U("不能同时选择多个产品进行升级。"));
    return;
  }
  // The answer is stored on DataUpgrader before RunUpgrader makes the twin from it.
  DataUpgrader->SetClearTable(VelDialogs::MessageBox(U("进行数据升级前，是否需要清除现有记录？"), U("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes);
  SetRunning(true);
  CancelUpgrade = false;
  lvLog->clear();
  LogVersions();
  // System items come first: the system root precedes the business one.
  const QList<TRunItem> items = SelectedItems();
  const int nodes = int(ItemNodes().size());
  try {
    RunUpgrader([&](TVelDataUpgrader& upgrader) {
      // The log database's name stays in the list, above the run's lines.
      upgrader.Prepare();
      if (CancelUpgrade) return;
      // Lines about the run as a whole have an empty item column. They come from the worker, hence
      // the Send.
      auto windowLog = [this](const QString& text, TVelLogLevel level) {
        FWorker->Send([this, text, level] { AddLogRow(QString(), text, level); });
      };
      windowLog(U("开始进行升级前的脚本检查"), llCommon);
      // All ticked scripts are checked before the first one is run, so one bad script keeps every
      // item from being upgraded.
      if (!CheckSelectedItems(upgrader, items, nodes)) {
        windowLog(U("脚本检查失败，无法进行产品升级"), llError);
        return;
      }
      // A check cut short by cancel may have met no error and return true, so the flag decides
      // here.
      if (CancelUpgrade) return;
      windowLog(U("脚本检查成功，开始进行产品升级"), llCommon);
      for (const TRunItem& item : items) {
        if (CancelUpgrade) break;
        // Called on the worker, just before the item is upgraded.
        if (OnItemStart) OnItemStart(item.Text);
        upgrader.Upgrade(item.Text, item.Rid);
        // Looks at the twin's own flag as well, so the loop ends after an item that was stopped
        // midway. Items finished before stay upgraded.
        if (upgrader.Cancel()) break;
      }
    });
  } catch (const EVelError& e) {
    // Back on the window's thread, so the row is added directly, below what the run has logged.
    AddLogRow(QString(), e.Message(), llError);
  }
  SetRunning(false);
}

// Writes the log as tab-separated lines without the hidden level. QSaveFile writes to a temporary
// file and replaces the target in commit, so a failed save leaves an existing file as it was.
bool Tfrm_sys_product_upgrade::SaveLog(const QString& FileName) const {
  QSaveFile f(FileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QString text = U("日志日期\t升级项目\t日志内容\r\n");
  for (int i = 0; i < lvLog->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lvLog->topLevelItem(i);
    text += row->text(colTime) + QLatin1Char('\t') + row->text(colItem) + QLatin1Char('\t') + row->text(colText) + QStringLiteral("\r\n");
  }
  f.write(AnsiEncode(text));
  // Also false when the write before it failed, so that one needs no test of its own.
  return f.commit();
}

void Tfrm_sys_product_upgrade::btn_savelogClick() {
  const QString file = VelFileDialogs::SaveFileName(this, U("保存升级日志"), U("文本文件(*.txt)"),
                                                    U("升级日志-%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
  // An empty name means the user closed the file dialog without choosing.
  if (file.isEmpty()) return;
  if (!SaveLog(file)) VelDialogs::ShowInfo(U("无法写入文件 %1。").arg(file));
}
