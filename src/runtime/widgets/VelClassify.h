#pragma once
// Tree-node kinds that show the values of one data dictionary as classes
// (华东\上海 is 上海 under 华东) below their node and narrow the list to the
// clicked class:
// - TVelReadOnlyClassify: the classes, grown on first expansion and later
//   through the dictionary cache's announcements; a click queries with
//   "$node" = the class path below the root.
// - TVelClassify: adds the popup items to add, delete, rebuild and reorder
//   classes and to open the dictionary editor, and takes grid rows dropped
//   on a class, writing the class into those records.
// - TVelDirectory: the same with directory wording, without the editor.
// Node parameters: DataDicName (the dictionary), TableName and FieldName
// (the classified table and its class column); every line also goes into
// the session of the click query.
#include "runtime/widgets/VelActionNode.h"

#include <QHash>
#include <array>

class QAction;
class TVelDataDicManager;

class TVelReadOnlyClassify : public TVelActionNode, public IExpandableNode {
  VEL_CLASS(TVelReadOnlyClassify, TVelActionNode)
public:
  static constexpr int kCachedLevels = 11;

  TVelReadOnlyClassify();
  ~TVelReadOnlyClassify() override;

  // The base, then the subscription to the window's dictionary cache.
  void Initialize() override;
  // Every parameter line into the session with "$node" = the clicked class
  // path (empty at the root) and the placeholders resolved; arParameter.
  TVelActionResult Execute(QVariant& rec) override;

  void SetOnNodeAdded(TVelNodeAddedEvent Handler) override { FNodeAdded = std::move(Handler); }
  // The dictionary's values as classes below Node (raises
  // "未定义数据字典名称" without DataDicName).
  void Expand(TVelTreeNode* Node, const QString& NodeParameter) override;
  // A value added to a dictionary whose classes are shown grows the tree.
  void DataDicValueAdded(TVelDataDicManager* Manager, const QString& DataDicName, const QString& Value);

  // The texts of the node and its ancestors below the definition's root,
  // joined with "\" (empty for the root itself).
  QString GetClassPath(const TVelTreeNode* Node) const;
  // A node path less the root's path and the "\" behind it.
  QString GetRelativeCaption(const QString& Caption) const;
  // Finds or adds the nodes of the parts below ParentNode, level by level
  // (texts compared ignoring capitals).
  void AddClassPath(TVelTreeNode* ParentNode, const QStringList& Parts);
  int SubscriberId() const { return FSubscriberId; }

protected:
  QString GetGrantName() const override { return QStringLiteral("查询"); }
  QString GetImageName() const override { return QStringLiteral("分类"); }
  // The tree node of the definition (its root).
  TVelTreeNode* RootNode() const;
  // A value of the node's parameter lines (capitals of the name ignored).
  static QString NodeParamValue(const QString& Parameter, const QString& Name);
  // Forgets a tree node that is going away.
  void ForgetNode(const TVelTreeNode* Node);
  static QStringList SplitClassPath(const QString& Value);

  QHash<QString, TVelTreeNode*> FDataDicNodes;  // lower-case dictionary name -> node
  std::array<TVelTreeNode*, kCachedLevels> FNodeCache{};
  int FSubscriberId = -1;

private:
  TVelNodeAddedEvent FNodeAdded;
};

class TVelClassify : public TVelReadOnlyClassify, public IDraggableNode {
  VEL_CLASS(TVelClassify, TVelReadOnlyClassify)
public:
  void CreateInnerMenuItems() override;
  // Enables the items for the node: rebuild on the root, moves where a
  // sibling lies that way, new/delete/editor when the dictionary takes
  // new values (new below the root only in a multi-level dictionary).
  void SetInnerMenuState(TVelTreeNode* Node) override;
  // Writes the class of Node into the records of the grid's selected rows.
  void DragDrop(TVelTreeNode* Node, const QString& NodeParameter) override;

  // The popup's handlers, on the tree's selected node.
  void New();
  void Delete();
  void Rebuild();
  void MoveUp() { Move(true); }
  void MoveDown() { Move(false); }
  void Editor();

  QAction* FMenuItemNew = nullptr;
  QAction* FMenuItemDelete = nullptr;
  QAction* FMenuItemRebuild = nullptr;
  QAction* FMenuItemEditor = nullptr;
  QAction* FMenuItemMoveUp = nullptr;
  QAction* FMenuItemMoveDown = nullptr;

protected:
  // "分类" or "目录" in the item captions.
  virtual QString KindWord() const { return QStringLiteral("分类"); }
  virtual bool HasEditor() const { return true; }

private:
  // The tree's selected node and its parameter text (null when none).
  TVelTreeNode* SelectedNode(QString& Parameter) const;
  // Every parameter line into the session as it stands.
  void AddNodeLines(const QString& Parameter);
  void Move(bool Up);
  // Writes the class into the current grid row's record; true on success.
  bool UpdateCurrentRow(const QString& TableName, const QString& FieldName, const QString& ClassPath);
};

class TVelDirectory : public TVelClassify {
  VEL_CLASS(TVelDirectory, TVelClassify)
protected:
  QString KindWord() const override { return QStringLiteral("目录"); }
  bool HasEditor() const override { return false; }
};
