/*
 * Shows the values of one dictionary as a tree and changes them through the business server. An
 * action fills SessionParam, Call sends it and leaves the answer in rstno, rststr and rstrs, and
 * the tree is touched only after the server has accepted. FNodes maps each value path to its node
 * and has to change together with the tree, or it would hold pointers to deleted nodes. The
 * dictionary name has to be set before FormInit, which fetches DataDicItem and then builds the
 * tree from it. New and rebuilt values also go into the dictionary cache.
 */
#include "editors/widgets/sys_datadic_editor_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelParameters.h"
#include "core/cio_sys_datadic_desc.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/sys_datadic_gaf_frm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QChar kSeparator = QLatin1Char('\\');
// The longest value path the dictionary keeps.
constexpr int kMaxValueLength = 200;

}  // namespace

Tfrm_sys_datadic_editor::Tfrm_sys_datadic_editor(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      RecordParam(std::make_unique<TVelParameters>()),
      SessionParam(std::make_unique<TVelParameters>()) {
  setWindowTitle(S("字典维护"));
  resize(420, 460);
  auto* layout = new QHBoxLayout(this);
  tv_datadic = new TVelCheckBoxTreeView(this);
  tv_datadic->setObjectName(S("tv_datadic"));
  tv_datadic->setHeaderHidden(true);
  tv_datadic->SetHideSelection(false);
  // The tree asks for its icons by index, and this form's ImageList answers.
  tv_datadic->SetImages([this](int Index) { return ImageList.Icon(Index); });
  layout->addWidget(tv_datadic, 1);
  auto* buttons = new QVBoxLayout;
  layout->addLayout(buttons);

  // Binds an action to a method of the form through a member pointer, so menu, button and direct
  // calls all run the same code.
  auto makeAction = [this](const char* name, const char* caption, void (Tfrm_sys_datadic_editor::*run)()) {
    auto* a = new QAction(S(caption), this);
    a->setObjectName(S(name));
    connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    return a;
  };
  actNew = makeAction("actNew", "新建分类...", &Tfrm_sys_datadic_editor::actNewExecute);
  actDelete = makeAction("actDelete", "删除字典", &Tfrm_sys_datadic_editor::actDeleteExecute);
  actRebuild = makeAction("actRebuild", "重建分类", &Tfrm_sys_datadic_editor::actRebuildExecute);
  actMoveUp = makeAction("actMoveUp", "上移", &Tfrm_sys_datadic_editor::actMoveUpExecute);
  actMoveDown = makeAction("actMoveDown", "下移", &Tfrm_sys_datadic_editor::actMoveDownExecute);
  actGen = makeAction("actGen", "生成", &Tfrm_sys_datadic_editor::actGenExecute);

  // A button shows its own caption and follows its action's state.
  auto makeButton = [this, buttons](const char* name, const char* caption, QAction* action) {
    auto* b = new QPushButton(S(caption), this);
    b->setObjectName(S(name));
    buttons->addWidget(b);
    // The close button comes without an action: it stays enabled and gets its own click handler
    // below.
    if (action) {
      connect(b, &QPushButton::clicked, action, &QAction::trigger);
      connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    }
    return b;
  };
  btnAdd = makeButton("btnAdd", "新建", actNew);
  btnDelete = makeButton("btnDelete", "删除", actDelete);
  btnRebuild = makeButton("btnRebuild", "重建", actRebuild);
  btnMoveUp = makeButton("btnMoveUp", "上移", actMoveUp);
  btnMoveDown = makeButton("btnMoveDown", "下移", actMoveDown);
  btnGen = makeButton("btnGen", "参照", actGen);
  buttons->addStretch(1);
  btnClose = makeButton("btnClose", "关闭", nullptr);
  connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(S("PopupMenu1"));
  PopupMenu1->addAction(actNew);
  PopupMenu1->addAction(actDelete);
  PopupMenu1->addAction(actRebuild);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actMoveUp);
  PopupMenu1->addAction(actMoveDown);
  tv_datadic->SetPopupMenu(PopupMenu1);
  // Qt reports the current item and the selection separately, and either may change alone, so both
  // refresh the actions.
  connect(tv_datadic, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(tv_datadic, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

Tfrm_sys_datadic_editor::~Tfrm_sys_datadic_editor() = default;

// A parameter that does not exist reads as an empty string.
QString Tfrm_sys_datadic_editor::GlobalText(const QString& Name) const {
  return GlobalParam->Exists(Name) ? GlobalParam->GetValue(Name).toString() : QString();
}

bool Tfrm_sys_datadic_editor::FormInit() {
  const bool result = TVelForm::FormInit();
  // Without a manager from the opener the form makes and owns one, so FDataDicManager is set from
  // here on.
  if (!FDataDicManager) {
    FOwnCache = std::make_unique<TVelDataDicManager>();
    FOwnCache->SetGlobalParamstr(GlobalParamstr());
    FDataDicManager = FOwnCache.get();
  }
  // Points into the cache, so a manager handed in by the opener has to live as long as the form
  // uses it.
  DataDicItem = &FDataDicManager->GetItem(FDataDicName);
  BuildTree();
  LoadIcon(S("sys_datadic_editor"));
  return result;
}

void Tfrm_sys_datadic_editor::BuildTree() {
  tv_datadic->Items()->BeginUpdate();
  tv_datadic->Items()->Clear();
  // The map goes with the nodes it points to.
  FNodes.clear();
  RootNode = tv_datadic->Items()->AddChild(nullptr, FDataDicName);
  const int image = ImageList.GetImageIndex(S("分类"));
  RootNode->SetImageIndex(image);
  RootNode->SetSelectedIndex(image);
  // The root is filed under the empty path, which is also what ValuePath gives for it.
  FNodes.insert(QString(), RootNode);
  for (const QString& v : DataDicItem->Values()) AddPath(v);
  tv_datadic->Items()->EndUpdate();
  RootNode->SetExpanded(true);
  tv_datadic->SetSelected(RootNode);
  UpdateActions();
}

// Walks the levels from the root, extending the path and creating a node only where the map has
// none. With "a" present, "a\b\c" finds "a", then makes "a\b" and "a\b\c". A value already in the
// tree adds nothing, and new nodes take over their parent's images.
TVelTreeNode* Tfrm_sys_datadic_editor::AddPath(const QString& Value) {
  TVelTreeNode* parent = RootNode;
  QString path;
  for (const QString& part : Value.split(kSeparator)) {
    path = path.isEmpty() ? part : path + kSeparator + part;
    TVelTreeNode* node = FNodes.value(path);
    if (!node) {
      node = tv_datadic->Items()->AddChild(parent, part);
      node->SetImageIndex(parent->ImageIndex());
      node->SetSelectedIndex(parent->SelectedIndex());
      FNodes.insert(path, node);
    }
    parent = node;
  }
  return parent;
}

// Climbs to the root and puts each text in front, so node c under b under a gives "a\b\c".
QString Tfrm_sys_datadic_editor::ValuePath(const TVelTreeNode* Node) const {
  QStringList parts;
  for (const TVelTreeNode* n = Node; n && n != RootNode; n = n->GetParent()) parts.prepend(n->Text());
  return parts.join(kSeparator);
}

TVelTreeNode* Tfrm_sys_datadic_editor::NodeOf(const QString& Path) const { return FNodes.value(Path); }

// Removes the node's own entry as well as those beneath it. It must run while the node is still in
// the tree, because the path is read from the node and its parents. For the root the whole map is
// emptied, and the caller has to file the root again.
void Tfrm_sys_datadic_editor::ForgetBelow(TVelTreeNode* Node) {
  if (Node == RootNode) {
    FNodes.clear();
    return;
  }
  const QString path = ValuePath(Node);
  for (auto it = FNodes.begin(); it != FNodes.end();) {
    // The separator belongs to the prefix: forgetting "a" takes "a\b" along but leaves "ab".
    if (it.key() == path || it.key().startsWith(path + kSeparator))
      it = FNodes.erase(it);
    else
      ++it;
  }
}

void Tfrm_sys_datadic_editor::UpdateActions() {
  // Before BuildTree has run there is no root, and the selection is not asked for.
  TVelTreeNode* node = RootNode ? tv_datadic->Selected() : nullptr;
  const bool canNew = DataDicItem && DataDicItem->CanNew;
  const bool multi = DataDicItem && DataDicItem->MultiLevel;
  const bool child = node && node != RootNode;
  actRebuild->setEnabled(canNew);
  // Below the root a new value needs only CanNew; below any other node the dictionary must be
  // multi-level too.
  actNew->setEnabled(node && canNew && (node == RootNode || multi));
  actDelete->setEnabled(child && canNew);
  // The first sibling cannot go up and the last cannot go down, so an only child can do neither.
  actMoveUp->setEnabled(child && node->getPrevSibling());
  actMoveDown->setEnabled(child && node->getNextSibling());
  actGen->setEnabled(node && canNew);
}

bool Tfrm_sys_datadic_editor::Call(const QString& Method, bool AnyNonZero) {
  // The results of the previous call are cleared so that they cannot be taken for those of this
  // one.
  rstno = 0;
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_datadic_desc proxy(GlobalText(S("帐套信息.帐套位置")));
  const int result =
      proxy.InvokeMethodByName(Method, GlobalParamstr(), RecordParam->Str(), SessionParam->Str(), rstno, rststr, rstrs);
  return AnyNonZero ? result != 0 : result == 1;
}

bool Tfrm_sys_datadic_editor::AddValue(const QString& Value) {
  TVelTreeNode* node = tv_datadic->Selected();
  if (!node || !DataDicItem) return false;
  if (!DataDicItem->MultiLevel && Value.contains(kSeparator)) {
    VelDialogs::ShowWarning(S("当前数据字典不允许多层，字典值中不允许出现 \\"));
    return false;
  }
  const QString path = ValuePath(node);
  // The value sent is the full path: "b" typed with node "a" selected becomes "a\b", while at the
  // root it stays "b".
  const QString full = path.isEmpty() ? Value : path + kSeparator + Value;
  // SessionParam is shared by all calls; clearing it keeps the parameters of an earlier action out
  // of this one.
  SessionParam->Clear();
  SessionParam->SetValue(S("bReserve"), 0);
  SessionParam->SetValue(S("sDataDicName"), FDataDicName);
  SessionParam->SetValue(S("sValue"), full);
  SessionParam->SetValue(S("sSystem"), GlobalText(S("功能信息.所属系统")));
  SessionParam->SetValue(S("sStatus"), S("新增"));
  if (!Call(S("Insert"))) return false;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (rs && !rs->IsEmpty()) {
    // The server keeps the value as it stores it (levels trimmed).
    rs->First();
    // Tree and cache take the stored form, so both agree with the server; if the answer has no
    // sValue field, the value as sent is used.
    const QString stored = rs->HasField(S("sValue")) ? rs->AsString(S("sValue")) : full;
    AddPath(stored);
    RootNode->Expand(true);
    FDataDicManager->Add(FDataDicName, stored);
  }
  UpdateActions();
  return true;
}

void Tfrm_sys_datadic_editor::actNewExecute() {
  TVelTreeNode* node = tv_datadic->Selected();
  if (!node || !actNew->isEnabled()) return;
  const QString path = ValuePath(node);
  // The separator before the new level counts as well.
  const int room = kMaxValueLength - int(path.size()) - (path.isEmpty() ? 0 : 1);
  // With a path of 10 characters 200 - 10 - 1 = 189 remain, at the root all 200. A path of 199
  // leaves 0, as the separator would take the last place.
  if (room <= 0) {
    VelDialogs::ShowWarning(S("分类“%1”已经达到字典值的最大长度 %2，不能再建下级分类。").arg(path).arg(kMaxValueLength));
    return;
  }
  Tfrm_sys_datadic_gaf gaf(this);
  gaf.SetMaxLength(room);
  // The input dialog may hand over several values in turn. Adding does not move the selection, so
  // they all land below the same node and the room worked out above stays right.
  gaf.SetOnNewDataDic([this](QObject*, const QString& Value) { return AddValue(Value); });
  VelDialogs::ExecModal(&gaf);
}

void Tfrm_sys_datadic_editor::actDeleteExecute() {
  TVelTreeNode* node = tv_datadic->Selected();
  if (!node || node == RootNode || !actDelete->isEnabled()) return;
  // Only a node without children can be deleted; a branch has to be emptied from its leaves
  // upwards.
  if (node->Count() > 0) {
    VelDialogs::ShowWarning(S("要删除的分类有子项,请先删除子项后再删除该分类!"));
    return;
  }
  if (VelDialogs::MessageBox(S("是否真的要删除所选分类?"), S("提示"), TVelMsgIcon::Warning, mbOK | mbCancel) != mrOk)
    return;
  SessionParam->Clear();
  SessionParam->SetValue(S("DataDicValue"), ValuePath(node));
  SessionParam->SetValue(S("DataDicName"), FDataDicName);
  SessionParam->SetValue(S("FieldName"), FFieldName);
  SessionParam->SetValue(S("会话信息.操作表名"), GlobalText(S("数据信息.表名")));
  if (!Call(S("DelItem"))) return;
  // The map entry goes before the node, since its path can no longer be read once the node is
  // deleted.
  ForgetBelow(node);
  node->Delete();
  UpdateActions();
}

void Tfrm_sys_datadic_editor::actRebuildExecute() {
  if (!actRebuild->isEnabled()) return;
  SessionParam->Clear();
  SessionParam->SetValue(S("dicttype"), FDataDicName);
  SessionParam->SetValue(S("FieldName"), FFieldName);
  SessionParam->SetValue(S("会话信息.操作表名"), GlobalText(S("数据信息.表名")));
  // A refused rebuild leaves the tree as it was: the nodes go only once
  // the server has answered.
  if (!Call(S("Rebuild"), true)) return;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  tv_datadic->Items()->BeginUpdate();
  ForgetBelow(RootNode);
  // Forgetting the root emptied the map, so the root is filed again before the new values are
  // added.
  FNodes.insert(QString(), RootNode);
  RootNode->DeleteChildren();
  // An answer without a recordset leaves the root alone in the tree.
  if (rs)
    for (rs->First(); !rs->Eof(); rs->Next()) {
      const QString v = rs->AsString(S("sValue"));
      // An empty value would lead to the root itself and would enter the cache as an empty entry.
      if (v.isEmpty()) continue;
      AddPath(v);
      FDataDicManager->Add(FDataDicName, v);
    }
  tv_datadic->Items()->EndUpdate();
  RootNode->Expand(true);
  // The node selected before may be among those deleted, so the selection returns to the root.
  tv_datadic->SetSelected(RootNode);
  UpdateActions();
}

void Tfrm_sys_datadic_editor::actMoveUpExecute() { MoveNode(true); }

void Tfrm_sys_datadic_editor::actMoveDownExecute() { MoveNode(false); }

// The server exchanges the two values first, and the tree follows only when it agreed. Without a
// neighbour on that side nothing is sent.
void Tfrm_sys_datadic_editor::MoveNode(bool Up) {
  TVelTreeNode* node = tv_datadic->Selected();
  if (!node || node == RootNode) return;
  TVelTreeNode* neighbour = Up ? node->getPrevSibling() : node->getNextSibling();
  if (!neighbour) return;
  SessionParam->Clear();
  SessionParam->SetValue(S("DataDicName"), FDataDicName);
  SessionParam->SetValue(S("DataDicValue1"), ValuePath(node));
  SessionParam->SetValue(S("DataDicValue2"), ValuePath(neighbour));
  if (!Call(S("ExchangeOrder"))) return;
  // Both directions insert the later sibling before the earlier one. With a, b, c, moving b down
  // puts c before b and gives a, c, b; moving b up puts b before a and gives b, a, c.
  if (Up)
    node->MoveTo(neighbour, naInsert);
  else
    neighbour->MoveTo(node, naInsert);
  // The moved node is selected again so that repeated moves go on with it, and the up and down
  // actions are then set for its new place.
  tv_datadic->SetSelected(node);
  UpdateActions();
}

void Tfrm_sys_datadic_editor::actGenExecute() {
  if (!DataDicItem) return;
  QStringList entries;
  // Entries are separated by ";" and trimmed, and blank ones are dropped: "a; ;b " gives a and b.
  for (const QString& e : DataDicItem->Reference.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!e.trimmed().isEmpty()) entries << e.trimmed();
  if (entries.isEmpty()) {
    VelDialogs::ShowWarning(S("未定义该字典的参考值，无法进行字典内容的参照。"));
    return;
  }
  QStringList picked;
  // A cancelled choice and an empty one both end here without a progress window.
  if (!SelectMultipleItems(S("选择"), S("请选择需要参照的项目"), entries, picked) || picked.isEmpty()) return;
  // The list is captured by value, so the work does not depend on this method's local variable.
  ExecuteWithProgress(S("参照..."), int(picked.size()),
                      [this, picked](TVelProgressIndicator* Indicator, QObject*) { GenerateReferences(picked, Indicator); });
}

// Works without an indicator as well. An abort is noticed between entries, so those already added
// stay. The result of AddValue is not looked at: a refused entry does not stop the rest, and
// skipped entries count as steps too.
void Tfrm_sys_datadic_editor::GenerateReferences(const QStringList& Entries, TVelProgressIndicator* Indicator) {
  for (const QString& entry : Entries) {
    if (Indicator && Indicator->Abort()) break;
    if (Indicator) Indicator->SetText(S("正在生成字典项..."));
    bool present = false;
    for (const QString& v : DataDicItem->Values())
      if (v.compare(entry, Qt::CaseInsensitive) == 0) {
        present = true;
        break;
      }
    if (!present) AddValue(entry);
    if (Indicator) Indicator->StepIt();
  }
}
