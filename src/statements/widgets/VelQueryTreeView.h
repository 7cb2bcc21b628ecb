#pragma once
// A tree filled level by level from the business server. A definition in
// XML names the kinds of node: the named query ("Action") that gives a
// level, the node text built from the row's fields ("Caption" with
// "$field" placeholders), the icon and whether one recursive query gives a
// whole subtree ("Recursive" = "是"). A level is read only when the user
// expands a node above it, with the field values of that node and of all
// its ancestors (nearer nodes winning), so a level can follow the nodes
// above it.
//
//   <查询树>
//     <Node Name="地区" Action="地区" Caption="$sArea">
//       <Node Name="客户" Action="地区客户" Caption="$sName($sCode)" Icon="客户"/>
//     </Node>
//   </查询树>
#include "core/VelParameters.h"
#include "editors/widgets/VelImageList.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <memory>
#include <vector>


// One kind of node; it owns its child kinds.
class TVelQueryTreeNodeInfo {
public:
  QString Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  QString Action() const { return FAction; }
  void SetAction(const QString& Value) { FAction = Value; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  QString Icon() const { return FIcon; }
  void SetIcon(const QString& Value) { FIcon = Value; }
  bool Recursive() const { return FRecursive; }
  void SetRecursive(bool Value) { FRecursive = Value; }
  int ChildCount() const { return int(FChildren.size()); }
  TVelQueryTreeNodeInfo* Child(int Index) const { return FChildren[size_t(Index)].get(); }
  TVelQueryTreeNodeInfo* AddChild(std::unique_ptr<TVelQueryTreeNodeInfo> Info);

private:
  QString FName;
  QString FAction;
  QString FCaption;
  QString FIcon;
  bool FRecursive = false;
  std::vector<std::unique_ptr<TVelQueryTreeNodeInfo>> FChildren;
};

// The top kind of a definition: the document element's first child
// element, its child elements the child kinds (any element name). Raises
// an error with the reason for an empty, oversized or malformed text, one
// that declares a document type, or one nested too deep.
std::unique_ptr<TVelQueryTreeNodeInfo> VelParseQueryTree(const QString& Xml);

class TVelQueryTreeView : public QObject {
  Q_OBJECT

public:
  // Marker child of a node whose children have not been read yet.
  static QString ExpandFlag() { return QStringLiteral("__ExpandFlag__"); }

  // Reads the definition (an error is kept in DefinitionError and leaves
  // the tree without kinds), hooks the tree's expansion and sets its rows
  // 20 pixels high. The tree is borrowed.
  TVelQueryTreeView(QTreeWidget* ATreeView, const QString& AXml);
  ~TVelQueryTreeView() override;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value);
  void Initialize() {}
  // Deletes every node and reads the top level.
  void Refresh();

  const TVelQueryTreeNodeInfo* RootInfo() const { return FRootInfo.get(); }
  QString DefinitionError() const { return FDefinitionError; }
  QTreeWidget* TreeView() const { return FTreeView; }
  // A node's field values (name, value pairs) and its recorded level (-1
  // for a node the view did not make).
  static QStringList NodeValues(const QTreeWidgetItem* Node);
  static int NodeLevel(const QTreeWidgetItem* Node);
  // What expanding a node does (public so that tests drive it): reads its
  // children when it still has the marker.
  void NodeExpanded(QTreeWidgetItem* Node);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void QueryLevel(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind, const TVelRecordset& Rows, int Row,
                           int Level);
  void AddLevel(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind, const TVelRecordset& Rows);
  void AddSubtree(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind, const TVelRecordset& Rows);

  QPointer<QTreeWidget> FTreeView;
  std::unique_ptr<TVelQueryTreeNodeInfo> FRootInfo;
  QString FDefinitionError;
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelImageList> FImages;
};
