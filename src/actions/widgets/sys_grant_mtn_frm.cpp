/*
 * Edits the function and operation rights of one user. LoadGrants fetches the rights, BuildTree
 * turns backslash paths into a tree whose function nodes carry a TVelGrantItemInfo, and
 * ShowSelection lists the operations of the current node. Ticks flow back through NodeStateChanged
 * and GrantChecked into UserGrants, from which GrantRecords makes the rows SaveGrants sends.
 * FLoading, FFilling and CancelStateChange mark changes made by the code itself, because Qt
 * signals them just like the user's clicks. FGrantStamp holds the loaded version and goes along
 * with the save.
 */
#include "actions/widgets/sys_grant_mtn_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelToolBarConfig.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

namespace sys_grant_mtn_frm_impl {

QString GmText(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kMaxParts = 10;

QStringList Lines(const QString& text) {
  QStringList out;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Trimming also takes off the CR that splitting at LF leaves behind, so trimmed, non-blank
    // lines written by LinesText read back the same.
    const QString t = line.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

QString LinesText(const QStringList& lines) {
  QString out;
  for (const QString& line : lines) out += line + GmText("\r\n");
  return out;
}

// Children of a node by caption while the tree is built (null = the roots).
class TNodeIndex {
public:
  // Answers the child of that caption or creates it, so "A\B" and "A\C" share one node A. New top
  // nodes go into roots, not into the tree. The reference into FChildren stays valid because
  // nothing is added to the outer hash after it is taken.
  TVelGrantTreeItem* Child(TVelGrantTreeItem* parent, const QString& caption, QList<QTreeWidgetItem*>& roots) {
    QHash<QString, TVelGrantTreeItem*>& children = FChildren[parent];
    if (TVelGrantTreeItem* found = children.value(caption)) return found;
    auto* node = new TVelGrantTreeItem(caption);
    if (parent)
      parent->addChild(node);
    else
      roots << node;
    children.insert(caption, node);
    return node;
  }
  // The nodes already in the tree are indexed before new ones are added.
  void AddExisting(QTreeWidget* tree) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      // The casts hold as long as every node in the tree is a TVelGrantTreeItem. A top node has no
      // parent and lands under the null key that Child uses for roots.
      auto* node = static_cast<TVelGrantTreeItem*>(*it);
      FChildren[static_cast<TVelGrantTreeItem*>(node->parent())].insert(node->text(0), node);
    }
  }

private:
  QHash<TVelGrantTreeItem*, QHash<QString, TVelGrantTreeItem*>> FChildren;
};

bool IsBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

}  // namespace sys_grant_mtn_frm_impl

using sys_grant_mtn_frm_impl::IsBelow;
using sys_grant_mtn_frm_impl::Lines;
using sys_grant_mtn_frm_impl::LinesText;
using sys_grant_mtn_frm_impl::GmText;

TVelGrantItemInfo::TVelGrantItemInfo() : FGrants(std::make_unique<QStringList>()), FUserGrants(std::make_unique<QStringList>()) {}
TVelGrantItemInfo::~TVelGrantItemInfo() = default;

TVelGrantTreeItem::TVelGrantTreeItem(const QString& Caption) : QTreeWidgetItem(QStringList{Caption}) {
  // With ItemIsAutoTristate Qt derives the state of a node with children from them, and setting it
  // on the parent passes it down. BuildTree, NodeStateChanged and CopyGrants rely on this.
  setFlags(flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
  setCheckState(0, Qt::Unchecked);
}

Tfrm_sys_grant_mtn::Tfrm_sys_grant_mtn(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName(GmText("frm_sys_grant_mtn"));
  setWindowTitle(GmText("用户权限"));
  resize(620, 480);
  tlb_main = new QToolBar(this);
  tbOK = tlb_main->addAction(GmText("确定"));
  tbCopy = tlb_main->addAction(GmText("参照"));
  tbExit = tlb_main->addAction(GmText("关闭"));
  tlb_main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  tvItems = new QTreeWidget(this);
  tvItems->setObjectName(GmText("tvItems"));
  tvItems->setHeaderHidden(true);
  tvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvItems->setUniformRowHeights(true);
  tvItems->setStyleSheet(GmText("QTreeView::item { height: 18px; }"));
  chkGrants = new QListWidget(this);
  chkGrants->setObjectName(GmText("chkGrants"));
  pnl_no_grants = new QLabel(GmText("没有高级权限"), this);
  pnl_no_grants->setAlignment(Qt::AlignCenter);
  pnl_no_grants->setFrameShape(QFrame::StyledPanel);
  chkGrants->hide();

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(GmText("功能权限"), this));
  left->addWidget(tvItems, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(GmText("操作权限"), this));
  right->addWidget(chkGrants, 1);
  right->addWidget(pnl_no_grants, 1);
  auto* areas = new QHBoxLayout;
  areas->addLayout(left, 3);
  areas->addLayout(right, 2);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tlb_main);
  all->addLayout(areas, 1);

  // The load starts from the event loop 100 ms after FormInit, so the dialog can appear first.
  tm_delay = new QTimer(this);
  tm_delay->setSingleShot(true);
  tm_delay->setInterval(100);
  connect(tm_delay, &QTimer::timeout, this, [this] {
    tm_delay->stop();
    InitTreeView();
  });
  connect(tvItems, &QTreeWidget::currentItemChanged, this, [this] { ShowSelection(); });
  connect(tvItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { NodeStateChanged(item); });
  connect(chkGrants, &QListWidget::itemChanged, this, [this](QListWidgetItem* line) { GrantChecked(line); });
  connect(tbOK, &QAction::triggered, this, [this] {
    // SaveGrants clears Changed on success, and close() then asks nothing. After a failed save
    // Changed keeps its value, so changes it has recorded lead to the question in CanClose.
    SaveGrants();
    close();
  });
  connect(tbCopy, &QAction::triggered, this, [this] { CopyGrants(); });
  connect(tbExit, &QAction::triggered, this, [this] { close(); });
}

Tfrm_sys_grant_mtn::~Tfrm_sys_grant_mtn() = default;

// FUserName has to be set before this runs: it goes into the title here and into the query when
// the timer fires.
void Tfrm_sys_grant_mtn::FormInit() {
  setWindowTitle(GmText("用户权限") + GmText(" - ") + FUserName);
  ToolBarConfig = std::make_unique<TVelToolBarConfig>(tlb_main);
  ToolBarConfig->Config();
  tm_delay->start();
}

void Tfrm_sys_grant_mtn::InitTreeView() {
  ExecuteWithProgressArgs(GmText("读取权限"), 0, this,
                          [this](TVelProgressIndicator* Indicator, QObject*) { LoadGrants(Indicator); });
}

void Tfrm_sys_grant_mtn::LoadGrants(TVelProgressIndicator* Indicator) {
  if (Indicator) Indicator->SetText(GmText("正在读取功能定义"));
  SessionParam.SetValue(GmText("用户信息.用户姓名"), FUserName);
  Tcio_sys_system proxy(GlobalParam.GetValue(GmText("帐套信息.帐套位置")).toString());
  if (proxy.GetUserGrant(GlobalParam.Str(), QVariant(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  // Kept apart from rstno, which CopyGrants and SaveGrants hand to their own calls as well.
  FGrantStamp = rstno;
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) BuildTree(rs, Indicator);
}

void Tfrm_sys_grant_mtn::BuildTree(const TVelRecordsetPtr& rs, TVelProgressIndicator* Indicator) {
  using sys_grant_mtn_frm_impl::kMaxParts;
  rs->SetFilter(GmText("iLevel = 1"));
  rs->SetSort(GmText("orderno"));
  const int max = rs->RecordCount();
  if (Indicator) Indicator->SetMax(max);

  // The nodes are built apart from the view and handed to it at the end,
  // also when a row stops the loading.
  QList<QTreeWidgetItem*> roots;
  sys_grant_mtn_frm_impl::TNodeIndex index;
  index.AddExisting(tvItems);
  FLoading = true;
  struct TAttach {
    Tfrm_sys_grant_mtn* Form;
    QList<QTreeWidgetItem*>& Roots;
    // Runs on normal end, abort and exception alike, while roots still exists, since attach is
    // declared after it. FLoading stays set while the nodes enter the tree, and RememberStates
    // then records the loaded states as the baseline.
    ~TAttach() {
      Form->tvItems->addTopLevelItems(Roots);
      Form->FLoading = false;
      Form->RememberStates();
    }
  } attach{this, roots};

  const int fName = rs->FieldIndex(GmText("sName"));
  const int fHas = rs->FieldIndex(GmText("sHasGrant"));
  const int fAll = rs->FieldIndex(GmText("sAllGrant"));
  const int fGrant = rs->FieldIndex(GmText("sGrant"));
  const int fPerson = rs->FieldIndex(GmText("sPersonLevel"));
  const int fOrg = rs->FieldIndex(GmText("sOrgLevel"));
  int position = 0;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (Indicator) {
      Indicator->SetText(GmText("正在读取功能定义 (%1 / %2)").arg(position).arg(max));
      if (Indicator->Abort()) return;
    }
    const QString path = rs->AsString(fName);
    QStringList parts;
    SplitText(path, QLatin1Char('\\'), parts);
    if (parts.size() > kMaxParts) throw EVelError(GmText("目录层次过深。"));
    TVelGrantTreeItem* node = nullptr;
    for (const QString& part : parts) {
      // Empty parts make no node of their own. A path whose last part is empty still builds the
      // nodes before it but gets no info below.
      if (part.isEmpty()) continue;
      node = index.Child(node, part, roots);
    }
    if (node && !parts.isEmpty() && !parts.last().isEmpty()) {
      // Only a node without children takes the stored state; setting it on a parent would spread
      // over children loaded earlier. If such a node gets children in a later row, its state
      // follows theirs.
      if (node->childCount() == 0) node->setCheckState(0, rs->AsString(fHas) == GmText("是") ? Qt::Checked : Qt::Unchecked);
      auto info = std::make_unique<TVelGrantItemInfo>();
      info->SetDeployName(path);
      info->Grants() = Lines(rs->AsString(fAll));
      info->UserGrants() = Lines(rs->AsString(fGrant));
      info->SetPersonLevel(rs->AsString(fPerson));
      info->SetOrgLevel(rs->AsString(fOrg));
      node->SetInfo(std::move(info));
    }
    ++position;
    if (Indicator) Indicator->StepIt();
  }
  Changed = false;
}

void Tfrm_sys_grant_mtn::RememberStates() {
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it) {
    auto* node = static_cast<TVelGrantTreeItem*>(*it);
    // itemChanged also fires for changes other than the tick; NodeStateChanged compares with this
    // state to tell them apart.
    node->FLastState = node->checkState(0);
  }
}

TVelGrantTreeItem* Tfrm_sys_grant_mtn::SelectedNode() const {
  return static_cast<TVelGrantTreeItem*>(tvItems->currentItem());
}

void Tfrm_sys_grant_mtn::ShowSelection() {
  // Setting a check state below fires itemChanged. Without this flag GrantChecked would run on a
  // half-filled list, clear UserGrants and lose the grants not listed yet.
  FFilling = true;
  chkGrants->hide();
  chkGrants->clear();
  if (TVelGrantTreeItem* node = SelectedNode(); node && node->Info()) {
    TVelGrantItemInfo* info = node->Info();
    for (const QString& grant : info->Grants()) {
      auto* line = new QListWidgetItem(grant, chkGrants);
      line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
      line->setCheckState(info->UserGrants().contains(grant) ? Qt::Checked : Qt::Unchecked);
    }
  }
  chkGrants->setVisible(chkGrants->count() > 0);
  pnl_no_grants->setVisible(chkGrants->count() == 0);
  FFilling = false;
}

void Tfrm_sys_grant_mtn::NodeStateChanged(QTreeWidgetItem* Item) {
  auto* node = static_cast<TVelGrantTreeItem*>(Item);
  const Qt::CheckState state = node->checkState(0);
  if (FLoading || state == node->FLastState) return;
  // Stored before the CancelStateChange test, so a suppressed change still becomes the baseline
  // for the next comparison.
  node->FLastState = state;
  if (CancelStateChange) return;
  // A ticked group grants every operation of every function below it,
  // also of those that were ticked with some operations only.
  if (state == Qt::Checked && node->childCount() > 0) {
    // The iterator would run on through the rest of the tree; the first item outside the group
    // ends the loop. The group's own rights are handled further down.
    for (QTreeWidgetItemIterator it(node); *it && (*it == node || IsBelow(*it, node)); ++it)
      if (TVelGrantItemInfo* below = static_cast<TVelGrantTreeItem*>(*it)->Info(); below && *it != node)
        below->UserGrants() = below->Grants();
    Changed = true;
  }
  if (!node->Info()) return;
  TVelGrantItemInfo* info = node->Info();
  if (state == Qt::Checked)
    info->UserGrants() = info->Grants();
  else
    info->UserGrants().clear();
  ShowSelection();
  Changed = true;
}

// Rebuilds the node's rights from the whole list, then ticks the node if an operation is left.
// CancelStateChange keeps that tick from reaching the granting code in NodeStateChanged: with one
// of three operations ticked on an unticked function, the node becomes Checked and all three would
// be granted.
void Tfrm_sys_grant_mtn::GrantChecked(QListWidgetItem*) {
  TVelGrantTreeItem* node = SelectedNode();
  if (FFilling || !node || !node->Info()) return;
  CancelStateChange = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{CancelStateChange};
  QStringList& user = node->Info()->UserGrants();
  user.clear();
  for (int i = 0; i < chkGrants->count(); ++i)
    if (chkGrants->item(i)->checkState() == Qt::Checked) user << chkGrants->item(i)->text();
  node->setCheckState(0, user.isEmpty() ? Qt::Unchecked : Qt::Checked);
}

// Replaces the rights shown by those of another user; nothing is stored until SaveGrants runs.
// User names are gathered without duplicates in the order met, and cancelling the choice leaves
// the tree untouched.
void Tfrm_sys_grant_mtn::CopyGrants() {
  Tcio_sys_system proxy(GlobalParam.GetValue(GmText("帐套信息.帐套位置")).toString());
  if (proxy.GetAllGrant(GlobalParam.Str(), QVariant(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return;
  QStringList users;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString name = rs->AsString(GmText("sUserName"));
    if (!users.contains(name)) users << name;
  }
  QString chosen;
  if (!SelectSingleItem(GmText("复制"), GmText("请选择需要复制其权限的用户"), users, chosen)) return;

  // Unticking the top nodes reaches the whole tree, since a parent passes its state to its
  // children.
  for (int i = 0; i < tvItems->topLevelItemCount(); ++i) tvItems->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  // A node already unticked held no rights either after this.
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it)
    if (TVelGrantItemInfo* info = static_cast<TVelGrantTreeItem*>(*it)->Info()) info->UserGrants().clear();
  Changed = true;

  QHash<QString, int> rows;  // deploy path → bookmark row of the chosen user
  // insert() overwrites, so of several rows for one function the last one counts.
  for (rs->First(); !rs->Eof(); rs->Next())
    if (rs->AsString(GmText("sUserName")) == chosen) rows.insert(rs->AsString(GmText("sFunction")), rs->RecNo());
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it) {
    auto* node = static_cast<TVelGrantTreeItem*>(*it);
    TVelGrantItemInfo* info = node->Info();
    if (!info || !rows.contains(info->DeployName())) continue;
    rs->SetRecNo(rows.value(info->DeployName()));
    // The tick comes first: when it changes the state, NodeStateChanged grants every operation,
    // and the next line narrows this to the copied ones. The other way round the copied list would
    // be overwritten.
    if (node->childCount() == 0) node->setCheckState(0, Qt::Checked);
    info->UserGrants() = Lines(rs->AsString(GmText("sGrant")));
    info->SetPersonLevel(rs->AsString(GmText("sPersonLevel")));
    info->SetOrgLevel(rs->AsString(GmText("sOrgLevel")));
  }
  ShowSelection();
}

TVelRecordsetPtr Tfrm_sys_grant_mtn::GrantRecords() {
  FDroppedGrants.clear();
  TVelRecordsetPtr rows = TVelRecordset::Create();
  // Deploy paths are up to 255 characters long.
  rows->AddField(GmText("sFunction"), TVelFieldType::ftWideString, 255);
  rows->AddField(GmText("sGrant"), TVelFieldType::ftWideMemo);
  rows->AddField(GmText("sPersonLevel"), TVelFieldType::ftWideString, 100);
  rows->AddField(GmText("sOrgLevel"), TVelFieldType::ftWideString, 100);
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it) {
    auto* node = static_cast<TVelGrantTreeItem*>(*it);
    TVelGrantItemInfo* info = node->Info();
    if (!info || node->checkState(0) == Qt::Unchecked) continue;
    // A stored grant of an operation the function no longer offers goes;
    // the save says so afterwards.
    QStringList kept;
    for (const QString& grant : std::as_const(info->UserGrants())) {
      // With offered operations 增加 and 删除 and held rights 增加 and 打印, kept gets 增加 and a message is
      // noted for 打印. A ticked function still gets its row when kept is empty.
      if (info->Grants().contains(grant, Qt::CaseInsensitive))
        kept << grant;
      else
        FDroppedGrants << GmText("已去掉功能“%1”不再提供的操作“%2”。").arg(info->DeployName(), grant);
    }
    rows->AppendRecord({info->DeployName(), LinesText(kept), info->PersonLevel(), info->OrgLevel()});
  }
  return rows;
}

bool Tfrm_sys_grant_mtn::SaveGrants() {
  const TVelRecordsetPtr rows = GrantRecords();
  SessionParam.SetValue(GmText("sUserName"), FUserName);
  SessionParam.SetValue(GmText("GrantStamp"), QString::number(FGrantStamp));
  Tcio_sys_system proxy(GlobalParam.GetValue(GmText("帐套信息.帐套位置")).toString());
  // On failure Changed and FGrantStamp stay as they are, so the ticks can be saved again with the
  // same stamp.
  if (proxy.SaveGrant(GlobalParam.Str(), VarFromRecordset(rows), SessionParam.Str(), rstno, rststr, rstrs) == 0)
    return false;
  Changed = false;
  ++FGrantStamp;  // the version this save made
  if (FDroppedGrants.isEmpty()) return true;
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it)
    if (TVelGrantItemInfo* info = static_cast<TVelGrantTreeItem*>(*it)->Info()) {
      // Brings the rights in memory in line with the rows just saved, using the same
      // case-insensitive test as GrantRecords.
      QStringList& held = info->UserGrants();
      held.erase(std::remove_if(held.begin(), held.end(),
                                [info](const QString& g) { return !info->Grants().contains(g, Qt::CaseInsensitive); }),
                 held.end());
    }
  VelDialogs::ShowInfo(FDroppedGrants.join(QLatin1Char('\n')));
  return true;
}

// Groups without info are passed over; the path must match exactly, and null means no such
// function.
TVelGrantTreeItem* Tfrm_sys_grant_mtn::FindNode(const QString& DeployName) const {
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it) {
    auto* node = static_cast<TVelGrantTreeItem*>(*it);
    if (node->Info() && node->Info()->DeployName() == DeployName) return node;
  }
  return nullptr;
}

bool Tfrm_sys_grant_mtn::CanClose() {
  if (!Changed) return true;
  const int answer = VelDialogs::MessageBox(GmText("当前用户权限已经改变，是否需要保存？"), GmText("提示"), TVelMsgIcon::Warning,
                                            mbYes | mbNo | mbCancel);
  if (answer == mrCancel) return false;
  if (answer == mrYes) return SaveGrants();  // a failed save keeps the window and its ticks
  return true;
}

void Tfrm_sys_grant_mtn::reject() {
  // QDialog's close event calls reject() on a visible dialog, so closing the window passes through
  // both methods. Setting FClosing before the base call keeps CanClose from asking twice.
  if (FClosing || CanClose()) {
    FClosing = true;
    QDialog::reject();
  }
}

void Tfrm_sys_grant_mtn::closeEvent(QCloseEvent* event) {
  if (FClosing || CanClose()) {
    FClosing = true;
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}
