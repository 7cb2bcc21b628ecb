#pragma once
// "字典维护": the values of one data dictionary as a tree below the
// dictionary's name (a multi-level value "a\b" is node b under node a).
// Values are added at any depth of a multi-level dictionary, deleted,
// moved up and down, rebuilt from the values the records already use and
// taken over from the dictionary's reference list. Every value added also
// goes into the opener's dictionary cache, which tells the open edits.
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelImageList.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class TVelCheckBoxTreeView;
class TVelDataDicItem;
class TVelDataDicManager;
class TVelParameters;
class TVelProgressIndicator;
class TVelTreeNode;

class Tfrm_sys_datadic_editor : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_datadic_editor, TVelForm)

public:
  explicit Tfrm_sys_datadic_editor(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_datadic_editor() override;

  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  void SetDataDicManager(TVelDataDicManager* Value) { FDataDicManager = Value; }
  const QString& DataDicName() const { return FDataDicName; }
  void SetDataDicName(const QString& Value) { FDataDicName = Value; }
  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& Value) { FFieldName = Value; }

  // The dictionary from the cache (loaded on a miss), the tree, the icon.
  bool FormInit() override;

  // The value a node stands for: its texts below the root joined by "\"
  // ("" for the root).
  QString ValuePath(const TVelTreeNode* Node) const;
  // The node of a value path, or nullptr ("" is the root).
  TVelTreeNode* NodeOf(const QString& Path) const;
  // Adds Value below the selected node through the business server; on
  // success the node, the full expansion and the cache follow. True when
  // the server took it.
  bool AddValue(const QString& Value);
  // Enables the actions for the selection and the dictionary's rules.
  void UpdateActions();
  // Takes the entries over below the selected node under the indicator:
  // one step per entry, entries already in the dictionary (capitals
  // ignored) skipped, stopped when the indicator is aborted.
  void GenerateReferences(const QStringList& Entries, TVelProgressIndicator* Indicator);

  void actNewExecute();
  void actDeleteExecute();
  void actRebuildExecute();
  void actMoveUpExecute();
  void actMoveDownExecute();
  void actGenExecute();

  TVelCheckBoxTreeView* tv_datadic = nullptr;
  TVelTreeNode* RootNode = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnRebuild = nullptr;
  QPushButton* btnMoveUp = nullptr;
  QPushButton* btnMoveDown = nullptr;
  QPushButton* btnGen = nullptr;
  QPushButton* btnClose = nullptr;
  QAction* actNew = nullptr;
  QAction* actDelete = nullptr;
  QAction* actRebuild = nullptr;
  QAction* actMoveUp = nullptr;
  QAction* actMoveDown = nullptr;
  QAction* actGen = nullptr;
  QMenu* PopupMenu1 = nullptr;

private:
  void BuildTree();
  // The node of the value, made with its missing ancestors.
  TVelTreeNode* AddPath(const QString& Value);
  void ForgetBelow(TVelTreeNode* Node);
  // Exchanges the selected node with its previous (Up) or next sibling.
  void MoveNode(bool Up);
  // One call of the dictionary-values object with the session set; true
  // when it answered 1 (Rebuild: any answer but 0).
  bool Call(const QString& Method, bool AnyNonZero = false);
  QString GlobalText(const QString& Name) const;

  TVelDataDicManager* FDataDicManager = nullptr;
  std::unique_ptr<TVelDataDicManager> FOwnCache;
  QString FDataDicName;
  QString FFieldName;
  TVelDataDicItem* DataDicItem = nullptr;
  TVelImageList ImageList;
  std::unique_ptr<TVelParameters> RecordParam;
  std::unique_ptr<TVelParameters> SessionParam;
  // Every node by its value path: building a large dictionary finds each
  // parent at once.
  QHash<QString, TVelTreeNode*> FNodes;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
