#pragma once
// "数据更正": corrects business data in bulk from a workbook. The tree
// lists the correction methods (sys_rectify); choosing one builds a grid
// of its field template with the status column "更正状态" first. 装入
// reads a workbook into it, 更正 sends every row to the business server
// (Tcio_sys_maintain "RectifyData"): a corrected row leaves the grid, a
// refused one keeps the server's reason in 更正状态. 保存 writes what is
// left to a workbook.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <memory>

class QLabel;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVELDBGrids;
class TVelBaseDataImport;
class TVelDBGrid;
class TVelFunctionSchema;
class TVelGridInfo;

class Tfrm_sys_data_rectify : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_rectify, TVelForm)

public:
  explicit Tfrm_sys_data_rectify(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_rectify() override;
  bool FormInit() override;

  // The methods from the server into the tree (once, at the start).
  void LoadRectifyItems();
  // The grid of a field template ("a, b"): "__status__" and one text
  // column per field; false (nothing to load into) after a message.
  bool BuildRectifyGrid(const QString& Template);
  // Chooses the method of a node below the root.
  void SelectNode(QTreeWidgetItem* Node);
  // 装入 of one workbook (the part after the file dialog).
  void LoadFile(const QString& FileName);
  void btn_loadClick();
  void btn_rectifyClick();
  void btn_cancelClick();
  void btn_saveClick();
  // The grid column "__status__"; -1 without one.
  int FindStatusColumn() const;

  QToolButton* btn_save;
  QToolButton* btn_load;
  QToolButton* btn_rectify;
  QToolButton* btn_cancel;
  QToolButton* btn_exit;
  QTreeWidget* tvItems;
  QWidget* pnlGrid;
  QLabel* pnlHint;
  QLabel* lblStatus;
  QProgressBar* prbMain;

  TVELDBGrids* Grid() const { return FGrid; }
  QTreeWidgetItem* SelectedNode() const { return FSelectedNode; }
  int RectifyId() const { return FRectifyId; }
  TVelBaseDataImport* DataImport() const { return FDataImport.get(); }

private:
  void SetIdle();
  void DataImportProgress(const QString& Msg, int Position, int Max);

  TVelParameters RecordParam;
  TVelParameters SessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  QString TableName;
  TVelRecordsetPtr RectifyItems;
  std::unique_ptr<TVelGridInfo> FGridInfo;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVELDBGrids* FGrid = nullptr;
  QTreeWidgetItem* FSelectedNode = nullptr;
  int FRectifyId = 0;
  std::unique_ptr<TVelBaseDataImport> FDataImport;
  bool Abort = false;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
