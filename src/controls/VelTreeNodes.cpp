// Tree nodes, the node list, and the binary and text forms of a tree.
#include "controls/VelCheckBoxTreeView.h"
#include "core/utl_public.h"

#include <QBuffer>
#include <QDataStream>
#include <QScopeGuard>
#include <QSet>
#include <QtEndian>
#include <QStringDecoder>
#include <QTreeWidgetItemIterator>

namespace VelTreeNodesImpl {

// Every node of a subtree that is expanded, so a move can give it back
// (a tree widget forgets expansion when an item leaves it).
void CollectExpanded(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& out) {
  // A collapsed item is not noted but still searched, since expanded nodes may lie beneath it.
  if (item->isExpanded()) out << item;
  for (int i = 0; i < item->childCount(); ++i) CollectExpanded(item->child(i), out);
}

// The text in GB18030, cut to at most `limit` bytes at a character boundary.
QByteArray AnsiCut(const QString& text, int limit) {
  // Characters are chopped from the string, not bytes from the encoded text, so a multi-byte
  // character is never split. With a limit of 255, 128 two-byte characters (256 bytes) lose one
  // and leave 254 bytes. A surrogate pair is chopped as a whole.
  QByteArray bytes = AnsiEncode(text);
  if (bytes.size() <= limit) return bytes;
  QString cut = text;
  while (!cut.isEmpty() && AnsiEncode(cut).size() > limit) cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
  return AnsiEncode(cut);
}

// Leading tabs and blanks of a line: the level; `text` gets the rest.
int LineLevel(const QString& line, QString* text) {
  // A tab and a blank each count as one level: two tabs before "A" give level 2 and the text "A".
  int level = 0;
  while (level < line.size() && (line[level] == u'\t' || line[level] == u' ')) ++level;
  if (text) *text = line.mid(level);
  return level;
}

// Lowest byte first whatever the machine's own order; TBinaryReader::Int reads it back the same
// way.
void PutInt32(QByteArray& out, qint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

}  // namespace VelTreeNodesImpl

using namespace VelTreeNodesImpl;

// ---- TVelTreeNode -----------------------------------------------------------

TVelTreeNode::TVelTreeNode(TVelTreeNodes* AOwner) : QTreeWidgetItem(NodeType), FOwner(AOwner) {
  // The node starts outside the tree and knows only its list; AddNode attaches it.
  setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TVelTreeNode::~TVelTreeNode() {
  // Leave the tree while still a whole node: the removal moves the current
  // item and emits the view's signals, whose slots may look at this node
  // and its siblings (QTreeWidgetItem's own destructor would do it when
  // the node is a plain item already).
  if (QTreeWidgetItem* p = QTreeWidgetItem::parent())
    p->removeChild(this);
  else if (QTreeWidget* w = treeWidget())
    w->takeTopLevelItem(w->indexOfTopLevelItem(this));
}

// Goes through FOwner, not through the widget, so it also answers for a node that is not attached
// yet.
TVelCustomTreeView* TVelTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

// Both tests are needed: AddNode sets FInTree shortly before the insertion, when treeWidget() is
// still null.
bool TVelTreeNode::InTreeWidget() const { return FInTree && treeWidget() != nullptr; }

void TVelTreeNode::SetText(const QString& S) {
  // Removing a node can run slots that reach it again; FDeleting keeps them from changing or
  // sorting it then.
  if (FDeleting) return;
  FText = S;
  // data() reads FText directly, so the view learns of the change only through this call.
  emitDataChanged();
  TVelCustomTreeView* tree = TreeView();
  // Under a sort by text the new text may belong at another place among the siblings.
  if (tree && FInTree && tree->SortsByText()) ResortSiblings(false);
}

void TVelTreeNode::SetData(void* Value) {
  if (FDeleting) return;
  FData = Value;
  TVelCustomTreeView* tree = TreeView();
  if (tree && FInTree && tree->SortsByData()) ResortSiblings(true);
}

void TVelTreeNode::ResortSiblings(bool) {
  TVelCustomTreeView* tree = TreeView();
  QTreeWidgetItem* parentItem = QTreeWidgetItem::parent();
  // A top-level node has no parent item, so the invisible root takes that part. Only this one
  // level is sorted.
  tree->SortChildrenOf(parentItem ? parentItem : tree->invisibleRootItem(), false);
}

void TVelTreeNode::SetImageIndex(int Value) {
  if (FDeleting) return;
  FImageIndex = Value;
  emitDataChanged();
}

void TVelTreeNode::SetSelectedIndex(int Value) {
  if (FDeleting) return;
  FSelectedIndex = Value;
  emitDataChanged();
}

void TVelTreeNode::SetOverlayIndex(int Value) {
  if (FDeleting) return;
  FOverlayIndex = Value;
  emitDataChanged();
}

void TVelTreeNode::SetStateIndex(int Value) {
  if (FDeleting) return;
  FStateIndex = Value;
  emitDataChanged();
}

// These setters only store: nothing is repainted or sorted. A new Value, for one, reaches the
// shown text only at the next SetRecCount.
#define VEL_NODE_SETTER(Name, Field, Type) \
  void TVelTreeNode::Set##Name(Type V) {   \
    if (!FDeleting) Field = V;             \
  }
VEL_NODE_SETTER(Value, FValue, const QString&)
VEL_NODE_SETTER(Table, FTable, const QString&)
VEL_NODE_SETTER(Rid, FRid, int)
VEL_NODE_SETTER(Code, FCode, const QString&)
VEL_NODE_SETTER(Descr, FDescr, const QString&)
VEL_NODE_SETTER(Pid, FPid, int)
VEL_NODE_SETTER(Orderno, FOrderno, int)
VEL_NODE_SETTER(HelpFile, FHelpFile, const QString&)
VEL_NODE_SETTER(UserSQL, FUserSQL, const QString&)
VEL_NODE_SETTER(ExtType, FExtType, TExtTreeNodeType)
VEL_NODE_SETTER(TextColor, FTextColor, TVelColor)
VEL_NODE_SETTER(FullText, FFullText, const QString&)
VEL_NODE_SETTER(SepStr, FSepStr, const QString&)
VEL_NODE_SETTER(ShowCount, FShowCount, bool)
#undef VEL_NODE_SETTER

void TVelTreeNode::SetRecCount(int V) {
  if (FDeleting) return;
  FCount = V;
  // The text is built anew from FValue, not from the shown text, so counts do not pile up: the
  // value "A" shows "A(5)", then "A(6)".
  if (FShowCount) SetText(QStringLiteral("%1(%2)").arg(FValue).arg(V));
}

TVelTreeNode* TVelTreeNode::Parent() const {
  if (!FInTree) return nullptr;
  QTreeWidgetItem* p = QTreeWidgetItem::parent();
  return p && p->type() == NodeType ? static_cast<TVelTreeNode*>(p) : nullptr;
}

int TVelTreeNode::Level() const {
  int level = 0;
  for (const TVelTreeNode* p = Parent(); p; p = p->Parent()) ++level;
  return level;
}

int TVelTreeNode::Index() const {
  if (!InTreeWidget()) return -1;
  QTreeWidgetItem* p = QTreeWidgetItem::parent();
  // The const_cast is needed because Qt's index functions take a non-const pointer; they do not
  // change the item.
  return p ? p->indexOfChild(const_cast<TVelTreeNode*>(this)) : treeWidget()->indexOfTopLevelItem(const_cast<TVelTreeNode*>(this));
}

int TVelTreeNode::AbsoluteIndex() const {
  if (!InTreeWidget()) return -1;
  const TNodeCache& cache = FOwner->FNodeCache;
  // The cache answers at once if the last lookup by index ended at this node. Otherwise the steps
  // back to the first node are counted, which takes longer the further down the node is.
  if (cache.CacheNode == this) return cache.CacheIndex;
  if (IsFirstNode()) return 0;
  int index = 0;
  for (const TVelTreeNode* n = GetPrev(); n; n = n->GetPrev()) ++index;
  return index;
}

bool TVelTreeNode::HasChildren() const {
  const auto policy = childIndicatorPolicy();
  // A childless node that is forced to show the indicator counts as having children, so ExpandItem
  // still asks OnExpanding for it.
  return policy == QTreeWidgetItem::ShowIndicator || (policy == QTreeWidgetItem::DontShowIndicatorWhenChildless && childCount() > 0);
}

void TVelTreeNode::SetHasChildren(bool Value) {
  if (FDeleting) return;
  // Forces the indicator on or off whatever the real children. False hides it even over existing
  // children, until AddNode, MoveTo or DeleteChildren sets the policy anew.
  setChildIndicatorPolicy(Value ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

bool TVelTreeNode::Expanded() const { return InTreeWidget() && isExpanded(); }

void TVelTreeNode::SetExpanded(bool Value) {
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

bool TVelTreeNode::Selected() const { return InTreeWidget() && isSelected(); }

void TVelTreeNode::SetSelected(bool Value) {
  if (FDeleting || !InTreeWidget()) return;
  TVelCustomTreeView* tree = TreeView();
  if (Value)
    tree->SetSelected(this);
  else if (tree->currentItem() == this)
    tree->SetSelected(nullptr);
  else
    setSelected(false);
}

bool TVelTreeNode::Focused() const { return InTreeWidget() && treeWidget()->currentItem() == this; }

void TVelTreeNode::SetFocused(bool Value) {
  if (FDeleting || !InTreeWidget()) return;
  // NoUpdate moves the current item and leaves the selection as it is.
  if (Value)
    treeWidget()->setCurrentItem(this, 0, QItemSelectionModel::NoUpdate);
  else if (Focused())
    treeWidget()->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

bool TVelTreeNode::DropTarget() const {
  TVelCustomTreeView* tree = TreeView();
  return tree && tree->FLastDropTarget == this;
}

void TVelTreeNode::SetDropTarget(bool Value) {
  if (FDeleting || !InTreeWidget()) return;
  TVelCustomTreeView* tree = TreeView();
  if (Value)
    tree->SetDropTarget(this);
  else if (tree->FLastDropTarget == this)
    tree->SetDropTarget(nullptr);
}

void TVelTreeNode::SetCut(bool Value) {
  if (FDeleting) return;
  FCut = Value;
  emitDataChanged();
}

bool TVelTreeNode::IsVisible() const {
  if (!InTreeWidget() || isHidden()) return false;
  for (const TVelTreeNode* p = Parent(); p; p = p->Parent())
    if (!p->isExpanded()) return false;
  // Expanded parents are not enough: the row must also lie in the scrolled view. GetNextVisible
  // and GetPrevVisible therefore give null for a node scrolled out of sight.
  const QRect r = treeWidget()->visualItemRect(this);
  return r.isValid() && r.intersects(treeWidget()->viewport()->rect());
}

bool TVelTreeNode::IsFirstNode() const { return InTreeWidget() && !QTreeWidgetItem::parent() && treeWidget()->indexOfTopLevelItem(const_cast<TVelTreeNode*>(this)) == 0; }

namespace {
// Null for null and for an item of another type, so a caller may pass in whatever the widget
// returns.
TVelTreeNode* AsNode(QTreeWidgetItem* item) { return item && item->type() == TVelTreeNode::NodeType ? static_cast<TVelTreeNode*>(item) : nullptr; }

// The sibling at an offset from a node (nil past the ends).
TVelTreeNode* SiblingAt(const TVelTreeNode* node, int offset) {
  if (!node->ItemId() || !node->treeWidget()) return nullptr;
  QTreeWidgetItem* p = node->QTreeWidgetItem::parent();
  const int i = node->Index() + offset;
  if (i < 0) return nullptr;
  // The index is checked against the siblings' own container: the parent's children, or the top
  // level when there is no parent.
  if (p) return i < p->childCount() ? AsNode(p->child(i)) : nullptr;
  return i < node->treeWidget()->topLevelItemCount() ? AsNode(node->treeWidget()->topLevelItem(i)) : nullptr;
}
}  // namespace

TVelTreeNode* TVelTreeNode::getFirstChild() const { return FInTree && childCount() ? AsNode(child(0)) : nullptr; }
TVelTreeNode* TVelTreeNode::GetLastChild() const { return FInTree && childCount() ? AsNode(child(childCount() - 1)) : nullptr; }
TVelTreeNode* TVelTreeNode::getNextSibling() const { return SiblingAt(this, 1); }
TVelTreeNode* TVelTreeNode::getPrevSibling() const { return SiblingAt(this, -1); }

TVelTreeNode* TVelTreeNode::GetNextChild(TVelTreeNode* Value) const { return Value ? Value->getNextSibling() : nullptr; }
TVelTreeNode* TVelTreeNode::GetPrevChild(TVelTreeNode* Value) const { return Value ? Value->getPrevSibling() : nullptr; }

TVelTreeNode* TVelTreeNode::GetNext() const {
  // Order is parent before children. The first child comes next, else the next sibling of the node
  // or of its nearest ancestor that has one. With B and C under A, and D after A, the walk is A,
  // B, C, D, null.
  if (!FInTree) return nullptr;
  if (TVelTreeNode* c = getFirstChild()) return c;
  for (const TVelTreeNode* n = this; n; n = n->Parent())
    if (TVelTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TVelTreeNode* TVelTreeNode::GetPrev() const {
  if (!FInTree) return nullptr;
  // The exact reverse of GetNext: the deepest last descendant of the previous sibling, or the
  // parent when there is none. With B and C under A, and D after A, the node before D is C.
  TVelTreeNode* n = getPrevSibling();
  if (!n) return Parent();
  while (TVelTreeNode* last = n->GetLastChild()) n = last;
  return n;
}

TVelTreeNode* TVelTreeNode::GetNextVisible() const {
  if (!IsVisible()) return nullptr;
  // Only the starting node must be in view; the one below it may lie past the edge.
  if (InTreeWidget()) return AsNode(treeWidget()->itemBelow(this));
  return nullptr;
}

TVelTreeNode* TVelTreeNode::GetPrevVisible() const {
  if (!IsVisible()) return nullptr;
  return AsNode(treeWidget()->itemAbove(this));
}

TVelTreeNode* TVelTreeNode::GetItem(int Index) const {
  // A negative index means the first child, which is null for a childless node; an index past the
  // end throws.
  if (Index < 0) return getFirstChild();
  if (!FInTree || Index >= childCount()) throw ETreeViewError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return AsNode(child(Index));
}

int TVelTreeNode::IndexOf(const TVelTreeNode* Value) const {
  if (!Value || !FInTree) return -1;
  return indexOfChild(const_cast<TVelTreeNode*>(Value));
}

bool TVelTreeNode::HasAsParent(const TVelTreeNode* Value) const {
  // Null stands for the invisible root, which counts as above every node. A node is not its own
  // parent, so MoveTo tests that case separately.
  if (!Value) return true;
  for (const TVelTreeNode* p = Parent(); p; p = p->Parent())
    if (p == Value) return true;
  return false;
}

void TVelTreeNode::Expand(bool Recurse) { ExpandItem(true, Recurse); }

void TVelTreeNode::Collapse(bool Recurse) { ExpandItem(false, Recurse); }

void TVelTreeNode::ExpandItem(bool expand, bool recurse) {
  if (recurse) {
    // The node goes first, so children that an OnExpanding handler adds are visited by the loop
    // too.
    ExpandItem(expand, false);
    for (int i = 0; i < childCount(); ++i)
      if (TVelTreeNode* c = AsNode(child(i))) c->ExpandItem(expand, true);
    return;
  }
  TVelCustomTreeView* tree = TreeView();
  if (FDeleting || !HasChildren() || !tree || !InTreeWidget()) return;
  // The tree is asked first; its event comes before the item opens or closes.
  bool allow = true;
  const TTVExpandingEvent& asking = expand ? tree->OnExpanding : tree->OnCollapsing;
  if (asking) asking(tree, this, allow);
  if (!allow) return;
  const TTVChangedEvent& done = expand ? tree->OnExpanded : tree->OnCollapsed;
  if (done) done(tree, this);
  const bool was = tree->FManualNotify;
  // The events were called by hand above; the flag is up while the widget itself changes. Putting
  // back `was`, not false, keeps it up for a caller that had already set it.
  tree->FManualNotify = true;
  setExpanded(expand);
  tree->FManualNotify = was;
}

void TVelTreeNode::MakeVisible() {
  if (FDeleting || !InTreeWidget()) return;
  TVelCustomTreeView* tree = TreeView();
  const bool was = tree->FManualNotify;
  tree->FManualNotify = true;
  // The parents are opened directly, without the question ExpandItem puts to OnExpanding, so no
  // handler can refuse.
  for (QTreeWidgetItem* p = QTreeWidgetItem::parent(); p; p = p->parent()) p->setExpanded(true);
  tree->FManualNotify = was;
  tree->scrollToItem(this);
}

bool TVelTreeNode::EditText() {
  if (FDeleting || !InTreeWidget()) return false;
  TVelCustomTreeView* tree = TreeView();
  if (tree->ReadOnly()) return false;
  // EndEdit looks for the editor at the current index, so the node has to be current before the
  // editor opens.
  tree->setCurrentItem(this);
  tree->editItem(this, 0);
  return tree->IsEditing();
}

void TVelTreeNode::EndEdit(bool Cancel) {
  TVelCustomTreeView* tree = TreeView();
  if (!tree || !tree->IsEditing()) return;
  QWidget* editor = tree->indexWidget(tree->currentIndex());
  // Without a widget at the current index the focused one in the tree is taken; the tree itself is
  // no editor, hence the test that follows.
  if (!editor) editor = tree->focusWidget();
  if (!editor || editor == tree) return;
  if (Cancel) {
    tree->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  } else {
    // The commit must come first: it writes the editor's text into the node through setData, and
    // closing gets rid of the editor.
    emit tree->itemDelegate()->commitData(editor);
    emit tree->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

QRect TVelTreeNode::DisplayRect(bool TextOnly) const {
  if (FDeleting || !InTreeWidget()) return QRect();
  TVelCustomTreeView* tree = TreeView();
  QRect r = tree->visualItemRect(this);
  if (!TextOnly) return QRect(0, r.top(), tree->viewport()->width(), r.height());
  const QRect state = tree->StateIconRect(this);
  // The text starts behind the state icon, if there is one, and behind the node's icon. With no
  // state icon, a row starting at 20 and icons 16 wide, it starts at 20 + 16 + 4 = 40.
  int left = state.isValid() ? state.right() + 3 : r.left();
  if (!tree->NodeIcon(this).isNull()) left += tree->iconSize().width() + 4;
  const int width = tree->fontMetrics().horizontalAdvance(FText) + 6;
  return QRect(left, r.top(), width, r.height());
}

bool TVelTreeNode::AlphaSort(bool ARecurse) { return CustomSort(nullptr, 0, ARecurse); }

bool TVelTreeNode::CustomSort(const TTVSortProc& SortProc, qintptr Data, bool ARecurse) {
  TVelCustomTreeView* tree = TreeView();
  if (!tree || !InTreeWidget()) return false;
  // The pointer refers to the caller's function and is valid only during this call, so it is
  // cleared right after the sort.
  tree->FSortProc = SortProc ? &SortProc : nullptr;
  tree->FSortData = Data;
  tree->SortChildrenOf(this, ARecurse);
  tree->FSortProc = nullptr;
  return true;
}

void TVelTreeNode::MoveTo(TVelTreeNode* Destination, TNodeAttachMode Mode) {
  TVelCustomTreeView* tree = TreeView();
  if (FDeleting || !tree || !InTreeWidget() || Destination == this) return;
  // Moving a node below one of its own descendants would cut the subtree off the tree and close it
  // into a ring.
  if (Destination && (Destination->HasAsParent(this) || !Destination->InTreeWidget())) return;
  QTreeWidgetItem* newParent = nullptr;
  switch (Mode) {
    case naAddChild:
    case naAddChildFirst: newParent = Destination; break;
    // The sibling modes use the destination's parent. That is null for a top-level destination and
    // for none at all, and the root takes over below.
    default: newParent = Destination ? Destination->QTreeWidgetItem::parent() : nullptr; break;
  }
  if (!newParent) newParent = tree->invisibleRootItem();

  const bool eventsWere = tree->FChangeEventsOff;
  // Taking the item out and putting it back disturbs the current item, the selection and the
  // expansion. All three are noted first and restored below, and the flag stays up until that is
  // done.
  tree->FChangeEventsOff = true;
  QList<QTreeWidgetItem*> expanded;
  CollectExpanded(this, expanded);
  const bool wasCurrent = tree->currentItem() == this;
  const bool wasSelected = isSelected();
  QTreeWidgetItem* oldParent = QTreeWidgetItem::parent();
  if (!oldParent) oldParent = tree->invisibleRootItem();
  // Must be found out before takeChild, which changes the count. The root is left out, as it has
  // no indicator to hide.
  const bool onlyChild = oldParent != tree->invisibleRootItem() && oldParent->childCount() == 1;

  oldParent->takeChild(oldParent->indexOfChild(this));
  // The place is worked out after the removal, so it fits the shortened list. Moving A before C in
  // A, B, C looks up C in B, C, finds 1 and gives B, A, C.
  int at = newParent->childCount();
  if (Mode == naAddFirst || Mode == naAddChildFirst || (!Destination && Mode == naInsert))
    at = 0;
  else if (Mode == naInsert)
    at = newParent->indexOfChild(Destination);
  newParent->insertChild(at, this);

  const bool was = tree->FManualNotify;
  tree->FManualNotify = true;
  if (onlyChild) {
    // The old parent has lost its last child: it closes and hides its indicator.
    oldParent->setExpanded(false);
    if (TVelTreeNode* p = AsNode(oldParent)) p->SetHasChildren(false);
  }
  for (QTreeWidgetItem* item : expanded) item->setExpanded(true);
  if (TVelTreeNode* p = AsNode(newParent)) {
    // This lifts a policy that may have hidden the indicator; the parent then opens to show the
    // node that moved in.
    p->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    p->setExpanded(true);
  }
  tree->FManualNotify = was;
  if (wasCurrent) tree->setCurrentItem(this);
  // Comes after setCurrentItem, which can select the node by itself; this brings back the state it
  // had before.
  setSelected(wasSelected);
  // The move shifts positions, so a cached index could now belong to another node.
  FOwner->ClearCache();
  tree->FChangeEventsOff = eventsWere;
}

void TVelTreeNode::Delete() {
  if (FDeleting) return;
  if (FOwner) FOwner->Delete(this);
}

void TVelTreeNode::DeleteChildren() {
  TVelCustomTreeView* tree = TreeView();
  if (FDeleting || !tree) return;
  const bool was = tree->FManualNotify;
  tree->FManualNotify = true;
  setExpanded(false);
  tree->FManualNotify = was;
  FOwner->BeginUpdate();
  // Children go from the last to the first, so no remaining sibling changes its index. An item
  // that is not a tree node is deleted directly.
  while (childCount() > 0) {
    if (TVelTreeNode* c = AsNode(child(childCount() - 1)))
      tree->FreeNode(c, true);
    else
      delete child(childCount() - 1);
  }
  FOwner->EndUpdate();
  // Puts back the automatic policy, so the childless node shows no indicator and gets one again
  // with its next child.
  setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  FOwner->ClearCache();
}

void TVelTreeNode::Assign(const TVelTreeNode* Source) {
  if (!Source || FDeleting) return;
  // These go through the setters, so the node is repainted and, in a sorted tree, moved to its
  // place; the fields at the end are only stored. Children are not copied.
  SetText(Source->FText);
  SetData(Source->FData);
  SetImageIndex(Source->FImageIndex);
  SetSelectedIndex(Source->FSelectedIndex);
  SetStateIndex(Source->FStateIndex);
  SetOverlayIndex(Source->FOverlayIndex);
  SetFocused(Source->Focused());
  SetDropTarget(Source->DropTarget());
  SetCut(Source->FCut);
  // The indicator is only ever turned on here: a source without children leaves this node's policy
  // alone.
  if (Source->HasChildren()) SetHasChildren(true);
  FRid = Source->FRid;
  FTable = Source->FTable;
  FCode = Source->FCode;
  FDescr = Source->FDescr;
  FPid = Source->FPid;
  FOrderno = Source->FOrderno;
  FHelpFile = Source->FHelpFile;
}

QVariant TVelTreeNode::data(int column, int role) const {
  // Column 0 is answered from the node's own fields, and the base class holds no copy of them. A
  // setter that changes what is shown must therefore call emitDataChanged.
  if (column != 0) return QTreeWidgetItem::data(column, role);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return FText;
    case Qt::DecorationRole: {
      TVelCustomTreeView* tree = TreeView();
      if (!tree) return QVariant();
      const QIcon icon = tree->NodeIcon(this);
      return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::ToolTipRole: return QVariant();  // the tree decides (NodeToolTip)
    default: return QTreeWidgetItem::data(column, role);
  }
}

void TVelTreeNode::setData(int column, int role, const QVariant& value) {
  if (column == 0 && (role == Qt::EditRole || role == Qt::DisplayRole)) {
    QString s = value.toString();
    // The handler runs before the text is stored, so Text() still gives it the old one; what `s`
    // holds afterwards is stored.
    if (TVelCustomTreeView* tree = TreeView(); tree && tree->OnEdited) tree->OnEdited(tree, this, s);
    SetText(s);
    return;
  }
  QTreeWidgetItem::setData(column, role, value);
}

bool TVelTreeNode::operator<(const QTreeWidgetItem& other) const {
  TVelCustomTreeView* tree = TreeView();
  if (!tree || other.type() != NodeType) return QTreeWidgetItem::operator<(other);
  // Qt's sort calls this operator. AddNode's search uses the same CompareNodes, so sorting and
  // inserting follow one order.
  return tree->CompareNodes(this, static_cast<const TVelTreeNode*>(&other)) < 0;
}

// ---- TVelTreeNodes ----------------------------------------------------------

TVelTreeNodes::TVelTreeNodes(TVelCustomTreeView* AOwner) : FOwner(AOwner) {}

TVelTreeNodes::~TVelTreeNodes() = default;

int TVelTreeNodes::Count() const {
  int n = 0;
  // Walks the whole tree at each call, collapsed branches included, so the cost grows with the
  // number of nodes.
  for (QTreeWidgetItemIterator it(FOwner); *it; ++it) ++n;
  return n;
}

// This family differs only in the mode and the data pointer. In the child modes the first argument
// is the new parent, in the others a sibling whose parent is used; null means the top level.
TVelTreeNode* TVelTreeNodes::Add(TVelTreeNode* Sibling, const QString& S) { return AddNode(nullptr, Sibling, S, nullptr, naAdd); }
TVelTreeNode* TVelTreeNodes::AddObject(TVelTreeNode* Sibling, const QString& S, void* Ptr) { return AddNode(nullptr, Sibling, S, Ptr, naAdd); }
TVelTreeNode* TVelTreeNodes::AddFirst(TVelTreeNode* Sibling, const QString& S) { return AddNode(nullptr, Sibling, S, nullptr, naAddFirst); }
TVelTreeNode* TVelTreeNodes::AddObjectFirst(TVelTreeNode* Sibling, const QString& S, void* Ptr) { return AddNode(nullptr, Sibling, S, Ptr, naAddFirst); }
TVelTreeNode* TVelTreeNodes::AddChild(TVelTreeNode* Parent, const QString& S) { return AddNode(nullptr, Parent, S, nullptr, naAddChild); }
TVelTreeNode* TVelTreeNodes::AddChildObject(TVelTreeNode* Parent, const QString& S, void* Ptr) { return AddNode(nullptr, Parent, S, Ptr, naAddChild); }
TVelTreeNode* TVelTreeNodes::AddChildFirst(TVelTreeNode* Parent, const QString& S) { return AddNode(nullptr, Parent, S, nullptr, naAddChildFirst); }
TVelTreeNode* TVelTreeNodes::AddChildObjectFirst(TVelTreeNode* Parent, const QString& S, void* Ptr) { return AddNode(nullptr, Parent, S, Ptr, naAddChildFirst); }
TVelTreeNode* TVelTreeNodes::Insert(TVelTreeNode* Sibling, const QString& S) { return AddNode(nullptr, Sibling, S, nullptr, naInsert); }
TVelTreeNode* TVelTreeNodes::InsertObject(TVelTreeNode* Sibling, const QString& S, void* Ptr) { return AddNode(nullptr, Sibling, S, Ptr, naInsert); }
TVelTreeNode* TVelTreeNodes::InsertNode(TVelTreeNode* Node, TVelTreeNode* Sibling, const QString& S, void* Ptr) { return AddNode(Node, Sibling, S, Ptr, naInsert); }

TVelTreeNode* TVelTreeNodes::AddNode(TVelTreeNode* Node, TVelTreeNode* Relative, const QString& S, void* Ptr, TNodeAttachMode Method) {
  // A node already in a tree, or a relative that is not in this one, cannot
  // take the new node: the caller's node is left as it is.
  if ((Node && (Node->FInTree || Node->FDeleting)) || (Relative && (!Relative->InTreeWidget() || Relative->treeWidget() != FOwner)))
    throw EOutOfResources(QStringLiteral("Unable to insert an item"));
  // Created only after the check, so a refused call leaves no stray node behind.
  if (!Node) Node = FOwner->CreateNode();
  ClearCache();
  QTreeWidgetItem* parent = nullptr;
  if (Relative) parent = (Method == naAddChild || Method == naAddChildFirst) ? static_cast<QTreeWidgetItem*>(Relative) : Relative->QTreeWidgetItem::parent();
  if (!parent) parent = FOwner->invisibleRootItem();
  // naAdd goes to the end and the two First modes to 0. naInsert takes the relative's place and
  // pushes it down, or 0 without a relative.
  int at = parent->childCount();
  if (Method == naAddFirst || Method == naAddChildFirst)
    at = 0;
  else if (Method == naInsert)
    at = Relative ? parent->indexOfChild(Relative) : 0;
  try {
    // Text and data must be in place before the search below, which compares the node by them.
    // They are stored directly because the setters could start a sort.
    Node->FData = Ptr;
    Node->FText = S;
    Node->FInTree = true;
    if (FOwner->SortsByText() || FOwner->SortsByData()) {
      // A sorted tree takes the node at its place among the siblings.
      int lo = 0, hi = parent->childCount();
      // A binary search for the first sibling greater than the node; it replaces the place the
      // mode gave. Among 1, 3, 3, 5 a new 3 gets index 3, behind its equals. The siblings must
      // already be in order.
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const TVelTreeNode* sibling = AsNode(parent->child(mid));
        if (sibling && FOwner->CompareNodes(Node, sibling) < 0)
          hi = mid;
        else
          lo = mid + 1;
      }
      at = lo;
    }
    parent->insertChild(at, Node);
    if (!Node->treeWidget()) throw EOutOfResources(QStringLiteral("Unable to insert an item"));
    if (TVelTreeNode* p = AsNode(parent)) {
      if (p->childIndicatorPolicy() == QTreeWidgetItem::DontShowIndicator) p->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // While ReadData runs, the event waits: ReadData calls it itself once the image indexes are
    // set.
    if (!FReading && FOwner->OnAddition) FOwner->OnAddition(FOwner, Node);
  } catch (...) {
    if (Node->treeWidget()) parent->removeChild(Node);
    // From here on the node belongs to this method, even one handed in through InsertNode: after
    // an exception out of this block the caller must not use it.
    delete Node;
    throw;
  }
  Node->FShowCount = FOwner->ShowCount();
  return Node;
}

TVelTreeNode* TVelTreeNodes::GetNodeFromIndex(int Index) const {
  if (Index < 0) throw ETreeViewError(QStringLiteral("Invalid index"));
  TVelTreeNode* result = nullptr;
  // A neighbour of the last result is one step away, so a loop over rising indexes takes one
  // GetNext per turn. With 7 cached, 6 to 8 are quick, while 9 walks nine steps from the first
  // node.
  if (FNodeCache.CacheNode && qAbs(FNodeCache.CacheIndex - Index) <= 1) {
    const int d = Index - FNodeCache.CacheIndex;
    result = d == 0 ? FNodeCache.CacheNode : d < 0 ? FNodeCache.CacheNode->GetPrev() : FNodeCache.CacheNode->GetNext();
  } else {
    result = GetFirstNode();
    for (int i = 0; i < Index && result; ++i) result = result->GetNext();
  }
  // The walk ran off the end. The cache is written only after this test, so it keeps its last good
  // pair.
  if (!result) throw ETreeViewError(QStringLiteral("Invalid index"));
  FNodeCache.CacheNode = result;
  FNodeCache.CacheIndex = Index;
  return result;
}

TVelTreeNode* TVelTreeNodes::GetFirstNode() const { return FOwner->topLevelItemCount() ? AsNode(FOwner->topLevelItem(0)) : nullptr; }

TVelTreeNode* TVelTreeNodes::GetNode(QTreeWidgetItem* ItemId) const {
  TVelTreeNode* n = AsNode(ItemId);
  // A node of another tree gives null.
  return n && n->treeWidget() == FOwner ? n : nullptr;
}

void TVelTreeNodes::Delete(TVelTreeNode* Node) {
  if (!Node || Node->FDeleting) return;
  // The cache may hold this node or one behind it, and the first would be left dangling.
  ClearCache();
  FOwner->FreeNode(Node, false);
}

void TVelTreeNodes::Clear() {
  BeginUpdate();
  while (FOwner->topLevelItemCount() > 0) {
    QTreeWidgetItem* item = FOwner->topLevelItem(FOwner->topLevelItemCount() - 1);
    if (TVelTreeNode* n = AsNode(item))
      FOwner->FreeNode(n, true);
    else
      delete item;
  }
  ClearCache();
  EndUpdate();
}

void TVelTreeNodes::BeginUpdate() {
  // Calls may nest: only the first switches painting off, and only the matching last EndUpdate
  // switches it on.
  if (FUpdateCount++ == 0) FOwner->setUpdatesEnabled(false);
}

void TVelTreeNodes::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, so the count cannot become negative.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) {
    FOwner->setUpdatesEnabled(true);
    RepaintTree();
  }
}

void TVelTreeNodes::RepaintTree() const {
  if (FUpdateCount == 0) FOwner->viewport()->update();
}

bool TVelTreeNodes::AlphaSort(bool ARecurse) { return CustomSort(nullptr, 0, ARecurse); }

bool TVelTreeNodes::CustomSort(const TTVSortProc& SortProc, qintptr Data, bool ARecurse) { return FOwner->CustomSort(SortProc, Data, ARecurse); }

void TVelTreeNodes::Assign(const TVelTreeNodes* Source) {
  if (!Source || Source == this) return;
  QVector<void*> table;
  // The source is written out before this tree is cleared. Data pointers travel in the table, as
  // the bytes hold only their numbers, so both trees then point to the same data objects.
  const QByteArray bytes = Source->WriteData(&table);
  Clear();
  ReadData(bytes, &table);
}

namespace {
void WriteNode(QByteArray& out, const TVelTreeNode* node, QVector<void*>* table) {
  // The length is stored in one byte, hence the limit of 255.
  const QByteArray text = AnsiCut(node->Text(), 255);
  // The size counts what follows it: six numbers of four bytes, the length byte and the text. A
  // text of 3 bytes gives 24 + 1 + 3 = 28.
  PutInt32(out, 25 + int(text.size()));
  PutInt32(out, node->ImageIndex());
  PutInt32(out, node->SelectedIndex());
  PutInt32(out, node->StateIndex());
  PutInt32(out, node->OverlayIndex());
  qint32 data = 0;
  if (table && node->Data()) {
    table->append(node->Data());
    // The number is the position plus one, so that 0 can mean no data.
    data = qint32(table->size());
  }
  PutInt32(out, data);
  // The number of children stands before their records, which follow this one directly; ReadData
  // recurses by it.
  PutInt32(out, node->Count());
  out.append(char(quint8(text.size())));
  out.append(text);
  for (int i = 0; i < node->Count(); ++i) WriteNode(out, node->GetItem(i), table);
}

struct TBinaryReader {
  const QByteArray& Bytes;
  qsizetype Pos = 0;
  qint32 Int() {
    // Checked before the read, so a short stream throws and nothing past its end is touched.
    if (Pos + 4 > Bytes.size()) throw ETreeViewError(QStringLiteral("Invalid index"));
    const qint32 v = qFromLittleEndian<qint32>(Bytes.constData() + Pos);
    Pos += 4;
    return v;
  }
};
}  // namespace

QByteArray TVelTreeNodes::WriteData(QVector<void*>* DataTable) const {
  QByteArray out;
  PutInt32(out, FOwner->topLevelItemCount());
  for (int i = 0; i < FOwner->topLevelItemCount(); ++i)
    if (TVelTreeNode* n = AsNode(FOwner->topLevelItem(i))) WriteNode(out, n, DataTable);
  return out;
}

void TVelTreeNodes::ReadData(const QByteArray& Bytes, const QVector<void*>* DataTable) {
  TBinaryReader r{Bytes};
  BeginUpdate();
  FReading = true;
  // Runs on a throw as well, so painting and the reading flag are restored. The nodes read up to
  // the bad record then stay in the tree.
  auto done = qScopeGuard([this] {
    FReading = false;
    EndUpdate();
  });
  Clear();
  // A std::function, because the lambda has to call itself for the children.
  std::function<void(TVelTreeNode*)> readNode = [&](TVelTreeNode* parent) {
    const qsizetype start = r.Pos;
    const qint32 size = r.Int();
    // Declarators of one declaration are evaluated from left to right, so the order here is the
    // reading order and must match WriteNode.
    const qint32 image = r.Int(), selected = r.Int(), state = r.Int(), overlay = r.Int(), data = r.Int(), children = r.Int();
    if (r.Pos >= Bytes.size() || size < 25 || children < 0) throw ETreeViewError(QStringLiteral("Invalid index"));
    const int length = quint8(Bytes[r.Pos]);
    // The size must agree with the text length, and the record must end within the bytes. A text
    // of 3 bytes has size 28 and takes 32 bytes with the size field.
    if (size != 25 + length || start + 4 + size > Bytes.size()) throw ETreeViewError(QStringLiteral("Invalid index"));
    const QString text = AnsiDecode(Bytes.mid(r.Pos + 1, length));
    r.Pos = start + 4 + size;
    // 0, a negative number, one past the table and a missing table all give null.
    void* ptr = DataTable && data > 0 && data <= DataTable->size() ? (*DataTable)[data - 1] : nullptr;
    TVelTreeNode* node = AddChildObject(parent, text, ptr);
    node->FImageIndex = image;
    node->FSelectedIndex = selected;
    node->FStateIndex = state;
    node->FOverlayIndex = overlay;
    // AddNode left this event out while FReading is set; here the handler sees the node with its
    // indexes, but before its children.
    if (FOwner->OnAddition) FOwner->OnAddition(FOwner, node);
    for (qint32 i = 0; i < children; ++i) readNode(node);
  };
  const qint32 roots = r.Int();
  for (qint32 i = 0; i < roots; ++i) readNode(nullptr);
}

// ---- TVelTreeStrings --------------------------------------------------------

QString TVelTreeStrings::Get(int Index) const {
  const TVelTreeNode* node = FOwner->GetNodeFromIndex(Index);
  // One tab per level, the form LineLevel takes apart again.
  return QString(node->Level(), u'\t') + node->Text();
}

void* TVelTreeStrings::Objects(int Index) const { return FOwner->GetNodeFromIndex(Index)->Data(); }

void TVelTreeStrings::PutObject(int Index, void* AObject) { FOwner->GetNodeFromIndex(Index)->SetData(AObject); }

int TVelTreeStrings::Add(const QString& S) {
  // The new node is last in tree order, so the count before the addition is its index.
  const int result = FOwner->Count();
  // A line of only the character 26 adds nothing and returns -1.
  if (S.size() == 1 && S[0] == QChar(26)) return -1;
  QString text;
  const int level = LineLevel(S, &text);
  TVelTreeNode* last = result > 0 ? FOwner->GetNodeFromIndex(result - 1) : nullptr;
  const int lastLevel = last ? last->Level() : 0;
  if (!last) {
    // In an empty tree levels 0 and 1 both give a top-level node; a deeper one has no parent to go
    // under.
    if (level > 1) throw ETreeViewError(QStringLiteral("Invalid item level assignment"));
    FOwner->AddChild(nullptr, text);
  } else if (level == lastLevel + 1) {
    FOwner->AddChild(last, text);
  } else if (level > lastLevel + 1) {
    throw ETreeViewError(QStringLiteral("Invalid item level assignment"));
  } else {
    // Climbs from the last node to its ancestor one level above the new one: after a node at level
    // 3, a line of level 1 goes under the ancestor at level 0.
    TVelTreeNode* parent = last;
    while (parent && parent->Level() > level - 1) parent = parent->Parent();
    FOwner->AddChild(level == 0 ? nullptr : parent, text);
  }
  return result;
}

void TVelTreeStrings::Insert(int Index, const QString& S) { FOwner->Insert(FOwner->GetNodeFromIndex(Index), S); }

void TVelTreeStrings::Delete(int Index) { FOwner->GetNodeFromIndex(Index)->Delete(); }

void TVelTreeStrings::Clear() { FOwner->Clear(); }

void TVelTreeStrings::SetUpdateState(bool Updating) {
  if (Updating)
    FOwner->BeginUpdate();
  else
    FOwner->EndUpdate();
}

void TVelTreeStrings::LoadTreeFromStream(QIODevice& Stream) {
  const QByteArray bytes = Stream.readAll();
  QString all;
  // A byte order mark decides the encoding; without one the bytes are taken as AnsiDecode reads
  // them.
  if (auto bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);
    all = decoder.decode(bytes);
    if (!all.isEmpty() && all[0] == QChar(0xFEFF)) all.remove(0, 1);
  } else {
    all = AnsiDecode(bytes);
  }
  QStringList lines = all.split(u'\n');
  // A line break at the end of the file leaves an empty last entry, which would become a node
  // without text.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  FOwner->BeginUpdate();
  auto done = qScopeGuard([this] {
    FOwner->EndUpdate();
    FOwner->RepaintTree();
  });
  // The old nodes go before the levels are checked, so a level error leaves the tree with the
  // lines read until then.
  FOwner->Clear();
  TVelTreeNode* node = nullptr;
  int lastLevel = 0;
  for (QString line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.size() == 1 && line[0] == QChar(26)) continue;
    QString text;
    const int level = LineLevel(line, &text);
    // The first line becomes a top-level node whatever its own level, while lastLevel keeps the
    // level as written.
    if (!node) {
      node = FOwner->AddChild(nullptr, text);
    } else if (level == lastLevel) {
      node = FOwner->AddChild(node->Parent(), text);
    } else if (level == lastLevel + 1) {
      node = FOwner->AddChild(node, text);
    } else if (level < lastLevel) {
      TVelTreeNode* sibling = node;
      // From level 3 to level 1 it climbs twice and adds beside the node found there. The Parent()
      // test ends the climb at the top, which an indented first line would otherwise overrun.
      for (int up = lastLevel - level; up > 0 && sibling->Parent(); --up) sibling = sibling->Parent();
      node = FOwner->AddChild(sibling->Parent(), text);
    } else {
      // A line may go only one level deeper than the line before it, or it would have no parent.
      throw ETreeViewError(QStringLiteral("Invalid level (%1) for item \"%2\"").arg(level).arg(text));
    }
    lastLevel = level;
  }
}

void TVelTreeStrings::SaveTreeToStream(QIODevice& Stream) const {
  // The UTF-8 byte order mark, by which LoadTreeFromStream recognises the encoding.
  QByteArray out("\xEF\xBB\xBF");
  // GetNext gives a parent before its children, the order in which loading rebuilds the levels.
  for (TVelTreeNode* n = FOwner->GetFirstNode(); n; n = n->GetNext()) {
    out += (QString(n->Level(), u'\t') + n->Text()).toUtf8();
    out += "\r\n";
  }
  Stream.write(out);
}
