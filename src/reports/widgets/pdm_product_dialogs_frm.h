#pragma once
// The small forms of the product data window: the node dialog that asks
// for a node name, the borrow dialog that picks a branch of the product
// structure, and the four panes of the window's lower page control:
// product information, borrow information, document information and
// version history.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TVelDBGrid;
class TVelFileManager;
class TVelFlatEditor;
class TVelFunctionSchema;
class TVelImageList;

// ---- the product tree ------------------------------------------------------

// The tree nodes most recently made or found for each of the first 16
// positions of a path, with the name each had then, so that rows sharing
// the start of their path find their parents without looking through the
// children. A window that renames, moves or deletes nodes clears it.
struct TPdmNodeCache {
  static constexpr int Size = 16;
  std::array<QTreeWidgetItem*, Size> Nodes{};
  std::array<QString, Size> Names;
  void Clear() { Nodes.fill(nullptr); }
};

// Places a node row's path (names joined by "\") below Start: each name
// but the last is found among the children of the node before it (the
// cached node of its position first, capitals matter) or made; the last
// name always makes a new child. New nodes take Start's icon. Answers the
// node of the last name (Start for an empty path).
QTreeWidgetItem* VelPlaceProductNode(QTreeWidgetItem* Start, const QString& Path, TPdmNodeCache& Cache);
// The texts of the node and its ancestors below the top node, joined by
// "\" ("" for the top node or none).
QString VelProductNodePath(const QTreeWidgetItem* Node);
// The node and its descendants, depth first, each as its path from Node
// (the node's own text first): X, X\Y, X\Y\Z, X\W.
QStringList VelProductBranchPaths(const QTreeWidgetItem* Node);

// The path of a level code of a structure being imported: the name of the
// row with exactly that code, below the path of the code without its last
// "."-part ("1.1.2" under "1.1"); Rows are (code, name) pairs in the order
// read. An empty code gives an empty path; a code without its row raises
// "无法找到层次 <code> 的定义".
QString VelResolveLevelPath(const QList<QPair<QString, QString>>& Rows, const QString& Code);

// One data-object call (query, insert, update, delete) with the suite of
// Global; answers the result code (a failure was shown unless Silent).
int VelPdmDataCall(const QString& Method, const QVariant& Global, const QVariant& Record, const QVariant& Session, QVariant& Rows,
                   QString* Message = nullptr, bool Silent = false);

// ---- "节点" ---------------------------------------------------------------

class TfrmPdmProductNode : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductNode, TVelForm)

public:
  explicit TfrmPdmProductNode(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  // "确定" with a name: the dialog handed to its owner, who closes it or
  // keeps it open for the next name.
  std::function<bool(TfrmPdmProductNode* Sender)> OnAction;
  void btnOKClick();

  QLineEdit* edtName;
  QPushButton* btnOK;
  QPushButton* BitBtn2;
};

// ---- "借用" ---------------------------------------------------------------

class TfrmPdmProductBorrowDlg : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductBorrowDlg, TVelForm)

public:
  explicit TfrmPdmProductBorrowDlg(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmPdmProductBorrowDlg() override;
  bool FormInit() override;
  void tvNodesChange();
  // The chosen branch: the selected node's text, then each descendant's
  // path from it, depth first; empty unless a node below the top is chosen.
  QStringList SelectedValues() const;

  TVelFunctionSchema* FunctionSchema = nullptr;  // the node schema, borrowed
  QTreeWidget* tvNodes;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QTreeWidgetItem* ProductRootNode = nullptr;

private:
  TPdmNodeCache FCache{};
  std::unique_ptr<TVelImageList> FImageList;
};

// Shows the borrow dialog over the node schema's tree; on OK List holds the
// chosen branch (SelectedValues) and the answer is true.
bool ShowBorrowDialog(const QVariant& Global, TVelFunctionSchema* Schema, QStringList& List);

// ---- "产品信息" -------------------------------------------------------------

class TfrmPdmProductInfo : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductInfo, TVelForm)

public:
  explicit TfrmPdmProductInfo(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmPdmProductInfo() override;
  bool FormInit() override;

  int ProductId() const { return FProductId; }
  void SetProductId(int Value);
  const QString& ProductName() const { return FProductName; }
  void SetProductName(const QString& Value);
  bool ViewMode() const { return FViewMode; }
  void SetViewMode(bool Value);
  int NodeId = -1;
  bool ItemExists() const { return FItemExists; }
  TVelFlatEditor* FlatEditor() const { return FFlatEditor.get(); }

  void RefreshInfo();
  void btnEditClick();
  void btnOKClick();
  void btnCancelClick();

  QWidget* pnlControls;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnEdit;

private:
  int FProductId = -1;
  QString FProductName;
  bool FViewMode = true;
  bool FItemExists = false;
  QString FTableName;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelFlatEditor> FFlatEditor;
};

// ---- "借用信息" -------------------------------------------------------------

class TfrmPdmProductBorrow : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductBorrow, TVelForm)

public:
  explicit TfrmPdmProductBorrow(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmPdmProductBorrow() override;
  bool FormInit() override;
  int ProductId = -1;
  const QString& ProductName() const { return FProductName; }
  // Lists every node whose own name is Value when it changed.
  void SetProductName(const QString& Value);
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }

private:
  QString FProductName;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelDBGrid> FDBGrid;
};

// ---- "文件信息" -------------------------------------------------------------

class TfrmPdmProductFileInfo : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductFileInfo, TVelForm)

public:
  explicit TfrmPdmProductFileInfo(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmPdmProductFileInfo() override;
  bool FormInit() override;
  qint64 FileId() const { return FFileId; }
  // Shows the document's row when the id changed.
  void SetFileId(qint64 Value);
  void Reset();
  TVelFlatEditor* FlatEditor() const { return FFlatEditor.get(); }
  int Loads() const { return FLoads; }

  QWidget* pnlControls;

private:
  qint64 FFileId = 0;
  int FLoads = 0;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelFunctionSchema> FFormSchema;
  std::unique_ptr<TVelFlatEditor> FFlatEditor;
};

// ---- "文件历史" -------------------------------------------------------------

class TfrmPdmProductFileHistory : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmProductFileHistory, TVelForm)

public:
  explicit TfrmPdmProductFileHistory(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmPdmProductFileHistory() override;
  bool FormInit() override;
  qint64 FileId() const { return FFileId; }
  // Lists the versions when Value is above 0 and changed.
  void SetFileId(qint64 Value);
  QString FileName;
  int Loads() const { return FLoads; }

  void btnRefreshClick();
  void btnRollbackClick();
  void btnViewClick();
  void btnOpenClick();
  void UpdateButtons();

  QPushButton* btnRefresh;
  QPushButton* btnRollback;
  QPushButton* btnView;
  QPushButton* btnOpen;
  QTreeWidget* lv_items;

private:
  int SelectedVersion() const;
  qint64 FFileId = 0;
  int FLoads = 0;
  std::unique_ptr<TVelFileManager> FFileManager;
};
