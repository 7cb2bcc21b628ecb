/*
 * Builds a tree from a function schema's nodes and runs the action behind a node when it is
 * clicked, expanded, opened by right click or given grid rows. A node's path of texts is the key
 * to its info, and the info's root path is the key to the action, so nodes added below a schema
 * node share that node's action. Global parameters, schema and grid have to be set before
 * Initialize, which fills the tree and selects the default node. Execute then refreshes the
 * action's session and record parameters for each run and marks the node in bold.
 */
#include "runtime/widgets/VelActionNodeManager.h"

#include "base/VelError.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_user.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"

#include "editors/widgets/VelDBGrids.h"

#include <QBoxLayout>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The 3-px bar right of the tree panel: dragging it changes the panel's width.
class TVelSplitterBar : public QWidget {
public:
  TVelSplitterBar(QWidget* Parent, QWidget* Panel) : QWidget(Parent), FPanel(Panel) {
    setFixedWidth(3);
    setCursor(Qt::SplitHCursor);
  }

protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Global coordinates are used because the bar itself moves as the panel's width changes, which
    // would shift local ones.
    FStartX = e->globalPosition().toPoint().x();
    FStartWidth = FPanel->width();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // With a start width of 200 and a press at x 500, moving to 450 gives 150; moving to 300 would
    // give 0 and is held at 30.
    FPanel->setFixedWidth(qMax(30, FStartWidth + e->globalPosition().toPoint().x() - FStartX));
  }

private:
  QWidget* FPanel;
  int FStartX = 0;
  int FStartWidth = 0;
};

}  // namespace

TVelActionNodeManager::TVelActionNodeManager(QWidget* AOwner)
    : FImageList(std::make_unique<TVelImageList>()), FOwner(AOwner), FPopupMenu(std::make_unique<QMenu>()) {
  // A tree passed as owner is used directly, and there is then no host panel or splitter. Any
  // other owner gets both, so later code tests FHostPanel to tell the two cases apart.
  if (auto* tree = dynamic_cast<TVelCheckBoxTreeView*>(AOwner)) {
    FVelTreeView = tree;
  } else {
    FHostPanel = new QWidget(AOwner);
    FHostPanel->setObjectName(QStringLiteral("pnl_nodes"));
    FHostPanel->setFixedWidth(200);
    auto* layout = new QVBoxLayout(FHostPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    FVelTreeView = new TVelCheckBoxTreeView(FHostPanel);
    layout->addWidget(FVelTreeView);
    FSplitter = new TVelSplitterBar(AOwner, FHostPanel);
    // Places 0 and 1 put the panel and its bar before whatever the owner's box layout already
    // holds. Without such a layout they are just child widgets of the owner.
    if (auto* box = qobject_cast<QBoxLayout*>(AOwner ? AOwner->layout() : nullptr)) {
      box->insertWidget(0, FHostPanel);
      box->insertWidget(1, FSplitter);
    }
    // Hidden until SetVisible; Initialize shows them when the schema has nodes.
    FHostPanel->hide();
    FSplitter->hide();
  }
  FVelTreeView->SetImages([this](int Index) { return FImageList->Icon(Index); });
  FVelTreeView->SetReadOnly(true);
  FVelTreeView->SetHideSelection(false);
  BindTree();
}

TVelActionNodeManager::~TVelActionNodeManager() {
  if (FVelTreeView) {
    // The tree can outlive the manager. Its menu belongs to the manager and its deletion handler
    // captures it, so both are taken off before they dangle.
    FVelTreeView->SetPopupMenu(nullptr);
    FVelTreeView->OnDeletion = nullptr;
  }
  // The node actions go first: they may hold a subscription at the
  // dictionary cache this manager owns.
  FNodeObjects.Clear();
}

void TVelActionNodeManager::BindTree() {
  TVelCheckBoxTreeView* tree = FVelTreeView;
  tree->OnMouseDown = [this](QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) { MouseDown(Button, X, Y); };
  // The click event brings no position, so the node is looked up where the mouse last went down.
  // MouseDown must have run first.
  tree->OnClick = [this, tree](QObject*) {
    NodeClicked(tree->GetNodeAt(FMouseDownPos.x(), FMouseDownPos.y()));
  };
  // A node without an info cannot be selected. For a schema caption "A\B" this holds for "A",
  // unless "A" has an info of its own.
  tree->OnChanging = [this](QObject*, TVelTreeNode* Node, bool& Allow) { Allow = IsActionNode(Node); };
  tree->OnCollapsing = [this](QObject*, TVelTreeNode*, bool&) { NodeCollapsing(); };
  tree->OnExpanding = [this](QObject*, TVelTreeNode* Node, bool&) { NodeExpanding(Node); };
  // Forgets the bold node when it is deleted; otherwise the next Execute would reset the font of a
  // freed node.
  tree->OnDeletion = [this](QObject*, TVelTreeNode* Node) {
    if (Node == FLastSelectedNode) FLastSelectedNode = nullptr;
  };
}

// Does nothing unless the grid is a TVelDBGridEh. Drag events reach the tree's viewport rather
// than the tree, hence the event filter there.
void TVelActionNodeManager::EnableRowDrops() {
  auto* grid = FDBGrid ? dynamic_cast<TVelDBGridEh*>(FDBGrid->GridObject()) : nullptr;
  if (!grid) return;
  grid->SetRowDrag(true);
  FVelTreeView->setAcceptDrops(true);
  FVelTreeView->viewport()->setAcceptDrops(true);
  FVelTreeView->viewport()->installEventFilter(this);
}

bool TVelActionNodeManager::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (Watched != FVelTreeView->viewport() ||
      (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
    return QObject::eventFilter(Watched, Event);
  auto* drop = static_cast<QDropEvent*>(Event);
  auto* grid = FDBGrid ? dynamic_cast<TVelDBGridEh*>(FDBGrid->GridObject()) : nullptr;
  auto* source = qobject_cast<QWidget*>(drop->source());
  // Takes only rows dragged from the manager's own grid. The drag's source has to be a widget
  // inside the grid, which is why ancestry is tested and not equality.
  if (!grid || !source || !grid->isAncestorOf(source) || !drop->mimeData()->hasFormat(QString::fromLatin1(VelGridRowsMimeType)))
    return QObject::eventFilter(Watched, Event);
  const QPoint at = drop->position().toPoint();
  TVelTreeNode* node = FVelTreeView->GetNodeAt(at.x(), at.y());
  // Accepted whatever node lies below, because Qt sends no move events to a widget that refused
  // the enter. The node itself is checked on each move and on the drop.
  if (type == QEvent::DragEnter) {
    drop->acceptProposedAction();
    return true;
  }
  if (!CanDropOn(node)) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    // The rows are written once the drag has ended, outside its event loop.
    const QString path = NodePath(node);
    // Keeps the path and not the node pointer, since the tree may change before the timer fires.
    // FindNode may answer a node higher up when a part has no match, so the path is compared again
    // before the drop is carried out.
    QTimer::singleShot(0, this, [this, path] {
      if (TVelTreeNode* target = FindNode(path); target && NodePath(target) == path) DropOn(target);
    });
  }
  return true;
}

void TVelActionNodeManager::SetGlobalParamstr(const QVariant& Value) {
  // Actions made later get the same value in GetNodeAction.
  GlobalParam.SetStr(Value);
  for (int i = 0; i < FNodeObjects.Count(); ++i) FNodeObjects.GetItem(i)->SetGlobalParamstr(GlobalParam.Str());
}

// Joins the texts from the top node down, for example "A\B\C"; null gives an empty string. The
// path is the key of FNodeInfos, so changing a node's text cuts it off from its info.
QString TVelActionNodeManager::NodePath(const TVelTreeNode* Node) {
  QStringList parts;
  for (const TVelTreeNode* n = Node; n; n = n->Parent()) parts.prepend(n->Text());
  return parts.join(QLatin1Char('\\'));
}

TVelActionNodeInfo* TVelActionNodeManager::NodeInfoOf(const TVelTreeNode* Node) const {
  return Node ? FNodeInfos.Find(NodePath(Node)) : nullptr;
}

bool TVelActionNodeManager::IsActionNode(const TVelTreeNode* Node) const { return NodeInfoOf(Node) != nullptr; }

bool TVelActionNodeManager::HasActionNodes() const { return FVelTreeView->Items()->Count() > 0; }

void TVelActionNodeManager::SetVisible(bool Value) {
  FVisible = Value;
  if (FHostPanel) {
    FHostPanel->setVisible(Value);
    FSplitter->setVisible(Value);
  } else {
    FVelTreeView->setVisible(Value);
  }
}

QAction* TVelActionNodeManager::AddMenuItem(const QString& Caption, const QString& Name, std::function<void()> OnClick,
                                            bool Enabled, bool Default) {
  QAction* item = FPopupMenu->addAction(Caption);
  if (!Name.isEmpty()) item->setObjectName(Name);
  item->setEnabled(Enabled);
  if (Default) FPopupMenu->setDefaultAction(item);
  // The handler is copied into the connection, which ends when the menu is cleared and the item
  // deleted.
  if (OnClick) connect(item, &QAction::triggered, this, [OnClick]() { OnClick(); });
  return item;
}

void TVelActionNodeManager::Initialize() {
  if (!FFunctionSchema) throw EVelError(QStringLiteral("程序错误，未传递功能的定义信息"));
  // A dictionary manager supplied from outside is used as it is. One made here gets the global
  // parameters of this moment, so they must be set before Initialize.
  if (!FDataDicManager) {
    FOwnDataDicManager = std::make_unique<TVelDataDicManager>();
    FOwnDataDicManager->SetGlobalParamstr(GlobalParam.Str());
    FDataDicManager = FOwnDataDicManager.get();
  }
  const TVelNodeInfos& nodes = FFunctionSchema->Nodes();
  if (nodes.Count() > 0) {
    SetVisible(true);
    TVelTreeNodes* items = FVelTreeView->Items();
    QString lastClass;
    bool first = true;
    bool expandable = false, draggable = false;
    int image = -1;
    TVelTreeNode* defaultNode = nullptr;
    for (int i = 0; i < nodes.Count(); ++i) {
      const TVelNodeInfo* n = nodes.GetItem(i);
      if (!n->Visible()) continue;
      bool cancel = false;
      if (OnBeforeCreateNode) OnBeforeCreateNode(this, n, cancel);
      if (cancel) continue;
      auto item = std::make_unique<TVelActionNodeInfo>();
      item->FId = i;
      item->FRootPath = item->FCaption = n->Caption();
      item->FHint = n->Hint();
      item->FNodeClassName = n->ActionClassName();
      item->FParameter = n->Parameters().Text();
      // Neighbouring nodes of one class share the result of a single lookup. With the classes Q,
      // Q, D two actions are made here, and the second Q node gets its own on first use.
      if (first || item->FNodeClassName != lastClass) {
        first = false;
        lastClass = item->FNodeClassName;
        TVelActionNode* action = GetNodeAction(*item);
        expandable = dynamic_cast<IExpandableNode*>(action) != nullptr;
        draggable = dynamic_cast<IDraggableNode*>(action) != nullptr;
        image = FImageList->GetImageIndex(action->ImageName());
      }
      item->FExpandable = expandable;
      item->FDraggable = draggable;
      // The caption's parts are the path of the node in the tree.
      const QStringList parts = n->Caption().split(QLatin1Char('\\'));
      TVelTreeNode* node = nullptr;
      // Walks down the caption, reusing nodes that exist and adding the others. "A\B" and "A\C"
      // thus give one "A" with two children. With equal siblings the last one is taken.
      for (int p = 0; p < parts.size(); ++p) {
        TVelTreeNode* found = nullptr;
        if (!node) {
          for (TVelTreeNode* top = items->GetFirstNode(); top; top = top->getNextSibling())
            if (top->FullText() == parts[p]) found = top;
        } else {
          for (TVelTreeNode* c = node->getFirstChild(); c; c = c->getNextSibling())
            if (c->Text() == parts[p]) found = c;
        }
        if (!found) {
          if (!node) {
            found = items->Add(nullptr, parts[p]);
            found->SetImageIndex(image);
            found->SetSelectedIndex(image);
            found->SetFullText(parts[p]);
          } else {
            found = items->AddChild(node, parts[p]);
            // A new lower node takes its parent's images, so a branch shows the image of the
            // schema node that created its top.
            found->SetImageIndex(node->ImageIndex());
            found->SetSelectedIndex(node->SelectedIndex());
            found->SetFullText(node->FullText() + QLatin1Char('\\') + parts[p]);
          }
        }
        node = found;
      }
      node->SetHasChildren(expandable);
      item->FRootNode = node;
      // An empty child stands in for the content until NodeExpanding deletes it and lets the
      // action fill the node.
      if (expandable && node->Count() == 0) items->AddChild(node, QString());
      // With several defaults the last one counts.
      if (n->Default()) defaultNode = node;
      const QString path = NodePath(node);
      // When two schema nodes have the same path, the first one's info answers for the tree node.
      if (!FNodeInfos.ContainsKey(path))
        FNodeInfos.Add(path, std::move(item));
      else
        FSpareInfos.push_back(std::move(item));  // its action may point at it
    }
    for (TVelTreeNode* top = items->GetFirstNode(); top; top = top->getNextSibling()) top->Expand(false);
    // The user's own default node, else the schema's.
    TVelTreeNode* selected = nullptr;
    Tcio_sys_user proxy(VelSuiteLocation(GlobalParam));
    TVelParameters session;
    session.SetValue(QStringLiteral("sFunction"), GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")));
    rststr.clear();
    rstrs = QVariant();
    // Here a result other than 0 is the success case. The first field of the first row holds the
    // path, and when nothing matches it the schema's default applies.
    if (proxy.GetDefAction(GlobalParam.Str(), QVariant(), session.Str(), rstno, rststr, rstrs) != 0) {
      const TVelRecordsetPtr rows = VarToRecordset(rstrs);
      if (rows && !rows->IsEmpty() && rows->FieldCount() > 0) selected = FindNode(rows->TextAt(0, 0));
    }
    if (!selected) selected = defaultNode;
    if (selected) FVelTreeView->SetSelected(selected);
    // One draggable node is enough to switch row drops on for the whole tree; CanDropOn then
    // decides node by node.
    for (int i = 0; i < FNodeInfos.Count(); ++i)
      if (FNodeInfos.GetItem(i)->FDraggable) {
        EnableRowDrops();
        break;
      }
  }
  // NodeExpanding sets this flag, and the expansions made above are not the user's. Left set, it
  // would swallow the first real click.
  FPreventClickEvent = false;
}

// Answers the action kept under the item's root path, or makes it on first use. Because several
// nodes share it, the node info is set again on each call. Session and record parameters are not
// renewed for an existing action; Execute does that.
TVelActionNode* TVelActionNodeManager::GetNodeAction(TVelActionNodeInfo& Item) {
  if (TVelActionNode* action = FNodeObjects.Find(Item.FRootPath)) {
    action->SetDBGrid(FDBGrid);
    action->SetNodeInfo(&Item);
    action->SetGrantControl(FGrantControl);
    return action;
  }
  std::unique_ptr<TVelActionNode> action = VelClassRegistry().Create<TVelActionNode>(Item.FNodeClassName);
  action->SetGlobalParamstr(GlobalParam.Str());
  action->SetSessionParamstr(SessionParam.Str());
  action->SetRecordParamstr(RecordParam.Str());
  // Looks the node up when asked, so nodes added after the action was made are answered too.
  action->SetOnQueryNodeParameter([this](TVelTreeNode* Node, QString& Parameter) {
    const TVelActionNodeInfo* info = NodeInfoOf(Node);
    if (!info) return false;
    Parameter = info->FParameter;
    return true;
  });
  AssignContextTo(*action);
  action->SetTreeView(FVelTreeView);
  action->SetNodeInfo(&Item);
  // Must follow the parameter and context calls, because TVelActionNode::Initialize reads the
  // session set. The action is stored only afterwards, so one that raises here is not kept and the
  // next use starts afresh.
  action->Initialize();
  return FNodeObjects.Add(Item.FRootPath, std::move(action));
}

TVelActionResult TVelActionNodeManager::Execute(QVariant& rec) { return Execute(FVelTreeView->Selected(), rec); }

TVelActionResult TVelActionNodeManager::Execute(TVelTreeNode* Node, QVariant& rec) {
  TVelActionNodeInfo* item = NodeInfoOf(Node);
  if (!item) return arFalse;
  try {
    const QString path = NodePath(Node);
    // SetNodeInfo copies this caption into the action's description, so it has to be set before
    // the action is fetched.
    item->FCaption = path;
    Node->SetFullText(path);
    // Set before GetNodeAction, because an action made there copies the session set and reads its
    // parameter lines from it.
    SessionParam.SetValue(QStringLiteral("会话信息.操作标题"), path);
    SessionParam.SetValue(QStringLiteral("会话信息.操作参数"), item->FParameter);
    TVelSystemLog log;
    log.SetGlobalParamstr(GlobalParam.Str());
    // Written before the run, so a use whose action then fails is logged as well. Nodes added
    // below a schema node are logged under that node's caption.
    log.WriteLog(GlobalParam.GetValue(QStringLiteral("功能信息.所属系统")).toString(),
                 GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), item->FRootPath);
    TVelActionNode* action = GetNodeAction(*item);
    // An existing action still holds the values of its previous run, so both sets are handed over
    // again.
    action->SetRecordParamstr(RecordParam.Str());
    action->SetSessionParamstr(SessionParam.Str());
    action->SetNodeInfo(item);
    action->SetGrantControl(FGrantControl);
    const TVelActionResult result = action->Execute(rec);
    // arNone leaves the bold mark where it was. Any other result, arFalse included, moves it to
    // this node; an exception does not.
    if (result != arNone) {
      if (FLastSelectedNode) {
        QFont font = FLastSelectedNode->font(0);
        font.setBold(false);
        FLastSelectedNode->setFont(0, font);
      }
      QFont font = Node->font(0);
      font.setBold(true);
      Node->setFont(0, font);
      FLastSelectedNode = Node;
    }
    return result;
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  } catch (const std::exception& e) {
    VelDialogs::ShowInfo(QString::fromLocal8Bit(e.what()));
  }
  return arFalse;
}

// Answers the deepest node it can reach, or null when the first part matches no top node. A part
// without a match is skipped: "A\X\B" without an "X" gives "B" directly below "A" if there is one,
// else "A". A caller that needs the exact node must compare NodePath.
TVelTreeNode* TVelActionNodeManager::FindNode(const QString& Text) {
  if (Text.trimmed().isEmpty()) return nullptr;
  const QStringList parts = Text.split(QLatin1Char('\\'));
  TVelTreeNode* node = nullptr;
  for (TVelTreeNode* top = FVelTreeView->Items()->GetFirstNode(); top && !node; top = top->getNextSibling())
    if (top->Text() == parts[0]) node = top;
  if (!node) return nullptr;
  for (int p = 1; p < parts.size(); ++p) {
    // Expanding first lets a node that is filled on demand get its children before they are
    // searched.
    node->Expand(false);
    for (TVelTreeNode* c = node->getFirstChild(); c; c = c->getNextSibling())
      if (c->Text() == parts[p]) {
        node = c;
        break;
      }
  }
  return node;
}

void TVelActionNodeManager::NodeClicked(TVelTreeNode* Node) {
  // The flag holds for one click. Expanding a node sets it, so the click belonging to that
  // expansion does not also run the action.
  const bool prevented = FPreventClickEvent;
  FPreventClickEvent = false;
  if (prevented || !IsActionNode(Node)) return;
  // A set OnClick replaces the run; its handler then has to call Execute itself.
  if (OnClick) {
    OnClick(FVelTreeView);
  } else {
    QVariant rec;
    Execute(Node, rec);
  }
}

void TVelActionNodeManager::NodeExpanding(TVelTreeNode* Node) {
  FPreventClickEvent = true;
  TVelActionNodeInfo* item = NodeInfoOf(Node);
  const QString path = NodePath(Node);
  // Only the schema node itself is filled here. Nodes added below it carry copies of its info, but
  // FRootNode still points at the schema node and so differs from them.
  if (item && item->FExpandable && item->FRootNode == Node && !FExpandedNodes.contains(path)) {
    // Noted before the action runs, so a path is filled at most once, even if the action raises.
    FExpandedNodes << path;
    if (TVelTreeNode* first = Node->getFirstChild(); first && first->Text().isEmpty()) first->Delete();
    try {
      TVelActionNode* action = GetNodeAction(*item);
      if (auto* expandable = dynamic_cast<IExpandableNode*>(action)) {
        // Set before Expand, so that nodes reported during the filling get their infos.
        expandable->SetOnNodeAdded([this](QObject*, TVelTreeNode* Added) { NodeAdded(Added); });
        expandable->Expand(Node, item->FParameter);
      }
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  }
  // A node that stayed empty loses its expand mark.
  if (Node->Count() == 0) Node->SetHasChildren(false);
}

// Gives an added node the info of its nearest ancestor that has one. If "A" has an info and
// "A\2024\05" is added, both "A\2024\05" and "A\2024" get a copy, while paths already known keep
// theirs. The copy retains the root path, which leads GetNodeAction to the shared action.
void TVelActionNodeManager::NodeAdded(TVelTreeNode* Node) {
  TVelActionNodeInfo* ancestor = nullptr;
  TVelTreeNode* top = Node->Parent();
  for (; top; top = top->Parent())
    if ((ancestor = NodeInfoOf(top))) break;
  if (!ancestor) return;
  for (TVelTreeNode* n = Node; n && n != top; n = n->Parent()) {
    const QString path = NodePath(n);
    if (FNodeInfos.ContainsKey(path)) continue;
    auto copy = std::make_unique<TVelActionNodeInfo>();
    copy->Assign(*ancestor);
    FNodeInfos.Add(path, std::move(copy));
  }
}

void TVelActionNodeManager::MouseDown(Qt::MouseButton Button, int X, int Y) {
  // Stored for every button, since the click handler finds its node by this position.
  FMouseDownPos = QPoint(X, Y);
  if (Button != Qt::RightButton) return;
  TVelTreeNode* node = FVelTreeView->GetNodeAt(X, Y);
  if (IsActionNode(node)) {
    // BuildPopupMenu works on the selected node, so the node under the mouse is selected first.
    FVelTreeView->SetSelected(node);
    FVelTreeView->SetPopupMenu(FPopupMenu.get());
    BuildPopupMenu();
  } else {
    // Takes the menu off, so that the one built for an earlier node does not open here.
    FVelTreeView->SetPopupMenu(nullptr);
  }
}

void TVelActionNodeManager::BuildPopupMenu() {
  FPopupMenu->clear();
  if (OnBeforeBuildPopupMenu) OnBeforeBuildPopupMenu(this);
  TVelTreeNode* node = FVelTreeView->Selected();
  if (TVelActionNodeInfo* item = NodeInfoOf(node)) {
    try {
      TVelActionNode* action = GetNodeAction(*item);
      // Called before the copying, because the enabled states are read from the inner items just
      // below.
      action->SetInnerMenuState(node);
      for (QAction* inner : action->InnerMenu()->actions()) {
        if (inner->isSeparator()) {
          FPopupMenu->addSeparator();
          continue;
        }
        // The copy only triggers the inner item, whose own handler does the work. It holds a plain
        // pointer, so the inner item must live as long as the copy can be clicked.
        QAction* copy = AddMenuItem(inner->text(), inner->objectName(), [inner]() { inner->trigger(); }, inner->isEnabled(),
                                    action->InnerMenu()->defaultAction() == inner);
        Q_UNUSED(copy);
      }
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  }
  // The separator is added only when something stands above it, so a menu with just the
  // default-node item has none.
  if (!FPopupMenu->actions().isEmpty()) FPopupMenu->addSeparator();
  AddMenuItem(QStringLiteral("设为默认节点"), QStringLiteral("mi_default_node"), [this]() { SetDefaultNode(); });
}

void TVelActionNodeManager::SetDefaultNode() {
  TVelTreeNode* node = FVelTreeView->Selected();
  if (!node) return;
  Tcio_sys_user proxy(VelSuiteLocation(GlobalParam));
  TVelParameters session;
  session.SetValue(QStringLiteral("sFunction"), GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")));
  // Saved under the same function name that Initialize asks with, and read back there through
  // FindNode, so the text must be a path with "\" between its parts.
  session.SetValue(QStringLiteral("sAction"), node->FullText().isEmpty() ? NodePath(node) : node->FullText());
  proxy.SetDefAction(GlobalParam.Str(), QVariant(), session.Str(), rstno, rststr, rstrs);
}

bool TVelActionNodeManager::CanDropOn(TVelTreeNode* Node) const {
  // Refuses while read-only, without a grid, or when the grid's row is empty and there is nothing
  // to drop. A null node has no info and is refused below.
  if (FReadOnly || !FDBGrid || FDBGrid->GridRowIsEmpty()) return false;
  const TVelActionNodeInfo* item = NodeInfoOf(Node);
  return item && item->FDraggable;
}

void TVelActionNodeManager::DropOn(TVelTreeNode* Node) {
  TVelActionNodeInfo* item = NodeInfoOf(Node);
  if (!item) return;
  // Set before the action runs, as in Execute, so the action finds the current path in the node's
  // full text.
  Node->SetFullText(NodePath(Node));
  if (!item->FDraggable) return;
  try {
    if (auto* draggable = dynamic_cast<IDraggableNode*>(GetNodeAction(*item))) draggable->DragDrop(Node, item->FParameter);
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}
