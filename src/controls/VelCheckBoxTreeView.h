#pragma once
// The system's tree control: nodes that stand for a record (table, rid,
// code, value) and can show a record count in their caption, a node list
// with the add and insert family, the binary and the tab-indented text forms
// of a tree, and the tree view itself on a Qt tree widget, with the change
// delay, right-click selection, caption tooltips, multi-select and, in
// TVelCheckBoxTreeView, check boxes kept in the nodes' state image with
// their propagation over children and parents.
//
// Every node is the tree widget's item itself (TVelTreeNode derives from
// QTreeWidgetItem), so a node's record fields, check state, expansion and
// selection stay with it whatever happens to the window around it. The tree
// owns its nodes; `Data` belongs to the caller, who releases it on
// OnDeletion. Node-list operations raise ETreeViewError with the messages
// below; everything runs on the user-interface thread.
#include "controls/VelEditTypes.h"
#include "base/VelError.h"

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <QVector>
#include <functional>
#include <memory>

class QIODevice;
class QMenu;
class QTimer;
class TVelCustomTreeView;
class TVelTreeNodes;

class ETreeViewError : public EVelError {
public:
  using EVelError::EVelError;
};

enum TExtTreeNodeType { entNon, entRoot, entDBKindRoot, entDBKind, entUserKindRoot, entUserKind };
enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
enum TSortType { tstNone, tstData, tstText, tstBoth };
enum TCheckState { csNone, csUnchecked, csChecked, csGrayed };
enum TTreeDragMode { dmManual, dmAutomatic };

// Where a point of the client area lies (GetHitTestInfoAt answers a set).
enum THitTestFlag {
  htAbove = 0x0001,
  htBelow = 0x0002,
  htNowhere = 0x0004,
  htOnItem = 0x0008,  // on the icon, the label or the state image
  htOnButton = 0x0010,
  htOnIcon = 0x0020,
  htOnIndent = 0x0040,
  htOnLabel = 0x0080,
  htOnRight = 0x0100,
  htOnStateIcon = 0x0200,
  htToLeft = 0x0400,
  htToRight = 0x0800,
};
using THitTests = int;

// Multi-select styles (a set).
enum TMultiSelectStyleFlag { msControlSelect = 1, msShiftSelect = 2, msVisibleOnly = 4, msSiblingOnly = 8 };
using TMultiSelectStyle = int;

// Draw state handed to OnCustomDrawItem (a set).
enum TCustomDrawStateFlag { cdsSelected = 1, cdsFocused = 2, cdsHot = 4, cdsDisabled = 8 };
using TCustomDrawState = int;

class TVelTreeNode;
using TVelTreeNodeList = QList<TVelTreeNode*>;

// The drawing surface handed to the custom-draw events: the painter of the
// item (or the whole tree), the rectangle, and a font and colours a handler
// may change for the default drawing that follows.
struct TVelTreeCanvas {
  QPainter* Painter = nullptr;
  QRect Rect;
  QFont Font;
  QColor FontColor;   // invalid: the tree's text colour
  QColor BrushColor;  // invalid: no background of its own
};

using TTVChangedEvent = std::function<void(QObject* Sender, TVelTreeNode* Node)>;
using TTVChangingEvent = std::function<void(QObject* Sender, TVelTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(QObject* Sender, TVelTreeNode* Node, bool& Allow)>;
using TTVCompareEvent = std::function<void(QObject* Sender, TVelTreeNode* Node1, TVelTreeNode* Node2, qintptr Data, int& Compare)>;
using TTVEditingEvent = std::function<void(QObject* Sender, TVelTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(QObject* Sender, TVelTreeNode* Node, QString& S)>;
using TTVCustomDrawEvent = std::function<void(QObject* Sender, const QRect& ARect, bool& DefaultDraw)>;
using TTVCustomDrawItemEvent = std::function<void(QObject* Sender, TVelTreeNode* Node, TCustomDrawState State, bool& DefaultDraw)>;
using TTVStateClickEvent = std::function<void(TCheckState CheckState, TVelTreeNode* Node)>;
using TTVDragOverEvent = std::function<void(QObject* Sender, TVelTreeNode* Source, TVelTreeNode* Target, bool& Accept)>;
using TTVDragDropEvent = std::function<void(QObject* Sender, TVelTreeNode* Source, TVelTreeNode* Target)>;
using TTVMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TTVSortProc = std::function<int(TVelTreeNode* Node1, TVelTreeNode* Node2, qintptr Data)>;
// Makes the node objects of a tree (OnCreateNodeClass may hand another one).
using TVelTreeNodeFactory = std::function<TVelTreeNode*(TVelTreeNodes* Owner)>;
// Gives the picture of an image index (an image list); an empty icon for none.
using TVelTreeImages = std::function<QIcon(int Index)>;

class TVelTreeNode : public QTreeWidgetItem {
  friend class TVelTreeNodes;
  friend class TVelCustomTreeView;

public:
  // The item type of the tree's nodes (QTreeWidgetItem::type()).
  static constexpr int NodeType = QTreeWidgetItem::UserType + 28;

  explicit TVelTreeNode(TVelTreeNodes* AOwner);
  ~TVelTreeNode() override;

  TVelTreeNodes* Owner() const { return FOwner; }
  TVelCustomTreeView* TreeView() const;
  // The node's item in the tree widget; null while the node is not in a tree.
  QTreeWidgetItem* ItemId() const { return FInTree ? const_cast<TVelTreeNode*>(this) : nullptr; }
  bool Deleting() const { return FDeleting; }

  QString Text() const { return FText; }
  void SetText(const QString& S);
  void* Data() const { return FData; }
  void SetData(void* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int Value);
  int OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(int Value);
  int StateIndex() const { return FStateIndex; }
  void SetStateIndex(int Value);

  // Record fields: what the node stands for.
  QString Value() const { return FValue; }
  void SetValue(const QString& V);
  QString Table() const { return FTable; }
  void SetTable(const QString& V);
  int Rid() const { return FRid; }
  void SetRid(int V);
  QString Code() const { return FCode; }
  void SetCode(const QString& V);
  QString Descr() const { return FDescr; }
  void SetDescr(const QString& V);
  int Pid() const { return FPid; }
  void SetPid(int V);
  int Orderno() const { return FOrderno; }
  void SetOrderno(int V);
  QString HelpFile() const { return FHelpFile; }
  void SetHelpFile(const QString& V);
  QString UserSQL() const { return FUserSQL; }
  void SetUserSQL(const QString& V);
  TExtTreeNodeType ExtType() const { return FExtType; }
  void SetExtType(TExtTreeNodeType V);
  TVelColor TextColor() const { return FTextColor; }
  void SetTextColor(TVelColor V);
  QString FullText() const { return FFullText; }
  void SetFullText(const QString& V);
  QString SepStr() const { return FSepStr; }
  void SetSepStr(const QString& V);
  // The record count; with ShowCount the caption becomes "Value(count)".
  int RecCount() const { return FCount; }
  void SetRecCount(int V);
  bool ShowCount() const { return FShowCount; }
  void SetShowCount(bool V);

  // Computed.
  TVelTreeNode* Parent() const;
  TVelTreeNode* GetParent() const { return Parent(); }
  int Level() const;
  int GetLevel() const { return Level(); }
  int Index() const;
  int AbsoluteIndex() const;
  int Count() const { return childCount(); }
  bool HasChildren() const;
  void SetHasChildren(bool Value);
  bool Expanded() const;
  void SetExpanded(bool Value);
  bool Selected() const;
  void SetSelected(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  bool DropTarget() const;
  void SetDropTarget(bool Value);
  bool Cut() const { return FCut; }
  void SetCut(bool Value);
  bool IsVisible() const;
  bool IsFirstNode() const;

  // Navigation; nil at the ends and for a node that is not in a tree.
  TVelTreeNode* getFirstChild() const;
  TVelTreeNode* GetLastChild() const;
  TVelTreeNode* getNextSibling() const;
  TVelTreeNode* getPrevSibling() const;
  TVelTreeNode* GetNextChild(TVelTreeNode* Value) const;
  TVelTreeNode* GetPrevChild(TVelTreeNode* Value) const;
  TVelTreeNode* GetNext() const;
  TVelTreeNode* GetPrev() const;
  TVelTreeNode* GetNextVisible() const;
  TVelTreeNode* GetPrevVisible() const;
  // The Index-th direct child: a negative index gives the first child; past
  // the last raises "List index out of bounds (%d)".
  TVelTreeNode* GetItem(int Index) const;
  TVelTreeNode* Item(int Index) const { return GetItem(Index); }
  int IndexOf(const TVelTreeNode* Value) const;
  // True when Value is nil, or this node's parent or an ancestor.
  bool HasAsParent(const TVelTreeNode* Value) const;

  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  void MakeVisible();
  bool EditText();
  void EndEdit(bool Cancel);
  QRect DisplayRect(bool TextOnly) const;
  bool AlphaSort(bool ARecurse = false);
  bool CustomSort(const TTVSortProc& SortProc, qintptr Data, bool ARecurse = false);
  virtual void MoveTo(TVelTreeNode* Destination, TNodeAttachMode Mode);
  // Frees the node with its subtree (the node object is gone afterwards).
  void Delete();
  void DeleteChildren();
  // Copies the caption, data, images, marks and the record's identity
  // (Rid, Table, Code, Descr, Pid, Orderno, HelpFile) of another node.
  virtual void Assign(const TVelTreeNode* Source);

  QVariant data(int column, int role) const override;
  void setData(int column, int role, const QVariant& value) override;
  bool operator<(const QTreeWidgetItem& other) const override;

private:
  bool InTreeWidget() const;
  void ExpandItem(bool expand, bool recurse);
  void ResortSiblings(bool byData);

  TVelTreeNodes* FOwner;
  QString FText;
  void* FData = nullptr;
  int FImageIndex = 0;
  int FSelectedIndex = 0;
  int FOverlayIndex = -1;
  int FStateIndex = -1;
  bool FDeleting = false;
  bool FInTree = false;
  bool FCut = false;
  QString FTable;
  int FRid = 0;
  QString FCode;
  QString FDescr;
  QString FHelpFile;
  int FPid = 0;
  int FOrderno = 0;
  TVelColor FTextColor = 0;
  TExtTreeNodeType FExtType = entNon;
  QString FUserSQL;
  QString FValue;
  int FCount = 0;
  QString FFullText;
  QString FSepStr;
  bool FShowCount = true;
};

// The node last found by absolute index, so that walks over neighbouring
// indexes cost one step each.
struct TNodeCache {
  TVelTreeNode* CacheNode = nullptr;
  int CacheIndex = 0;
};

class TVelTreeNodes {
  friend class TVelTreeNode;
  friend class TVelTreeStrings;
  friend class TVelCustomTreeView;

public:
  explicit TVelTreeNodes(TVelCustomTreeView* AOwner);
  ~TVelTreeNodes();
  TVelTreeNodes(const TVelTreeNodes&) = delete;
  TVelTreeNodes& operator=(const TVelTreeNodes&) = delete;

  TVelCustomTreeView* Owner() const { return FOwner; }
  // Every node of the tree.
  int Count() const;

  TVelTreeNode* Add(TVelTreeNode* Sibling, const QString& S);
  TVelTreeNode* AddObject(TVelTreeNode* Sibling, const QString& S, void* Ptr);
  TVelTreeNode* AddFirst(TVelTreeNode* Sibling, const QString& S);
  TVelTreeNode* AddObjectFirst(TVelTreeNode* Sibling, const QString& S, void* Ptr);
  TVelTreeNode* AddChild(TVelTreeNode* Parent, const QString& S);
  TVelTreeNode* AddChildObject(TVelTreeNode* Parent, const QString& S, void* Ptr);
  TVelTreeNode* AddChildFirst(TVelTreeNode* Parent, const QString& S);
  TVelTreeNode* AddChildObjectFirst(TVelTreeNode* Parent, const QString& S, void* Ptr);
  TVelTreeNode* Insert(TVelTreeNode* Sibling, const QString& S);
  TVelTreeNode* InsertObject(TVelTreeNode* Sibling, const QString& S, void* Ptr);
  // Inserts a node object the caller made (or a new one when Node is nil).
  TVelTreeNode* InsertNode(TVelTreeNode* Node, TVelTreeNode* Sibling, const QString& S, void* Ptr);
  // The common insertion of all of the above.
  TVelTreeNode* AddNode(TVelTreeNode* Node, TVelTreeNode* Relative, const QString& S, void* Ptr, TNodeAttachMode Method);

  // The node at an absolute index in tree order; "Invalid index" when none.
  TVelTreeNode* GetNodeFromIndex(int Index) const;
  TVelTreeNode* Item(int Index) const { return GetNodeFromIndex(Index); }
  TVelTreeNode* GetFirstNode() const;
  // The node of a tree item; nil for an item that is not one of ours.
  TVelTreeNode* GetNode(QTreeWidgetItem* ItemId) const;
  void Delete(TVelTreeNode* Node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  bool AlphaSort(bool ARecurse = false);
  bool CustomSort(const TTVSortProc& SortProc, qintptr Data, bool ARecurse = false);
  // Replaces the nodes by a copy of Source's, through the binary form.
  void Assign(const TVelTreeNodes* Source);

  // The binary form: the root count, then every node in tree order as a
  // record (size 25 + L, the four image indexes, data, child count, text
  // length L and the text in GB18030, at most 255 bytes). A pointer does not
  // fit the record's 4 data bytes: with a table, the data field holds a
  // position in it (0 = nil) and reading maps it back; without, it holds 0.
  QByteArray WriteData(QVector<void*>* DataTable = nullptr) const;
  void ReadData(const QByteArray& Bytes, const QVector<void*>* DataTable = nullptr);

  const TNodeCache& NodeCache() const { return FNodeCache; }

private:
  void ClearCache() const { FNodeCache = TNodeCache(); }
  void RepaintTree() const;

  TVelCustomTreeView* FOwner;
  int FUpdateCount = 0;
  mutable TNodeCache FNodeCache;
  bool FReading = false;
};

// The tree as a list of lines: each line is the node's level in tabs and its
// caption. Loading reads UTF-8 or UTF-16 with a byte-order mark, otherwise
// GB18030; saving writes UTF-8 with a byte-order mark and CR LF.
class TVelTreeStrings {
public:
  explicit TVelTreeStrings(TVelTreeNodes* AOwner) : FOwner(AOwner) {}
  TVelTreeNodes* Owner() const { return FOwner; }
  int Count() const { return FOwner->Count(); }
  QString Get(int Index) const;
  QString Strings(int Index) const { return Get(Index); }
  void* Objects(int Index) const;
  void PutObject(int Index, void* AObject);
  // Adds a line by its leading tabs and blanks; answers the number of nodes
  // before it ("Invalid item level assignment" for a line too deep).
  int Add(const QString& S);
  void Insert(int Index, const QString& S);
  void Delete(int Index);
  void Clear();
  void SetUpdateState(bool Updating);
  void LoadTreeFromStream(QIODevice& Stream);
  void SaveTreeToStream(QIODevice& Stream) const;

private:
  TVelTreeNodes* FOwner;
};

class TVelCustomTreeView : public QTreeWidget {
  Q_OBJECT
  friend class TVelTreeNode;
  friend class TVelTreeNodes;
  friend class TVelTreeItemDelegate;

public:
  explicit TVelCustomTreeView(QWidget* parent = nullptr);
  ~TVelCustomTreeView() override;

  TVelTreeNodes* Items() const { return FTreeNodes.get(); }
  // Assigning copies the nodes.
  void SetItems(const TVelTreeNodes* Value);

  bool AutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool Value) { FAutoExpand = Value; }
  TEditBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TEditBorderStyle Value);
  int ChangeDelay() const { return FChangeDelay; }
  void SetChangeDelay(int Value);
  TTreeDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TTreeDragMode Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  const TVelTreeImages& Images() const { return FImages; }
  void SetImages(TVelTreeImages Value);
  const TVelTreeImages& StateImages() const { return FStateImages; }
  void SetStateImages(TVelTreeImages Value);
  int Indent() const { return indentation(); }
  void SetIndent(int Value) { setIndentation(Value); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool RightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  bool ShowRoot() const { return rootIsDecorated(); }
  void SetShowRoot(bool Value) { setRootIsDecorated(Value); }
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType Value);
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool Value) { FToolTips = Value; }
  bool ShowCount() const { return FShowCount; }
  void SetShowCount(bool Value) { FShowCount = Value; }
  QMenu* PopupMenu() const;
  void SetPopupMenu(QMenu* Value);

  // The selected node: the right-clicked one while its menu is up.
  TVelTreeNode* Selected() const;
  void SetSelected(TVelTreeNode* Value);
  TVelTreeNode* DropTarget() const { return FLastDropTarget; }
  void SetDropTarget(TVelTreeNode* Value);
  TVelTreeNode* TopItem() const;
  void SetTopItem(TVelTreeNode* Value);
  TVelTreeCanvas* Canvas() { return &FCanvas; }

  TVelTreeNode* GetNodeAt(int X, int Y) const;
  THitTests GetHitTestInfoAt(int X, int Y) const;
  void FullExpand();
  void FullCollapse();
  bool AlphaSort(bool ARecurse = true);
  bool CustomSort(const TTVSortProc& SortProc, qintptr Data, bool ARecurse = true);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // The text form of the nodes (file and stream).
  void LoadFromFile(const QString& FileName);
  void LoadFromStream(QIODevice& Stream);
  void SaveToFile(const QString& FileName) const;
  void SaveToStream(QIODevice& Stream) const;
  // The tooltip of a node: empty when the caption fits; the caption when it
  // is shorter than 80 characters, else its first 79 characters.
  QString NodeToolTip(const TVelTreeNode* Node) const;
  // The node of a model index of the tree (nil for none).
  TVelTreeNode* NodeFromIndex(const QModelIndex& Index) const;
  // Where a node's state image (check box) is drawn; empty when it has none.
  QRect StateIconRect(const TVelTreeNode* Node) const;

  // Multi-select (off unless a caller sets it).
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  TMultiSelectStyle MultiSelectStyle() const { return FMultiSelectStyle; }
  void SetMultiSelectStyle(TMultiSelectStyle Value) { FMultiSelectStyle = Value; }
  virtual void Select(TVelTreeNode* Node, Qt::KeyboardModifiers ShiftState = Qt::NoModifier);
  virtual void Select(const TVelTreeNodeList& Nodes);
  virtual void Deselect(TVelTreeNode* Node);
  // Adds (Validate: or removes when already selected) a node to the
  // selection without making it the primary one.
  virtual void Subselect(TVelTreeNode* Node, bool Validate = false);
  virtual void ClearSelection(bool KeepPrimary = false);
  TVelTreeNode* GetSelections(TVelTreeNodeList& AList) const;
  int SelectionCount() const;
  TVelTreeNode* Selections(int Index) const;
  virtual TVelTreeNode* FindNextToSelect() const;

  // Events.
  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnCollapsing;
  TTVChangedEvent OnCollapsed;
  TTVExpandingEvent OnExpanding;
  TTVChangedEvent OnExpanded;
  TTVCompareEvent OnCompare;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  TTVChangedEvent OnDeletion;
  TTVChangedEvent OnAddition;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVChangedEvent OnCancelEdit;
  TTVChangedEvent OnGetImageIndex;
  TTVChangedEvent OnGetSelectedIndex;
  TTVDragOverEvent OnDragOver;
  TTVDragDropEvent OnDragDrop;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TTVMouseEvent OnMouseDown;
  TTVMouseEvent OnMouseUp;
  std::function<void(QObject* Sender, TVelTreeNodeFactory& NodeClass)> OnCreateNodeClass;

protected:
  // Makes a node object (of TVelTreeNode, or what OnCreateNodeClass gives).
  virtual TVelTreeNode* CreateNode();
  virtual std::unique_ptr<TVelTreeNodes> CreateNodes();
  virtual void GetImageIndex(TVelTreeNode* Node);
  virtual void GetSelectedIndex(TVelTreeNode* Node);
  virtual void Change(TVelTreeNode* Node);
  // A node is being freed (raises OnDeletion).
  virtual void Delete(TVelTreeNode* Node);
  virtual bool CanChange(TVelTreeNode* Node);
  // A left click on a node's state image.
  virtual void StateIconClicked(TVelTreeNode* Node) { Q_UNUSED(Node); }

  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

protected slots:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
  friend class TVelCheckBoxTreeView;
  void NodeCurrentChanged(QTreeWidgetItem* current);
  void ChangeTimerFired();
  void FreeNode(TVelTreeNode* Node, bool parentDeleting);
  QIcon NodeIcon(const TVelTreeNode* Node) const;
  bool SortsByText() const { return FSortType == tstText || FSortType == tstBoth; }
  bool SortsByData() const { return (FSortType == tstData || FSortType == tstBoth) && OnCompare; }
  int CompareNodes(const TVelTreeNode* A, const TVelTreeNode* B) const;
  void SortChildrenOf(QTreeWidgetItem* parent, bool recurse);
  void RightClickMenuClosed();

  std::unique_ptr<TVelTreeNodes> FTreeNodes;
  TVelTreeCanvas FCanvas;
  TVelTreeImages FImages;
  TVelTreeImages FStateImages;
  QPointer<QMenu> FPopupMenu;
  QTimer* FChangeTimer = nullptr;
  TVelTreeNode* FChangeNode = nullptr;
  TVelTreeNode* FLastDropTarget = nullptr;
  TVelTreeNode* FRClickNode = nullptr;
  TVelTreeNode* FDragNode = nullptr;
  TEditBorderStyle FBorderStyle = bsSingle;
  TTreeDragMode FDragMode = dmManual;
  TSortType FSortType = tstNone;
  TMultiSelectStyle FMultiSelectStyle = msControlSelect;
  int FChangeDelay = 0;
  bool FAutoExpand = false;
  bool FHideSelection = true;
  bool FHotTrack = false;
  bool FReadOnly = false;
  bool FRightClickSelect = false;
  bool FRowSelect = false;
  bool FShowButtons = true;
  bool FShowLines = true;
  bool FToolTips = true;
  bool FShowCount = true;
  bool FMultiSelect = false;
  bool FManualNotify = false;
  bool FChangeEventsOff = false;
  bool FDestroying = false;
  // The sort order currently in force while Qt sorts (the compare routine).
  const TTVSortProc* FSortProc = nullptr;
  qintptr FSortData = 0;
};

// The tree with check boxes: a node's check state is its StateIndex (-1 no
// box, 1 unchecked, 2 checked, 3 grayed), drawn from the tree's own 16 × 16
// check images (0 empty; 1–3 flat boxes unchecked, checked, grayed; 4–5
// flat radio buttons; 6–8 raised boxes; 9–10 raised radio buttons; 11–13
// disabled boxes; 14–15 disabled radio buttons).
class TVelCheckBoxTreeView : public TVelCustomTreeView {
  Q_OBJECT
public:
  // AOwner must be a widget (else "请设置AOwner为TWinControl类型."); it
  // becomes the parent.
  explicit TVelCheckBoxTreeView(QObject* AOwner);
  ~TVelCheckBoxTreeView() override;

  bool CheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool Value);
  bool DefaultCheckDraw() const { return FDefaultCheckDraw; }
  void SetDefaultCheckDraw(bool Value) { FDefaultCheckDraw = Value; }
  QWidget* WinParent() const { return parentWidget(); }
  void SetWinParent(QWidget* Value);
  const QVector<QPixmap>& CheckImages() const { return FCheckImages; }

  QString TableName, FieldName, GridFieldName, FieldCaption, DictType;
  TTVStateClickEvent OnStateClick;

  static TCheckState StateOf(const TVelTreeNode* Node);
  TCheckState GetCheckState(const TVelTreeNode* Node) const { return StateOf(Node); }
  // Sets a node's state; csNone takes its box away (nil: nothing happens).
  void SetCheckState(TVelTreeNode* Node, TCheckState Value);
  void CheckChildNode(TVelTreeNode* Node);
  void UnCheckChildNode(TVelTreeNode* Node);
  void CheckParentNode(TVelTreeNode* Node);
  // Every node unchecked, also those without a box; no events.
  void UnCheckAll();
  // Splits Content at Separators (not inside quotes; the quotes stay),
  // skipping WhiteSpace before each piece; adds the non-empty pieces to
  // Strings and answers the number of pieces.
  static int ExtractStrings(const QString& Separators, const QString& WhiteSpace, QStringList* Strings, const QString& Content);

protected:
  void StateIconClicked(TVelTreeNode* Node) override;

private:
  void SetNodeCheckState(TVelTreeNode* Node, TCheckState Value, bool Notify);

  QVector<QPixmap> FCheckImages;
  bool FCheckBoxes = true;
  bool FDefaultCheckDraw = false;
};

// The check images of the tree, in their fixed order (16 pictures).
QVector<QPixmap> VelMakeCheckImages();
