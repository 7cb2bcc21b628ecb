#pragma once
// 产品管理 → 产品数据: the company's products as the tree "产品结构" (the
// nodes of 产品管理-产品节点, each a row of pdm_node whose sName is its
// path), the documents filed under the selected node's name (sys_file rows
// whose sGroup is the node's text), and below them, under a splitter the
// user drags open, the pages 产品信息, 文件信息, 版本历史 and 借用信息.
//
// The node commands: "新建..." adds several children in one dialog,
// "修改" renames a node (the business server moves its branch and its
// documents along), a node dragged onto another moves there, "删除"
// removes a leaf, "属性编辑" edits the node's product information. The
// left pages "按属性" and "按状态" find documents by their attributes and
// by their status.
#include "runtime/widgets/VelFunctionForm.h"

#include "reports/widgets/pdm_product_dialogs_frm.h"

#include <QTreeWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolBar;
class TVelCheckBoxTreeView;
class TVelDBGrid;
class TVelFileManager;
class TVelImageList;
class TVelQueryEditor;
class TfrmPdmProductMtn;
class Tfrm_sys_file_mtn;

// What a tree node knows of its row (-1 and empty for the top node and
// for nodes made only to hold a row's path).
struct TPdmNodeInfo {
  int NodeId = -1;
  int ProductId = -1;
  QString Name;  // the row's path
  bool IsBorrow = false;
};

// The product tree: a node dragged onto another is handed to the window,
// which moves it only when the business server agreed.
class TPdmProductTree : public QTreeWidget {
  Q_OBJECT

public:
  explicit TPdmProductTree(QWidget* Parent);
  // A drop of the tree's own node or of document rows on Target.
  std::function<void(QTreeWidgetItem* Target, QObject* Source)> OnDrop;
  // Sources besides the tree itself whose drags are taken.
  QList<QObject*> DragSources;

protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

class TfrmPdmProductMtn : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductMtn, TVelFunctionForm)

public:
  explicit TfrmPdmProductMtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmPdmProductMtn() override;

  bool FormInit() override;
  void UpdateButtonState() override;

  // ---- the tree ------------------------------------------------------------
  void LoadProductTree();
  // Places the current row of Rows below Start and gives its node the
  // row's information; answers that node.
  QTreeWidgetItem* AddNodeFromRecord(QTreeWidgetItem* Start, const TVelRecordsetPtr& Rows);
  static TPdmNodeInfo GetNodeInfo(const QTreeWidgetItem* Node);
  static void SetNodeInfo(QTreeWidgetItem* Node, const TPdmNodeInfo& Info);
  static QString GetNodePath(const QTreeWidgetItem* Node) { return VelProductNodePath(Node); }
  // Adds a node row with that path; on success the row joins the tree.
  bool AddNode(const QString& Path, const QString& ShortName, bool Borrowed);
  // The node row of that id as a parameter string (its fields without the
  // table's prefix, "wherestr" and "会话信息.操作名称" = "查询"); empty when
  // the query failed.
  QVariant GetNodeParamstr(int NodeId);
  QTreeWidgetItem* SelectedNode() const;
  void SelectNode(QTreeWidgetItem* Node);
  // The node of that path ("" the top node), null when there is none.
  QTreeWidgetItem* FindNode(const QString& Path) const;

  // ---- node commands -------------------------------------------------------
  void actNewNodeExecute();
  void actUpdateNodeExecute();
  void actDeleteNodeExecute();
  void actEditProductExecute();
  bool AddNodeFromDialog(TfrmPdmProductNode* Sender);
  bool RenameNodeFromDialog(TfrmPdmProductNode* Sender);
  // The node moved under Target (a drop on it); false when refused.
  bool MoveNode(QTreeWidgetItem* Node, QTreeWidgetItem* Target);
  void tvNodesClick();
  void pmNodePopup();

  // ---- documents and panes -------------------------------------------------
  // "上传文件": the chosen files filed under the node's name (nothing for a
  // node without product information); "上传文件并构建目录": each file
  // under its own title, a child node of that title made where missing.
  void actUploadFileExecute();
  void actUploadDirectoryExecute();
  void UploadIntoNodes(const QStringList& Files, bool OneNodePerFile);
  // "下载产品文件": the documents of the selected node and its branch into
  // folders laid out like the tree below the chosen one.
  void actDownloadProductExecute();
  void DownloadBranch(const QString& Folder);
  // Grid rows dropped on a node: their documents filed under its name.
  void MoveDocuments(QTreeWidgetItem* Target);
  // "分发" of the node: its documents of the current user circulated to
  // the chosen users with the chosen rights (others' are skipped).
  void actShareNodeExecute();
  // "借用": a branch of the structure copied under the selected node.
  void actBorrowExecute();
  void BorrowNodes(const QStringList& Entries);
  // "从Excel中装入产品结构": the data loader on the grid "产品结构"; each row
  // (level code, node name) becomes a node placed from the top.
  void actLoadFromExcelExecute();
  void LoadBomRow(QObject* Sender, TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  // The rows read so far by the import running (level code, name).
  QList<QPair<QString, QString>> LoadingBomInfos;
  void RefreshFiles();
  void pgcMainChange(int Index);
  void pgcLeftChange(int Index);
  void btnQueryClick();
  void StatusNodeClick(QObject* Sender);

  QAction* Action(const QString& Caption) const;
  TPdmProductTree* tvNodes;
  QTreeWidgetItem* ProductRootNode = nullptr;
  QTabWidget* pgcLeft;
  QTabWidget* pgcMain;
  QSplitter* splRight;
  TVelCheckBoxTreeView* tvStatus;
  QPushButton* btnQuery;
  QWidget* pnlQuery;
  QMenu* pmNode;
  QLabel* stbStatus;
  TVelDBGrid* FileGrid() const;
  // The document list with its commands (the document manager's).
  Tfrm_sys_file_mtn* Files() const { return frmFiles; }
  QString SelectedPath;
  TVelFunctionSchema* NodeSchema() const { return FNodeSchema.get(); }
  TVelFunctionSchema* FileSchema() const { return FFileSchema.get(); }
  TVelActionNodeManager* ActionNodes() const { return FActionNodes.get(); }
  TVelQueryEditor* QueryEditor() const { return FQueryEditor.get(); }
  TfrmPdmProductInfo* ProductInfo() const { return frmProductInfo; }
  TfrmPdmProductFileInfo* FileInfo() const { return frmFileInfo; }
  TfrmPdmProductFileHistory* FileHistory() const { return frmFileHistory; }
  TfrmPdmProductBorrow* Borrow() const { return frmBorrow; }
  const QString& NodeTableName() const { return FNodeTableName; }
  TVelCallResults LastCall;

private:
  std::unique_ptr<TVelFunctionSchema> MakeSchema(const QString& Function) const;
  void ShowFiles(const QVariant& Rows);
  QString CurrentUser() const;
  void ShowNodeInfo(const QTreeWidgetItem* Node);
  void FileRowChanged();
  QVariant FileRowValue(const QString& Field) const;
  int CallUpdateProductNode(const TVelParameters& Session);
  template <class TPane>
  TPane* Pane(TPane*& Field, int Page);

  QToolBar* tb_button;
  QWidget* pnl_grid;
  QWidget* pnl_pages[4];
  QList<QAction*> FActions;
  QString FNodeTableName;
  QString FFileTableName;
  TPdmNodeCache FCache{};
  std::unique_ptr<TVelImageList> FImageList;
  std::unique_ptr<TVelFunctionSchema> FNodeSchema;
  std::unique_ptr<TVelFunctionSchema> FFileSchema;
  std::unique_ptr<TVelFunctionSchema> FProductFileSchema;
  std::unique_ptr<TVelFileManager> FFileManager;
  Tfrm_sys_file_mtn* frmFiles = nullptr;
  std::unique_ptr<TVelActionNodeManager> FActionNodes;
  std::unique_ptr<TVelQueryEditor> FQueryEditor;
  TfrmPdmProductInfo* frmProductInfo = nullptr;
  TfrmPdmProductFileInfo* frmFileInfo = nullptr;
  TfrmPdmProductFileHistory* frmFileHistory = nullptr;
  TfrmPdmProductBorrow* frmBorrow = nullptr;
};
