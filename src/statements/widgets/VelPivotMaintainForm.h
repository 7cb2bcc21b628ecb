#pragma once
// The base of the pivot maintenance screens: a record grid over a pivot
// model (one row per group-by combination, one column per pivot value, each
// cell listing its records). Cells are selected one by one or as a block;
// the cell menu adds, changes and deletes the records of a cell through the
// pivot record actions, or fills a block from the values of a menu query.
// The screens (plain and date) lay out the window and choose the pivot
// values; this class builds the columns, the grid, the menu and the queries.
#include "runtime/VelPivotModel.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QColor>
#include <memory>

class QAction;
class QMenu;
class TVELDBGrids;
class TVelDBGrid;
struct TVelCellStyle;

class TVelPivotMaintainForm : public TVelFunctionForm, public IVelPivotGrid, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(TVelPivotMaintainForm, TVelFunctionForm)

public:
  TVelPivotMaintainForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelPivotMaintainForm() override;

  bool FormInit() override;
  // Reads the pivot parameters of the function (raises on a missing one).
  void LoadPivotParameters();
  TVelPivotModel& Model() { return FModel; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  QMenu* GridPopupMenu() const { return FGridPopupMenu; }
  QAction* MenuItemInsert() const { return FMenuItemInsert; }
  QAction* MenuItemUpdate() const { return FMenuItemUpdate; }
  QAction* MenuItemDelete() const { return FMenuItemDelete; }
  const TVelRecordsetPtr& GridMenuValues() const { return FGridMenuValues; }

  // ---- hooks of the screens -------------------------------------------------
  // Before each cell insert from a menu value; false skips the cell.
  virtual bool PrepareCellInsert() { return true; }
  virtual TVELDBGrids* GetGridControl() const { return nullptr; }
  virtual const TVelGridInfo* GetGridInfo() const;
  virtual bool GetPivotValues(QStringList& Values);
  virtual QString GetPivotCaption(const QString& PivotValue) const { return TVelPivotModel::DefaultPivotCaption(PivotValue); }
  virtual void BuildGridMenu();
  // Columns, grid control and cell menu built again from the pivot values.
  virtual void BuildGrid();
  // Clears the cells, adds the group-by rows and queries the records.
  virtual void RefreshData();
  virtual void InsertCells();
  virtual void UpdateCells();
  // Before a cell is painted (FieldName its grid field).
  virtual void DrawCell(int Row, const QString& FieldName, TVelCellStyle& Style) {}
  virtual void UpdateMenuState();
  // True for a screen that shows the records without binding them to their
  // cells for editing (the model's ReadOnlyPivot); false here.
  virtual bool IsReadOnlyPivot() const { return false; }
  bool Refresh() override;

  // ---- toolbar, tree and filter panel (screens that install a button or
  // node manager) -------------------------------------------------------------
  // A toolbar button's action on the current row with the pivot session
  // values: returned parameters become the session and the data is read
  // again; returned records are placed in their cells.
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  // A tree node's action: returned parameters as for a button; returned
  // records replace what the cells show.
  void DoNodeClick(QObject* Sender) override;
  // The filter panel: its row filter goes to the grid; a changed where or
  // having condition reads the data again.
  void DoFilterChanged(int Kinds);

  // ---- the grid's answers (IVelPivotGrid) -------------------------------------
  QString SelectedField() const override;
  bool SelectedCells(QList<int>& RowIds, QStringList& Fields) override;
  bool ChooseRecord(const TVelRecordsetPtr& Records, int& Row) override;
  // Selects the cells of rows First..Last (view rows) and of the grid
  // fields given; the first becomes the current cell.
  void SelectBlock(int FirstRow, int LastRow, const QStringList& Fields);
  // The background a cell is painted with (invalid when the grid's own).
  QColor CellBackground(int Row, const QString& FieldName);

  // ---- cell menu commands --------------------------------------------------
  // Fills every selected editable cell with the value of menu item Index
  // (a row of the menu query), one stored record per cell.
  void MenuItemInsertClick(int Index);
  // Deletes the records of the selected cells (the pivot delete action).
  void MenuItemDeleteClick();

protected:
  // A server query named by the function: the session values with
  // "会话信息.操作名称" = Name (and "wherestr" when given). 1 on success.
  int NamedQuery(const QString& Name, QVariant& Rows, const QVariant& Where = QVariant());
  void ExecutePivotAction(const QString& ClassName);
  void FillRecordParameters();
  // Empties the cells, puts up the group-by rows and places Records.
  void ShowRecords(const QVariant& Records);
  void ViewChanged();
  void AttachGrid();

  TVelPivotModel FModel;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  QMenu* FGridPopupMenu = nullptr;
  QAction* FMenuItemInsert = nullptr;
  QAction* FMenuItemUpdate = nullptr;
  QAction* FMenuItemDelete = nullptr;
  TVelRecordsetPtr FGridMenuValues;
};
