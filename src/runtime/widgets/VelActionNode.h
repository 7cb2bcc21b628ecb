#pragma once
// Tree-node actions: the description of one action node and the base of
// the node kinds the node manager runs (query, classify, directory,
// capture and reminder nodes).
#include "definitions/VelBaseAction.h"

#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class TVelCheckBoxTreeView;
class TVelTreeNode;

// One tree node that runs an action (owned by the node manager).
class TVelActionNodeInfo {
public:
  void Assign(const TVelActionNodeInfo& Source) { *this = Source; }

  bool FDraggable = false;
  bool FExpandable = false;
  int FId = -1;               // index of the node in the schema
  QString FParameter;         // key=value lines
  QString FHint;
  QString FNodeClassName;
  QString FCaption;           // the path of the tree node that ran last
  TVelTreeNode* FRootNode = nullptr;  // the tree node of the schema node
  QString FRootPath;          // the schema node's caption
};

// Gives the parameter text of a node; false for a node that runs nothing.
using TVelQueryNodeParameterEvent = std::function<bool(TVelTreeNode* Node, QString& NodeParameter)>;
using TVelNodeAddedEvent = std::function<void(QObject* Sender, TVelTreeNode* Node)>;

// Node kinds that fill their children when first expanded.
class IExpandableNode {
public:
  virtual ~IExpandableNode() = default;
  virtual void SetOnNodeAdded(TVelNodeAddedEvent Handler) = 0;
  virtual void Expand(TVelTreeNode* Node, const QString& NodeParameter) = 0;
};

// Node kinds that take grid rows dropped on them.
class IDraggableNode {
public:
  virtual ~IDraggableNode() = default;
  virtual void DragDrop(TVelTreeNode* Node, const QString& NodeParameter) = 0;
};

// An exact text of a node's parameter value replaced before the
// placeholders ("$node", "[clicksession.wherestr]"); a Raw value is an SQL
// fragment of its own, not a value.
struct TVelNodeReplacement {
  QString Text;
  QString Value;
  bool Raw = false;
};

// A parameter line "name=value" split at its first "=" (no "=": all name).
void VelSplitNodeLine(const QString& Line, QString& Name, QString& Value);
// The lines of a node's parameter text, empty lines left out.
QStringList VelNodeLines(const QString& Parameter);
// The session value of one parameter line of a node or a button (What
// names which, for the refusal): the replacements made, then the
// placeholders ("[会话参数.x]", "[$n]", "[name]") resolved against the
// global and session sets. In an SQL condition (a name ending in
// "wherestr" or "havingstr") a value goes in only the safe way: quotes
// doubled inside a quoted literal, outside one only a plain number or
// date; anything else raises, so the query does not run.
QString VelResolveParameterValue(const TVelParameters& Global, const TVelParameters& Session, const QString& Name,
                                 const QString& Value, const QList<TVelNodeReplacement>& Replacements,
                                 const QString& What);

class TVelActionNode : public TVelBaseAction {
  VEL_CLASS(TVelActionNode, TVelBaseAction)
public:
  TVelActionNode();
  ~TVelActionNode() override;

  // The base, then NodeParams from "会话信息.操作参数", then the kind's
  // popup items.
  void Initialize() override;
  // Node kinds add the items of the tree's popup menu here.
  virtual void CreateInnerMenuItems() {}
  // Called before the tree's popup menu is built for Node.
  virtual void SetInnerMenuState(TVelTreeNode* Node) { Q_UNUSED(Node); }

  const TVelActionNodeInfo* NodeInfo() const { return FNodeInfo; }
  // Also copies caption, hint, class name and parameters into the action's
  // description.
  void SetNodeInfo(const TVelActionNodeInfo* Value);
  TVelCheckBoxTreeView* TreeView() const { return FVelTreeView; }
  void SetTreeView(TVelCheckBoxTreeView* Value) { FVelTreeView = Value; }
  QMenu* InnerMenu() const { return FInnerPopupMenu.get(); }
  QStringList& NodeParams() { return FNodeParams; }
  void SetOnQueryNodeParameter(TVelQueryNodeParameterEvent Value) { FOnQueryNodeParameter = std::move(Value); }

  // VelResolveParameterValue on the node's global and session sets.
  QString ResolveNodeValue(const QString& Name, const QString& Value, const QList<TVelNodeReplacement>& Replacements) const;

  QAction* AddInnerMenuItem(const QString& Caption, const QString& Name, bool Default, std::function<void()> OnClick);
  bool QueryNodeParameter(TVelTreeNode* Node, QString& NodeParameter) const;

private:
  QStringList FNodeParams;
  const TVelActionNodeInfo* FNodeInfo = nullptr;
  TVelCheckBoxTreeView* FVelTreeView = nullptr;
  std::unique_ptr<QMenu> FInnerPopupMenu;
  TVelQueryNodeParameterEvent FOnQueryNodeParameter;
};
