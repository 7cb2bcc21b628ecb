// The tree view and the check-box tree.
#include "controls/VelCheckBoxTreeView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

namespace {
// The painting, the row size, the hit test and the check images share this size; the coordinates
// in VelMakeCheckImages are laid out for 16.
constexpr int StateImageSize = 16;
constexpr int StateImageGap = 2;

// The type check makes the cast valid. A null item or one of another type gives null, so callers
// test the result and not the item.
TVelTreeNode* NodeOf(QTreeWidgetItem* item) { return item && item->type() == TVelTreeNode::NodeType ? static_cast<TVelTreeNode*>(item) : nullptr; }
}  // namespace

// Keeps the selection colour off the indent and button area unless the
// whole row is selected.
class TVelTreeStyle : public QProxyStyle {
public:
  explicit TVelTreeStyle(TVelCustomTreeView* tree) : FTree(tree) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override {
    // Answers for this tree only; other widgets and other hints go to the proxied style.
    if (hint == SH_ItemView_ShowDecorationSelected && widget == FTree) return FTree->RowSelect() ? 1 : 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

private:
  TVelCustomTreeView* FTree;
};

// Draws a node: its state image in front of the icon, the caption with the
// custom-draw handler's font and colours, the selection behind the caption
// only (or the whole row with RowSelect), hot tracking and cut marks.
class TVelTreeItemDelegate : public QStyledItemDelegate {
public:
  explicit TVelTreeItemDelegate(TVelCustomTreeView* tree) : QStyledItemDelegate(tree), FTree(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TVelTreeNode* node = NodeOf(FTree->itemFromIndex(index));
    if (!node || index.column() != 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt(option);
    // While a right-click menu is open, its node is drawn as selected and the really selected ones
    // are drawn plain. Only the picture changes; the selection model is not touched.
    const bool dropTarget = FTree->FLastDropTarget == node || FTree->FRClickNode == node;
    if (dropTarget) opt.state |= QStyle::State_Selected;
    if (FTree->FRClickNode && FTree->FRClickNode != node) opt.state &= ~QStyle::State_Selected;
    if (FTree->OnCustomDrawItem) {
      TVelTreeCanvas& canvas = FTree->FCanvas;
      // The handler talks back through FCanvas: it is given the painter, rectangle and font, and
      // may set the font and two colours. A colour left invalid means no change.
      canvas = TVelTreeCanvas{painter, opt.rect, opt.font, QColor(), QColor()};
      TCustomDrawState state = 0;
      if (opt.state & QStyle::State_Selected) state |= cdsSelected;
      if (opt.state & QStyle::State_HasFocus) state |= cdsFocused;
      if (opt.state & QStyle::State_MouseOver) state |= cdsHot;
      bool defaultDraw = true;
      // The save and restore keep the handler's painter settings out of the rest of the row; what
      // should last is taken from the canvas below.
      painter->save();
      FTree->OnCustomDrawItem(FTree, node, state, defaultDraw);
      painter->restore();
      if (!defaultDraw) return;
      opt.font = canvas.Font;
      if (canvas.FontColor.isValid()) opt.palette.setColor(QPalette::Text, canvas.FontColor);
      if (canvas.BrushColor.isValid()) painter->fillRect(opt.rect, canvas.BrushColor);
    }
    const QRect state = FTree->StateIconRect(node);
    if (state.isValid()) {
      const QIcon icon = FTree->FStateImages(node->StateIndex());
      icon.paint(painter, state);
      // Moves icon and caption to the right of the state image. With the row starting at x 20 the
      // image covers 21 to 36, and the rest starts at 39.
      opt.rect.setLeft(state.right() + 1 + StateImageGap);
    }
    if (FTree->FHotTrack && (opt.state & QStyle::State_MouseOver)) {
      opt.font.setUnderline(true);
      opt.palette.setColor(QPalette::Text, Qt::blue);
    }
    painter->save();
    if (node->Cut()) painter->setOpacity(0.5);
    if ((opt.state & QStyle::State_Selected) && !FTree->FRowSelect) {
      // The selection covers the caption only.
      initStyleOption(&opt, index);
      if (dropTarget) opt.state |= QStyle::State_Selected;
      const bool active = (opt.state & QStyle::State_Active) || !FTree->FHideSelection;
      const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
      QRect text = node->DisplayRect(true);
      text.setHeight(opt.rect.height());
      text.moveTop(opt.rect.top());
      if (active || !FTree->FHideSelection) painter->fillRect(text, opt.palette.brush(group, QPalette::Highlight));
      // The highlight is already filled behind the caption. With these flags left on, the style
      // would paint its own selection and focus over the item, so they go and the text colour is
      // set by hand.
      opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
      opt.palette.setColor(QPalette::Text, opt.palette.color(group, QPalette::HighlightedText));
      if (state.isValid()) opt.rect.setLeft(state.right() + 1 + StateImageGap);
      opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
      QStyle* style = FTree->style();
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, FTree);
    } else {
      QStyledItemDelegate::paint(painter, opt, index);
    }
    // The overlay picture over the node's own.
    if (node->OverlayIndex() >= 0 && FTree->FImages) {
      // Asks the style where the node's own icon lies and paints the overlay into the same
      // rectangle. A node without an icon of its own gets no overlay.
      QStyleOptionViewItem o(opt);
      initStyleOption(&o, index);
      if (o.features & QStyleOptionViewItem::HasDecoration) {
        const QRect icon = FTree->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &o, FTree);
        if (icon.isValid()) FTree->FImages(node->OverlayIndex()).paint(painter, icon);
      }
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    TVelTreeNode* node = NodeOf(FTree->itemFromIndex(index));
    // Reserves room under the same conditions under which StateIconRect gives a rectangle; the two
    // must change together.
    if (node && index.column() == 0 && node->StateIndex() >= 0 && FTree->FStateImages) size.rwidth() += StateImageSize + StateImageGap;
    size.setHeight(qMax(size.height(), StateImageSize + 2));
    return size;
  }

private:
  TVelCustomTreeView* FTree;
};

// ---- TVelCustomTreeView -----------------------------------------------------

TVelCustomTreeView::TVelCustomTreeView(QWidget* parent) : QTreeWidget(parent) {
  FTreeNodes = CreateNodes();
  resize(121, 97);
  setFocusPolicy(Qt::StrongFocus);
  setColumnCount(1);
  setHeaderHidden(true);
  header()->setStretchLastSection(true);
  setItemDelegate(new TVelTreeItemDelegate(this));
  auto* treeStyle = new TVelTreeStyle(this);
  // setStyle does not take ownership, so the tree is made the parent and frees the style with
  // itself.
  treeStyle->setParent(this);
  setStyle(treeStyle);
  // mouseDoubleClickEvent opens and closes nodes itself, after its own hit test.
  setExpandsOnDoubleClick(false);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Qt measures one row and uses its height for all, so the delegate's height must not depend on
  // the node.
  setUniformRowHeights(true);
  setFrameShape(QFrame::StyledPanel);
  setRootIsDecorated(true);
  FChangeTimer = new QTimer(this);
  FChangeTimer->setSingleShot(true);
  FChangeTimer->setInterval(0);
  connect(FChangeTimer, &QTimer::timeout, this, [this] { ChangeTimerFired(); });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { NodeCurrentChanged(current); });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (FManualNotify || FDestroying) return;
    if (TVelTreeNode* n = NodeOf(item); n && OnExpanded) OnExpanded(this, n);
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (FManualNotify || FDestroying) return;
    if (TVelTreeNode* n = NodeOf(item); n && OnCollapsed) OnCollapsed(this, n);
  });
}

// Every node is marked as deleting before the first one goes, so code that meets a neighbour can
// tell. The nodes are removed with clear() and not through FreeNode, so its Delete notification is
// not sent from here.
TVelCustomTreeView::~TVelCustomTreeView() {
  // Nodes go with the widget; no events reach callers that may be half gone.
  FDestroying = true;
  FChangeTimer->stop();
  blockSignals(true);
  if (selectionModel()) selectionModel()->blockSignals(true);
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if (TVelTreeNode* n = NodeOf(*it)) n->FDeleting = true;
  clear();
}

std::unique_ptr<TVelTreeNodes> TVelCustomTreeView::CreateNodes() { return std::make_unique<TVelTreeNodes>(this); }

// The handler may fill in a factory for a node class of its own; with no handler, or a factory
// left empty, a plain TVelTreeNode is made.
TVelTreeNode* TVelCustomTreeView::CreateNode() {
  TVelTreeNodeFactory factory;
  if (OnCreateNodeClass) OnCreateNodeClass(this, factory);
  return factory ? factory(FTreeNodes.get()) : new TVelTreeNode(FTreeNodes.get());
}

void TVelCustomTreeView::SetItems(const TVelTreeNodes* Value) { FTreeNodes->Assign(Value); }

void TVelCustomTreeView::SetBorderStyle(TEditBorderStyle Value) {
  FBorderStyle = Value;
  setFrameShape(Value == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Negative values count as 0, and with 0 NodeCurrentChanged reports at once without the timer.
void TVelCustomTreeView::SetChangeDelay(int Value) {
  FChangeDelay = qMax(0, Value);
  FChangeTimer->setInterval(FChangeDelay);
}

void TVelCustomTreeView::SetDragMode(TTreeDragMode Value) {
  FDragMode = Value;
  setDragEnabled(Value == dmAutomatic);
  setAcceptDrops(Value == dmAutomatic || OnDragDrop != nullptr);
  setDragDropMode(Value == dmAutomatic ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
  setDropIndicatorShown(false);
}

void TVelCustomTreeView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  viewport()->update();
}

void TVelCustomTreeView::SetHotTrack(bool Value) {
  // The delegate underlines the node with State_MouseOver; mouse tracking and hover on the
  // viewport are what bring that state and its repaints.
  FHotTrack = Value;
  setMouseTracking(Value);
  viewport()->setAttribute(Qt::WA_Hover, Value);
}

void TVelCustomTreeView::SetImages(TVelTreeImages Value) {
  FImages = std::move(Value);
  viewport()->update();
}

void TVelCustomTreeView::SetStateImages(TVelTreeImages Value) {
  FStateImages = std::move(Value);
  // State images change the width sizeHint asks for, so the rows are laid out again; for the plain
  // images a repaint is enough.
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void TVelCustomTreeView::SetReadOnly(bool Value) {
  FReadOnly = Value;
  setEditTriggers(Value ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TVelCustomTreeView::SetRowSelect(bool Value) {
  FRowSelect = Value;
  setSelectionBehavior(Value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  viewport()->update();
}

void TVelCustomTreeView::SetShowButtons(bool Value) {
  FShowButtons = Value;
  // Hiding the buttons changes only their drawing; nodes can still be opened by key and double
  // click.
  setItemsExpandable(true);
  setStyleSheet(Value ? QString() : QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
}

void TVelCustomTreeView::SetShowLines(bool Value) {
  FShowLines = Value;
  viewport()->update();
}

void TVelCustomTreeView::SetSortType(TSortType Value) {
  // Setting the same type again does not sort again, and a type that sorts neither by text nor by
  // data leaves the present order.
  if (FSortType == Value) return;
  FSortType = Value;
  if (SortsByText() || SortsByData()) AlphaSort(true);
}

QMenu* TVelCustomTreeView::PopupMenu() const { return FPopupMenu; }

void TVelCustomTreeView::SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }

// While the right-click menu's node is marked, that node is returned instead of the current one,
// so code asking for the selection gets the node under the menu.
TVelTreeNode* TVelCustomTreeView::Selected() const {
  if (FRClickNode) return FRClickNode;
  return NodeOf(currentItem());
}

void TVelCustomTreeView::SetSelected(TVelTreeNode* Value) {
  // The order of the checks matters: a dying or foreign node is ignored, a node already selected
  // changes nothing, and only a real change is put to OnChanging. setCurrentItem then leads to
  // NodeCurrentChanged and from there to OnChange.
  if (Value && (Value->Deleting() || Value->treeWidget() != this)) return;
  if (Value == NodeOf(currentItem()) && (!Value || Value->isSelected())) return;
  if (!CanChange(Value)) return;
  if (Value) {
    setCurrentItem(Value, 0, QItemSelectionModel::ClearAndSelect);
  } else {
    clearSelection();
    setCurrentItem(nullptr);
  }
}

void TVelCustomTreeView::SetDropTarget(TVelTreeNode* Value) {
  FLastDropTarget = Value;
  // The delegate draws the mark from FLastDropTarget, so the old and the new target both need a
  // repaint.
  viewport()->update();
}

TVelTreeNode* TVelCustomTreeView::TopItem() const { return NodeOf(itemAt(QPoint(1, 1))); }

void TVelCustomTreeView::SetTopItem(TVelTreeNode* Value) {
  if (Value && Value->treeWidget() == this) scrollToItem(Value, QAbstractItemView::PositionAtTop);
}

TVelTreeNode* TVelCustomTreeView::GetNodeAt(int X, int Y) const {
  // itemAt finds the row at any x. The hit test after it drops the indent and the button, while
  // the space to the right of the caption still counts.
  TVelTreeNode* n = NodeOf(itemAt(QPoint(X, Y)));
  if (!n) return nullptr;
  // Only on the node itself (state image, icon, caption), as the native tree.
  return (GetHitTestInfoAt(X, Y) & (htOnItem | htOnRight)) ? n : nullptr;
}

// An invalid rectangle means there is no state image: no index, no image source, a node of another
// tree or one not shown. Painting and hit testing both rely on it. In a row with top 100 and
// height 20 the image starts at y = 100 + (20 - 16) / 2 = 102.
QRect TVelCustomTreeView::StateIconRect(const TVelTreeNode* Node) const {
  if (!Node || Node->StateIndex() < 0 || !FStateImages || Node->treeWidget() != this) return QRect();
  const QRect r = visualItemRect(Node);
  if (!r.isValid()) return QRect();
  return QRect(r.left() + 1, r.top() + (r.height() - StateImageSize) / 2, StateImageSize, StateImageSize);
}

THitTests TVelCustomTreeView::GetHitTestInfoAt(int X, int Y) const {
  const QRect client = viewport()->rect();
  THitTests result = 0;
  // Points outside the viewport give only the direction, two flags at a corner; the item tests
  // below are not reached.
  if (X < 0) result |= htToLeft;
  if (X > client.right()) result |= htToRight;
  if (Y < 0) result |= htAbove;
  if (Y > client.bottom()) result |= htBelow;
  if (result) return result;
  TVelTreeNode* n = NodeOf(itemAt(QPoint(X, Y)));
  if (!n) return htNowhere;
  const QRect item = visualItemRect(n);
  if (X < item.left()) {
    // The button zone is the one indentation step directly left of the item. With the item at 40
    // and an indentation of 20, x 20 to 39 is the button if the node has children, and anything
    // further left is indent.
    const bool button = X >= item.left() - indentation() && n->HasChildren() && (rootIsDecorated() || n->Parent());
    return button ? htOnButton : htOnIndent;
  }
  const QRect state = StateIconRect(n);
  // The tests run from left to right, each relying on the one before. The gap after the state
  // image still counts as the image.
  if (state.isValid() && X <= state.right() + StateImageGap) return htOnItem | htOnStateIcon;
  const QRect label = n->DisplayRect(true);
  if (X < label.left()) return htOnItem | htOnIcon;
  if (X <= label.right()) return htOnItem | htOnLabel;
  return htOnRight;
}

void TVelCustomTreeView::FullExpand() {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (TVelTreeNode* n = NodeOf(topLevelItem(i))) n->Expand(true);
}

void TVelCustomTreeView::FullCollapse() {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (TVelTreeNode* n = NodeOf(topLevelItem(i))) n->Collapse(true);
}

int TVelCustomTreeView::CompareNodes(const TVelTreeNode* A, const TVelTreeNode* B) const {
  // A sort function given to CustomSort goes before OnCompare, and the locale's text order is used
  // when neither is there.
  if (FSortProc) return (*FSortProc)(const_cast<TVelTreeNode*>(A), const_cast<TVelTreeNode*>(B), FSortData);
  if (OnCompare) {
    int compare = 0;
    OnCompare(const_cast<TVelCustomTreeView*>(this), const_cast<TVelTreeNode*>(A), const_cast<TVelTreeNode*>(B), FSortData, compare);
    return compare;
  }
  return QString::localeAwareCompare(A->Text(), B->Text());
}

void TVelCustomTreeView::SortChildrenOf(QTreeWidgetItem* parent, bool recurse) {
  // Sorts one level only, which is why the loop below goes down itself.
  parent->sortChildren(0, Qt::AscendingOrder);
  if (recurse)
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->childCount() > 0) SortChildrenOf(parent->child(i), true);
  // Sorting changes the positions of the nodes, so what the cache holds about them must go.
  FTreeNodes->ClearCache();
}

bool TVelCustomTreeView::AlphaSort(bool ARecurse) { return CustomSort(nullptr, 0, ARecurse); }

bool TVelCustomTreeView::CustomSort(const TTVSortProc& SortProc, qintptr Data, bool ARecurse) {
  // Points at the caller's function and does not copy it, so it is valid only during this call and
  // is reset before returning.
  FSortProc = SortProc ? &SortProc : nullptr;
  FSortData = Data;
  SortChildrenOf(invisibleRootItem(), ARecurse);
  FSortProc = nullptr;
  return true;
}

void TVelCustomTreeView::LoadFromFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法打开文件 %1").arg(FileName));
  LoadFromStream(f);
}

void TVelCustomTreeView::LoadFromStream(QIODevice& Stream) { TVelTreeStrings(FTreeNodes.get()).LoadTreeFromStream(Stream); }

void TVelCustomTreeView::SaveToFile(const QString& FileName) const {
  QFile f(FileName);
  // Truncate empties an existing file on opening, before any node is written.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EVelError(QStringLiteral("无法创建文件 %1").arg(FileName));
  SaveToStream(f);
}

void TVelCustomTreeView::SaveToStream(QIODevice& Stream) const { TVelTreeStrings(FTreeNodes.get()).SaveTreeToStream(Stream); }

QString TVelCustomTreeView::NodeToolTip(const TVelTreeNode* Node) const {
  if (!FToolTips || !Node || Node->Text().isEmpty() || Node->treeWidget() != this) return QString();
  const QRect label = Node->DisplayRect(true);
  // A tip is given only for a caption that runs past the right edge of the viewport; one of 80
  // characters or more is cut to 79.
  if (label.right() <= viewport()->width()) return QString();
  const QString text = Node->Text();
  return text.size() < 80 ? text : text.left(79);
}

QIcon TVelCustomTreeView::NodeIcon(const TVelTreeNode* Node) const {
  if (!FImages) return QIcon();
  TVelTreeNode* n = const_cast<TVelTreeNode*>(Node);
  const bool selected = Node->treeWidget() == this && Node->isSelected();
  // The handler runs just before the index is read, so it can set the index on demand. Only a
  // really selected node uses SelectedIndex; the node marked by a right click keeps its normal
  // picture.
  if (selected) {
    if (OnGetSelectedIndex) const_cast<TVelCustomTreeView*>(this)->GetSelectedIndex(n);
    return FImages(Node->SelectedIndex());
  }
  if (OnGetImageIndex) const_cast<TVelCustomTreeView*>(this)->GetImageIndex(n);
  return FImages(Node->ImageIndex());
}

void TVelCustomTreeView::GetImageIndex(TVelTreeNode* Node) {
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TVelCustomTreeView::GetSelectedIndex(TVelTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

bool TVelCustomTreeView::CanChange(TVelTreeNode* Node) {
  // Without a handler, or while FChangeEventsOff is set, every change is allowed.
  bool allow = true;
  if (OnChanging && !FChangeEventsOff) OnChanging(this, Node, allow);
  return allow;
}

void TVelCustomTreeView::Delete(TVelTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

TVelTreeNode* TVelCustomTreeView::NodeFromIndex(const QModelIndex& Index) const { return NodeOf(itemFromIndex(Index)); }

void TVelCustomTreeView::Change(TVelTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

void TVelCustomTreeView::NodeCurrentChanged(QTreeWidgetItem* current) {
  if (FChangeEventsOff || FDestroying) return;
  TVelTreeNode* node = NodeOf(current);
  // A node on its way out is reported as no node, so OnChange does not receive it.
  if (node && node->Deleting()) node = nullptr;
  if (FAutoExpand && node) {
    // Single-expand: the new branch opens, the others close.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
      TVelTreeNode* other = NodeOf(*it);
      // Ancestors of the new node stay open, as closing them would hide it.
      if (other && other != node && other->isExpanded() && !node->HasAsParent(other)) other->Collapse(false);
    }
    node->Expand(false);
  }
  if (FChangeDelay > 0) {
    FChangeNode = node;
    // Starting a running timer again restarts it, so moving quickly through several nodes reports
    // only the last.
    FChangeTimer->start(FChangeDelay);
  } else {
    Change(node);
  }
}

void TVelCustomTreeView::ChangeTimerFired() {
  TVelTreeNode* node = FChangeNode;
  // Cleared before the call, so that a node stored by a selection change inside the handler is not
  // lost.
  FChangeNode = nullptr;
  Change(node);
}

void TVelCustomTreeView::FreeNode(TVelTreeNode* Node, bool parentDeleting) {
  // First every pointer the tree keeps to the node is dropped and a waiting change report stopped;
  // otherwise a later paint, drop or timer would use freed memory.
  Node->FDeleting = true;
  if (FLastDropTarget == Node) FLastDropTarget = nullptr;
  if (FRClickNode == Node) FRClickNode = nullptr;
  if (FDragNode == Node) FDragNode = nullptr;
  if (FChangeNode == Node) {
    FChangeNode = nullptr;
    FChangeTimer->stop();
  }
  Node->setSelected(false);
  TVelTreeNode* parent = Node->Parent();
  // A count of 1 means that this node is the last child: the parent is closed and loses its expand
  // button. A child freed along with its parent skips this, as the parent goes too.
  if (!parentDeleting && parent && !parent->Deleting() && parent->childCount() == 1) {
    parent->Collapse(false);
    parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  }
  // The handler sees the node while its children and FData are still there, so parents are
  // reported before their children.
  if (!FDestroying) Delete(Node);
  // Freeing a child takes it out of the node, which ends the loop. Nodes go through FreeNode so
  // that each gets its own notification and pointer cleanup; other items are simply deleted.
  while (Node->childCount() > 0) {
    QTreeWidgetItem* child = Node->child(Node->childCount() - 1);
    if (TVelTreeNode* c = NodeOf(child))
      FreeNode(c, true);
    else
      delete child;
  }
  Node->FData = nullptr;
  FTreeNodes->ClearCache();
  delete Node;
  if (parent && parent->childCount() == 0 && parent->childIndicatorPolicy() == QTreeWidgetItem::DontShowIndicatorWhenChildless)
    parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// ---- multi-select -----------------------------------------------------------

void TVelCustomTreeView::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TVelCustomTreeView::Select(TVelTreeNode* Node, Qt::KeyboardModifiers ShiftState) {
  if (!Node || Node->treeWidget() != this) return;
  // Without multi-select, or without Ctrl or Shift, this is a plain selection and can be refused
  // by OnChanging.
  if (!FMultiSelect || !(ShiftState & (Qt::ControlModifier | Qt::ShiftModifier))) {
    SetSelected(Node);
    return;
  }
  if (ShiftState & Qt::ControlModifier) {
    setCurrentItem(Node, 0, QItemSelectionModel::Toggle);
    return;
  }
  // Shift: from the primary node to Node, in tree order.
  TVelTreeNode* anchor = NodeOf(currentItem());
  if (!anchor) {
    SetSelected(Node);
    return;
  }
  // The anchor may lie above or below Node; the tree positions decide which way to walk. Nodes
  // selected before stay selected, as the walk only adds.
  const bool forward = anchor->AbsoluteIndex() <= Node->AbsoluteIndex();
  for (TVelTreeNode* n = anchor; n; n = forward ? n->GetNext() : n->GetPrev()) {
    const bool allowed = (!(FMultiSelectStyle & msVisibleOnly) || n->IsVisible()) &&
                         (!(FMultiSelectStyle & msSiblingOnly) || n->Parent() == anchor->Parent());
    if (allowed) n->setSelected(true);
    if (n == Node) break;
  }
  setCurrentItem(Node, 0, QItemSelectionModel::Select);
}

void TVelCustomTreeView::Select(const TVelTreeNodeList& Nodes) {
  // An empty list leaves the selection as it is.
  if (Nodes.isEmpty()) return;
  ClearSelection();
  if (!FMultiSelect) {
    SetSelected(Nodes.first());
    return;
  }
  // The first node becomes the current one; the others are added to the selection without becoming
  // current.
  SetSelected(Nodes.first());
  for (TVelTreeNode* n : Nodes)
    if (n && n->treeWidget() == this) n->setSelected(true);
}

void TVelCustomTreeView::Deselect(TVelTreeNode* Node) {
  if (Node && Node->treeWidget() == this) Node->setSelected(false);
}

void TVelCustomTreeView::Subselect(TVelTreeNode* Node, bool Validate) {
  if (!FMultiSelect) throw ETreeViewError(QStringLiteral("Multiselect mode must be on for this feature"));
  if (!Node || Node->treeWidget() != this) return;
  // With Validate the node is toggled, without it the node ends up selected whatever its state
  // was.
  Node->setSelected(Validate ? !Node->isSelected() : true);
}

void TVelCustomTreeView::ClearSelection(bool KeepPrimary) {
  TVelTreeNode* primary = NodeOf(currentItem());
  // The old value is put back at the end, so a caller that had already switched the events off
  // keeps them off.
  const bool blocked = FChangeEventsOff;
  FChangeEventsOff = true;
  clearSelection();
  // clearSelection leaves the current item alone, so the primary node is still known and only
  // needs selecting again.
  if (KeepPrimary && primary) primary->setSelected(true);
  FChangeEventsOff = blocked;
}

TVelTreeNode* TVelCustomTreeView::GetSelections(TVelTreeNodeList& AList) const {
  AList.clear();
  for (QTreeWidgetItem* item : selectedItems())
    if (TVelTreeNode* n = NodeOf(item)) AList << n;
  // The return value is the primary node. During a right-click menu that is the clicked node,
  // which need not be in AList.
  return Selected();
}

int TVelCustomTreeView::SelectionCount() const { return int(selectedItems().size()); }

TVelTreeNode* TVelCustomTreeView::Selections(int Index) const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return Index >= 0 && Index < items.size() ? NodeOf(items[Index]) : nullptr;
}

TVelTreeNode* TVelCustomTreeView::FindNextToSelect() const {
  TVelTreeNode* start = NodeOf(currentItem());
  if (!start) return nullptr;
  // Looks for a node that is neither selected nor below a selected one, first downwards, then
  // upwards. With rows A, B, B1 and C, and B selected with its child B1, the search from B skips
  // B1 and gives C; without C it gives A.
  auto selectedOrBelow = [](const TVelTreeNode* n) {
    for (const TVelTreeNode* p = n; p; p = p->Parent())
      if (p->isSelected()) return true;
    return false;
  };
  for (TVelTreeNode* n = start->GetNextVisible(); n; n = n->GetNextVisible())
    if (!selectedOrBelow(n)) return n;
  for (TVelTreeNode* n = start->GetPrevVisible(); n; n = n->GetPrevVisible())
    if (!selectedOrBelow(n)) return n;
  return nullptr;
}

// ---- mouse, keys, menus, tooltips -------------------------------------------

void TVelCustomTreeView::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), pos.x(), pos.y());
  if (e->button() == Qt::RightButton) {
    // The selection stays: a right click selects only for its menu.
    e->accept();
    return;
  }
  const THitTests hit = GetHitTestInfoAt(pos.x(), pos.y());
  TVelTreeNode* node = NodeOf(itemAt(pos));
  // The button is handled here and not passed on, so opening or closing a node does not also
  // select it.
  if (e->button() == Qt::LeftButton && (hit & htOnButton) && node) {
    if (node->isExpanded())
      node->Collapse(false);
    else
      node->Expand(false);
    e->accept();
    return;
  }
  // Asks before the base class moves the current item, because NodeCurrentChanged comes too late
  // to refuse. Clicks with Ctrl or Shift are not asked about.
  if (node && node != NodeOf(currentItem()) && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && !CanChange(node)) {
    e->accept();
    return;
  }
  if (FDragMode == dmAutomatic && node) setFocus(Qt::MouseFocusReason);
  QTreeWidget::mousePressEvent(e);
}

void TVelCustomTreeView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const THitTests hit = GetHitTestInfoAt(pos.x(), pos.y());
  // The press on a button was kept from the base class, so the release is kept from it too.
  if (e->button() == Qt::LeftButton && (hit & htOnButton)) {
    e->accept();
  } else {
    if (e->button() == Qt::LeftButton && (hit & htOnStateIcon))
      if (TVelTreeNode* node = NodeOf(itemAt(pos))) StateIconClicked(node);
    if (e->button() != Qt::RightButton) QTreeWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && OnClick) OnClick(this);
  }
  if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), pos.x(), pos.y());
}

void TVelCustomTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const THitTests hit = GetHitTestInfoAt(pos.x(), pos.y());
  TVelTreeNode* node = NodeOf(itemAt(pos));
  // Qt delivers the second press of a double click here and not to mousePressEvent, so the button
  // has to toggle here as well. The state image is left out: each release on it already calls
  // StateIconClicked.
  if (e->button() == Qt::LeftButton && node && (hit & (htOnItem | htOnButton)) && !(hit & htOnStateIcon)) {
    if (node->isExpanded())
      node->Collapse(false);
    else
      node->Expand(false);
  }
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  e->accept();
}

void TVelCustomTreeView::keyPressEvent(QKeyEvent* e) {
  TVelTreeNode* node = NodeOf(currentItem());
  // While a caption is being edited these keys belong to the editor.
  if (node && !IsEditing()) {
    switch (e->key()) {
      // Left on a closed node and Right on an open or childless one fall through to the base
      // class, which moves the current item.
      case Qt::Key_Left:
        if (node->isExpanded()) {
          node->Collapse(false);
          return;
        }
        break;
      case Qt::Key_Right:
        if (!node->isExpanded() && node->HasChildren()) {
          node->Expand(false);
          return;
        }
        break;
      case Qt::Key_Plus:
        node->Expand(false);
        return;
      case Qt::Key_Minus:
        node->Collapse(false);
        return;
      case Qt::Key_Asterisk:
        node->Expand(true);
        return;
      default: break;
    }
  }
  QTreeWidget::keyPressEvent(e);
}

QModelIndex TVelCustomTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QTreeWidget::moveCursor(cursorAction, modifiers);
  // Asks OnChanging before a keyboard move; giving back the present index keeps the cursor where
  // it is.
  if (next.isValid() && next != currentIndex() && !CanChange(NodeOf(itemFromIndex(next)))) return currentIndex();
  return next;
}

void TVelCustomTreeView::contextMenuEvent(QContextMenuEvent* e) {
  setFocus(Qt::OtherFocusReason);
  QPoint at = e->pos();
  if (e->reason() == QContextMenuEvent::Keyboard) {
    // A menu opened by key has no useful mouse position, so it appears at the middle of the
    // current node's caption.
    if (TVelTreeNode* sel = NodeOf(currentItem())) at = sel->DisplayRect(true).center();
  } else if (FRightClickSelect) {
    if (TVelTreeNode* node = GetNodeAt(at.x(), at.y())) {
      FRClickNode = node;
      viewport()->update();
    }
  }
  if (FPopupMenu) {
    // popup returns at once, so the node's mark is removed when the menu hides. The connection
    // removes itself then, because the menu is used again and the handlers would otherwise pile
    // up.
    connect(FPopupMenu, &QMenu::aboutToHide, this, [this, at] {
      disconnect(FPopupMenu, &QMenu::aboutToHide, this, nullptr);
      RightClickMenuClosed();
      if (OnMouseUp) OnMouseUp(this, Qt::RightButton, Qt::NoModifier, at.x(), at.y());
    });
    FPopupMenu->popup(viewport()->mapToGlobal(at));
  } else {
    RightClickMenuClosed();
    if (OnMouseUp) OnMouseUp(this, Qt::RightButton, Qt::NoModifier, at.x(), at.y());
  }
  e->accept();
}

void TVelCustomTreeView::RightClickMenuClosed() {
  if (!FRClickNode) return;
  FRClickNode = nullptr;
  viewport()->update();
}

bool TVelCustomTreeView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = NodeToolTip(NodeOf(itemAt(help->pos())));
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    // Returning true keeps the base class from showing a tip of its own for the item.
    return true;
  }
  return QTreeWidget::viewportEvent(e);
}

namespace {

// The dotted lines that join each shown node to its parent and to its next
// sibling, in the indentation under the expand buttons (drawn first, the
// rows over them).
void PaintTreeLines(QTreeWidget* Tree, const QRect& Area) {
  QPainter painter(Tree->viewport());
  QPen pen(Tree->palette().color(QPalette::Mid));
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  const int ind = Tree->indentation();
  const int left = Tree->columnViewportPosition(0);
  // The x of the line of a node at a depth (the top level at 0).
  const int shift = Tree->rootIsDecorated() ? 0 : -1;
  // With left at 0 and an indentation of 20, depth 0 lies at x 10 and depth 2 at 50. With
  // undecorated roots each level moves one step left, so depth 1 lies at 10.
  const auto lineX = [&](int depth) { return left + (depth + shift) * ind + ind / 2; };
  // Walks only the shown rows that touch Area, so the work depends on the repainted part and not
  // on the size of the tree.
  for (QTreeWidgetItem* item = Tree->itemAt(QPoint(1, Area.top())); item; item = Tree->itemBelow(item)) {
    const QRect row = Tree->visualItemRect(item);
    if (row.top() > Area.bottom()) break;
    int depth = 0;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
    // Top-level rows have no column for a line when the roots are not decorated.
    if (depth + shift < 0) continue;
    // Hidden siblings do not count, or a line would run down to a row that is not shown.
    const auto hasNext = [Tree](QTreeWidgetItem* i) {
      QTreeWidgetItem* parent = i->parent();
      const int at = parent ? parent->indexOfChild(i) : Tree->indexOfTopLevelItem(i);
      const int count = parent ? parent->childCount() : Tree->topLevelItemCount();
      for (int n = at + 1; n < count; ++n)
        if (!(parent ? parent->child(n) : Tree->topLevelItem(n))->isHidden()) return true;
      return false;
    };
    const int mid = row.center().y();
    const int x = lineX(depth);
    const bool first = !item->parent() && Tree->indexOfTopLevelItem(item) == 0;
    // The very first node has nothing above it, so its line starts at the middle; a last sibling's
    // line ends there and forms a corner.
    painter.drawLine(x, first ? mid : row.top(), x, hasNext(item) ? row.bottom() : mid);
    painter.drawLine(x, mid, x + ind / 2, mid);
    // The lines of the ancestors that go on below this row.
    int d = depth - 1;
    // An ancestor without a further shown sibling gets no line, so the column below its corner
    // stays empty.
    for (QTreeWidgetItem* p = item->parent(); p && d + shift >= 0; p = p->parent(), --d)
      if (hasNext(p)) painter.drawLine(lineX(d), row.top(), lineX(d), row.bottom());
  }
}

}  // namespace

void TVelCustomTreeView::paintEvent(QPaintEvent* e) {
  if (OnCustomDraw) {
    QPainter painter(viewport());
    FCanvas = TVelTreeCanvas{&painter, viewport()->rect(), font(), QColor(), QColor()};
    bool defaultDraw = true;
    OnCustomDraw(this, viewport()->rect(), defaultDraw);
    // The painter lives only in this block. It must be finished before the lines and the base
    // class open their own on the viewport, and the canvas must not keep a pointer to it.
    FCanvas.Painter = nullptr;
    if (!defaultDraw) return;
  }
  if (FShowLines) PaintTreeLines(this, e->rect());
  QTreeWidget::paintEvent(e);
}


void TVelCustomTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const {
  QStyleOptionViewItem opt(options);
  // Without RowSelect only the caption shows the selection (the delegate).
  if (!FRowSelect) opt.showDecorationSelected = false;
  QTreeWidget::drawRow(painter, opt, index);
}

bool TVelCustomTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // AllEditTriggers is what a direct call to edit passes: it skips the trigger test but still
  // respects read-only, a running drag and OnEditing. Other triggers that are not enabled stop
  // here, before OnEditing is asked.
  if (trigger != QAbstractItemView::AllEditTriggers && !(editTriggers() & trigger)) return false;
  if (FReadOnly || FDragNode) return false;
  // A click or a key edits a caption only in a tree whose captions are for
  // editing: one that takes the edited text (OnEdited). Elsewhere a second
  // click on a name just selects it.
  if (trigger != QAbstractItemView::AllEditTriggers && !OnEdited) return false;
  TVelTreeNode* node = NodeOf(itemFromIndex(index));
  if (!node || index.column() != 0) return false;
  bool allow = true;
  if (OnEditing) OnEditing(this, node, allow);
  if (!allow) return false;
  return QTreeWidget::edit(index, trigger, event);
}

void TVelCustomTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Read before the base class closes the editor, since that may move the current item.
  TVelTreeNode* node = NodeOf(currentItem());
  QTreeWidget::closeEditor(editor, hint);
  // Qt gives this hint when the edit is dropped, as with Escape.
  if (hint == QAbstractItemDelegate::RevertModelCache && node && OnCancelEdit) OnCancelEdit(this, node);
}

void TVelCustomTreeView::startDrag(Qt::DropActions supportedActions) {
  // The base call returns only when the drag is over, so dragMoveEvent and dropEvent can read
  // FDragNode in between; for a drag from elsewhere they find null.
  FDragNode = NodeOf(currentItem());
  if (FDragNode) {
    // Qt must not move the item: the drop handler decides what happens.
    QTreeWidget::startDrag(supportedActions & ~Qt::MoveAction ? supportedActions & ~Qt::MoveAction : Qt::CopyAction);
  }
  FDragNode = nullptr;
  SetDropTarget(nullptr);
}

void TVelCustomTreeView::dragMoveEvent(QDragMoveEvent* e) {
  // The base class goes first, as it sets its own answer on the event; the decision below has the
  // last word.
  QTreeWidget::dragMoveEvent(e);
  TVelTreeNode* target = NodeOf(itemAt(e->position().toPoint()));
  SetDropTarget(target);
  // Drags from this tree are accepted by default, others only if OnDragOver says so.
  bool accept = e->source() == this;
  if (OnDragOver) OnDragOver(this, FDragNode, target, accept);
  if (accept)
    e->acceptProposedAction();
  else
    e->ignore();
}

void TVelCustomTreeView::dropEvent(QDropEvent* e) {
  TVelTreeNode* target = NodeOf(itemAt(e->position().toPoint()));
  if (OnDragDrop) OnDragDrop(this, FDragNode, target);
  SetDropTarget(nullptr);
  // The base dropEvent is not called, so Qt inserts nothing, and IgnoreAction tells the source
  // that nothing was moved or copied.
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
}

// ---- TVelCheckBoxTreeView ---------------------------------------------------

namespace {
// Runs before the base constructor, so a null owner or one that is not a widget raises the error
// before any part of the tree is built.
QWidget* OwnerWidget(QObject* owner) {
  QWidget* w = qobject_cast<QWidget*>(owner);
  if (!w) throw EVelError(QStringLiteral("请设置AOwner为TWinControl类型."));
  return w;
}

void DrawCheck(QPainter& p, const QColor& c) {
  QPen pen(c, 2);
  p.setPen(pen);
  const QPointF tick[] = {{4.0, 8.0}, {7.0, 11.0}, {12.0, 5.0}};
  p.drawPolyline(tick, 3);
}
}  // namespace

QVector<QPixmap> VelMakeCheckImages() {
  QVector<QPixmap> images;
  enum TKind { kEmpty, kBox, kRadio };
  struct TImage {
    TKind Kind;
    int Style;  // 0 flat, 1 raised, 2 disabled
    int State;  // 0 off, 1 on, 2 grayed
  };
  // The position in this table is the state index. 0 is transparent, 1 to 3 are the flat box
  // unchecked, checked and grayed, as StateOf reads them, and 4 and 5 the flat radio button. Then
  // come the raised box (6 to 8) and radio (9, 10) and the disabled box (11 to 13) and radio (14,
  // 15).
  const TImage order[16] = {{kEmpty, 0, 0}, {kBox, 0, 0}, {kBox, 0, 1}, {kBox, 0, 2}, {kRadio, 0, 0}, {kRadio, 0, 1},
                            {kBox, 1, 0},   {kBox, 1, 1}, {kBox, 1, 2}, {kRadio, 1, 0}, {kRadio, 1, 1}, {kBox, 2, 0},
                            {kBox, 2, 1},   {kBox, 2, 2}, {kRadio, 2, 0}, {kRadio, 2, 1}};
  for (const TImage& im : order) {
    QPixmap pm(StateImageSize, StateImageSize);
    pm.fill(Qt::transparent);
    if (im.Kind != kEmpty) {
      QPainter p(&pm);
      // Smoothing is for the circles only; the straight edges of the boxes stay sharp without it.
      p.setRenderHint(QPainter::Antialiasing, im.Kind == kRadio);
      const bool disabled = im.Style == 2;
      const QColor frame = disabled ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x1C, 0x1C, 0x1C);
      const QColor fill = disabled ? QColor(0xF0, 0xF0, 0xF0) : (im.State == 2 ? QColor(0xE0, 0xE0, 0xE0) : Qt::white);
      const QColor mark = disabled || im.State == 2 ? QColor(0x80, 0x80, 0x80) : QColor(0x00, 0x00, 0x00);
      const QRect box(2, 2, 12, 12);
      if (im.Kind == kBox) {
        p.fillRect(box, fill);
        if (im.Style == 1) {
          // Raised: a dark edge at the top left, a light one at the bottom right.
          p.setPen(QColor(0x80, 0x80, 0x80));
          p.drawLine(box.topLeft(), box.topRight());
          p.drawLine(box.topLeft(), box.bottomLeft());
          p.setPen(QColor(0xFF, 0xFF, 0xFF));
          p.drawLine(box.bottomLeft(), box.bottomRight());
          p.drawLine(box.topRight(), box.bottomRight());
          p.setPen(QColor(0x40, 0x40, 0x40));
          p.drawRect(box.adjusted(1, 1, -1, -1));
        } else {
          p.setPen(frame);
          // drawRect with a one pixel pen covers one pixel more than the rectangle's size, so 11
          // by 11 frames the 12 by 12 fill exactly.
          p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        if (im.State != 0) DrawCheck(p, mark);
      } else {
        p.setBrush(fill);
        p.setPen(im.Style == 1 ? QColor(0x40, 0x40, 0x40) : frame);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        if (im.State == 1) {
          p.setBrush(mark);
          p.setPen(Qt::NoPen);
          p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        }
      }
    }
    images << pm;
  }
  return images;
}

TVelCheckBoxTreeView::TVelCheckBoxTreeView(QObject* AOwner) : TVelCustomTreeView(OwnerWidget(AOwner)) {
  setAutoFillBackground(false);
  // Must come before SetCheckBoxes, which copies the images into its lookup function.
  FCheckImages = VelMakeCheckImages();
  SetCheckBoxes(true);
}

TVelCheckBoxTreeView::~TVelCheckBoxTreeView() = default;

void TVelCheckBoxTreeView::SetCheckBoxes(bool Value) {
  FCheckBoxes = Value;
  // The function holds its own copy of the images and gives an empty icon for an index out of
  // range. Turning the boxes off removes the pictures, but the nodes keep their state indexes.
  if (Value)
    SetStateImages([images = FCheckImages](int index) { return index >= 0 && index < images.size() ? QIcon(images[index]) : QIcon(); });
  else
    SetStateImages(nullptr);
}

void TVelCheckBoxTreeView::SetWinParent(QWidget* Value) {
  if (!Value) return;
  // setParent hides a widget, so one that was visible has to be shown again.
  const bool shown = isVisible();
  setParent(Value);
  if (shown) show();
}

TCheckState TVelCheckBoxTreeView::StateOf(const TVelTreeNode* Node) {
  if (!Node) return csNone;
  // These numbers must match the values SetCheckState stores with int(Value); any other index
  // counts as no check state.
  switch (Node->StateIndex()) {
    case 1: return csUnchecked;
    case 2: return csChecked;
    case 3: return csGrayed;
    default: return csNone;
  }
}

void TVelCheckBoxTreeView::SetCheckState(TVelTreeNode* Node, TCheckState Value) {
  if (!Node || Node->treeWidget() != this) return;
  // csNone is stored as -1, for which neither the row size nor StateIconRect keeps room. No
  // handler is called here; SetNodeCheckState adds that.
  Node->SetStateIndex(Value == csNone ? -1 : int(Value));
}

void TVelCheckBoxTreeView::SetNodeCheckState(TVelTreeNode* Node, TCheckState Value, bool Notify) {
  SetCheckState(Node, Value);
  if (Notify && OnStateClick) OnStateClick(Value, Node);
}

void TVelCheckBoxTreeView::CheckChildNode(TVelTreeNode* Node) {
  if (!Node) return;
  // A node already checked is not reported again, but its children are still visited, so unchecked
  // ones further down are found. With FDefaultCheckDraw off only the node itself changes.
  if (StateOf(Node) != csChecked) SetNodeCheckState(Node, csChecked, true);
  if (FDefaultCheckDraw)
    for (int i = 0; i < Node->Count(); ++i) CheckChildNode(Node->GetItem(i));
}

void TVelCheckBoxTreeView::UnCheckChildNode(TVelTreeNode* Node) {
  if (!Node) return;
  if (StateOf(Node) != csUnchecked) SetNodeCheckState(Node, csUnchecked, true);
  if (FDefaultCheckDraw)
    for (int i = 0; i < Node->Count(); ++i) UnCheckChildNode(Node->GetItem(i));
}

void TVelCheckBoxTreeView::CheckParentNode(TVelTreeNode* Node) {
  if (!Node) return;
  if (StateOf(Node) != csChecked) SetNodeCheckState(Node, csChecked, true);
  // Goes up to the root, checking each ancestor whatever the state of its other children.
  if (FDefaultCheckDraw) CheckParentNode(Node->Parent());
}

// Sets the index directly, so OnStateClick is not called for any node.
void TVelCheckBoxTreeView::UnCheckAll() {
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if (TVelTreeNode* n = NodeOf(*it)) n->SetStateIndex(int(csUnchecked));
}

void TVelCheckBoxTreeView::StateIconClicked(TVelTreeNode* Node) {
  // With P holding A and B, a click on unchecked A checks A, all below it and P, while B stays. A
  // second click unchecks A and all below it, and P stays checked.
  TCheckState state = StateOf(Node);
  switch (state) {
    case csUnchecked:
      CheckChildNode(Node);
      // Starts at the node itself, which is checked by now, so in effect only the ancestors
      // change.
      CheckParentNode(Node);
      Node->Expand(true);
      break;
    case csChecked:
      UnCheckChildNode(Node);
      Node->Expand(false);
      break;
    // A grayed node or one without a state becomes unchecked, and its children stay as they are.
    default: SetCheckState(Node, csUnchecked); break;
  }
  // Reports the final state once the whole branch is done. The clicked node may already have been
  // reported by SetNodeCheckState, so a handler must cope with a repeated call.
  if (OnStateClick && FDefaultCheckDraw) OnStateClick(StateOf(Node), Node);
}

int TVelCheckBoxTreeView::ExtractStrings(const QString& Separators, const QString& WhiteSpace, QStringList* Strings, const QString& Content) {
  // Pieces are appended to Strings without clearing it; the result counts only those added by this
  // call.
  if (Content.isEmpty() || !Strings) return 0;
  int result = 0;
  qsizetype i = 0;
  const qsizetype n = Content.size();
  auto isBreak = [&](QChar c) { return Separators.contains(c) || c == u'\r' || c == u'\n'; };
  while (i < n) {
    while (i < n && (WhiteSpace.contains(Content[i]) || Content[i] == u'\r' || Content[i] == u'\n')) ++i;
    const qsizetype start = i;
    QChar quote;
    while (i < n) {
      const QChar c = Content[i];
      // Inside quotes separators and line breaks are plain text, and the quotes stay in the piece:
      // with "," as separator and a blank as white space, a, 'b,c' gives a and 'b,c'. A quote that
      // is not closed runs to the end of the text.
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'\'' || c == u'"') {
        quote = c;
      } else if (isBreak(c)) {
        break;
      }
      ++i;
    }
    const QString piece = Content.mid(start, i - start);
    // Empty pieces are dropped, so a,,b gives two strings. White space is skipped only in front of
    // a piece; blanks before a separator stay in it.
    if (!piece.isEmpty()) {
      Strings->append(piece);
      ++result;
    }
    if (i < n) ++i;  // the separator
  }
  return result;
}
