#pragma once
// Shows the nodes of a function schema as a tree beside the window's grid.
// Each schema node names a node kind; a click on a node runs its action,
// expandable kinds fill their children when first expanded, draggable
// kinds take grid rows dropped on them, each kind adds items to the tree's
// popup menu, and "设为默认节点" stores the node that is selected when the
// function opens again. The node that ran last is drawn bold.
#include "core/VelCollections.h"
#include "core/VelParameters.h"
#include "runtime/widgets/VelActionNode.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
class TVelCheckBoxTreeView;
class TVelImageList;
class TVelTreeNode;

using TVelBeforeCreateNodeEvent = std::function<void(QObject* Sender, const TVelNodeInfo* Info, bool& Cancel)>;

class TVelActionNodeManager : public QObject, public TVelActionContext, public TVelActionParameterSets {
  Q_OBJECT

public:
  // AOwner a TVelCheckBoxTreeView: it becomes the tree. Otherwise the
  // manager puts a panel 200 wide with the tree and a 3-px splitter at the
  // left of AOwner (into its box layout when it has one). Hidden.
  explicit TVelActionNodeManager(QWidget* AOwner);
  ~TVelActionNodeManager() override;

  // Raises "程序错误，未传递功能的定义信息" without a schema; an unregistered
  // node class raises the registry's error.
  void Initialize();
  // Runs the selected node's action.
  TVelActionResult Execute(QVariant& rec);
  // Runs a node's action; arFalse for a node that is no action node.
  TVelActionResult Execute(TVelTreeNode* Node, QVariant& rec);
  // The node of a path ("a\b\c"): parts not found are skipped; expanding on
  // the way fills expandable nodes. Null for a blank text.
  TVelTreeNode* FindNode(const QString& Text);
  QAction* AddMenuItem(const QString& Caption, const QString& Name, std::function<void()> OnClick, bool Enabled = true,
                       bool Default = false);
  void SetVisible(bool Value);
  bool Visible() const { return FVisible; }
  bool HasActionNodes() const;

  TVelCheckBoxTreeView* TreeView() const { return FVelTreeView; }
  QWidget* HostPanel() const { return FHostPanel; }
  QMenu* PopupMenu() const { return FPopupMenu.get(); }
  TVelTreeNode* LastSelectedNode() const { return FLastSelectedNode; }
  // The path of a node: its text and its ancestors' joined with "\".
  static QString NodePath(const TVelTreeNode* Node);
  bool IsActionNode(const TVelTreeNode* Node) const;
  TVelActionNodeInfo* NodeInfoOf(const TVelTreeNode* Node) const;
  TVelActionNode* ActionOf(const QString& RootPath) const { return FNodeObjects.Find(RootPath); }
  int ActionCount() const { return FNodeObjects.Count(); }

  // What the tree's events do (public so that tests drive them).
  void NodeClicked(TVelTreeNode* Node);
  void NodeExpanding(TVelTreeNode* Node);
  void NodeCollapsing() { FPreventClickEvent = true; }
  void BuildPopupMenu();
  // Whether grid rows may be dropped on the node, and dropping them.
  bool CanDropOn(TVelTreeNode* Node) const;
  void DropOn(TVelTreeNode* Node);
  // Stores the selected node as the user's default node.
  void SetDefaultNode();

  void SetGlobalParamstr(const QVariant& Value) override;
  // Grid rows dragged onto the tree: accepted over a node that takes them,
  // dropped after the drag has ended.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  TVelBeforeCreateNodeEvent OnBeforeCreateNode;
  std::function<void(QObject* Sender)> OnBeforeBuildPopupMenu;
  std::function<void(QObject* Sender)> OnClick;

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  TVelActionNode* GetNodeAction(TVelActionNodeInfo& Item);
  void NodeAdded(TVelTreeNode* Node);
  void MouseDown(Qt::MouseButton Button, int X, int Y);
  void BindTree();
  // Lets the grid's selected rows be dragged onto draggable nodes.
  void EnableRowDrops();

  QStringList FExpandedNodes;
  QWidget* FHostPanel = nullptr;
  TVelCheckBoxTreeView* FVelTreeView = nullptr;
  std::unique_ptr<TVelImageList> FImageList;
  TVelTreeNode* FLastSelectedNode = nullptr;
  QPoint FMouseDownPos;
  TVelObjectList<TVelActionNode> FNodeObjects;
  TVelObjectList<TVelActionNodeInfo> FNodeInfos;
  std::vector<std::unique_ptr<TVelActionNodeInfo>> FSpareInfos;
  QWidget* FOwner;
  std::unique_ptr<QMenu> FPopupMenu;
  bool FPreventClickEvent = false;
  bool FReadOnly = false;
  std::unique_ptr<TVelDataDicManager> FOwnDataDicManager;
  QWidget* FSplitter = nullptr;
  bool FVisible = false;
};
