#pragma once
// What the two selection windows share ("数据选择" and "单据选择"): a
// function window of another function shown modally, with "刷新", "确定"
// and "关闭", the function's toolbar buttons and tree nodes acting on the
// main grid, a quick filter, a status bar and a one-shot 300 ms timer that
// runs the first query each time the window is shown. The chosen row (or
// the ticked rows) goes back to the caller.
//
// Grants stay on: actions granted as "查询" run freely (choosing is what
// the window is for), any other button or node keeps its grant check.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <memory>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TVELDBGrids;
class TVelDBGrid;

// The part of a field name after its last "_" (the whole name without one).
QString VelShortFieldName(const QString& Name);
// A new recordset with the fields of DataSet and a copy of one view row.
TVelRecordsetPtr VelCopyRecordsetRow(const TVelRecordset& DataSet, int ViewRow);
// A parameter string with every field of one view row under its short name.
QVariant VelShortNameRowParamstr(const TVelRecordset& DataSet, int ViewRow);
// Adds "查询" to the window's grants ("功能信息.功能权限"), so the actions
// granted as "查询" run whatever the user's grants of the function list.
void VelGrantQueryActions(TVelParameters& Global);

class TVelSelectionForm : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TVelSelectionForm, TVelFunctionForm)

public:
  TVelSelectionForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelSelectionForm() override;

  // The where text of the first query after the window is shown (empty: the
  // selected tree node's action, else every record).
  QString WhereString() const { return FWhereString; }
  void SetWhereString(const QString& Value) { FWhereString = Value; }
  // A condition joined to every query of the window.
  QString AppendWhereString() const { return FAppendWhereString; }
  void SetAppendWhereString(const QString& Value) { FAppendWhereString = Value; }
  bool MultiSelect() const { return FMultiSelect; }
  // Also shows or hides the main grid's check column.
  void SetMultiSelect(bool Value);

  // Runs the query: the session's where and having texts joined with
  // AppendWhereString and the filter panel's texts for this one query (the
  // session keeps its own texts). False when it failed.
  bool QueryData();
  bool Refresh() override { return QueryData(); }
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;

  // The main grid's current row with every field under its short name.
  QVariant RetParamstr() const;
  // The ticked rows (multi-select) or a copy of the current row.
  TVelRecordsetPtr SelectedRows();

  // What the window's controls do (public so that tests drive them).
  void tm_delayTimer();
  // Closes with OK when a row is chosen (ticked in multi-select).
  virtual void tbOKClick();
  void tbRefreshClick() { DoNodeClick(nullptr); }
  void tbCloseClick();
  void GridDblClick();
  // Enter confirms (ticking the row in multi-select); Space ticks it.
  // True when the key was taken.
  bool GridKeyPress(int Key);

  TVELDBGrids* Grid() const { return FGrid; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  IVelActionGrid* ActionGrid() { return &FActionGrid; }
  QToolBar* ToolBar() const { return tbButtons; }
  QTimer* DelayTimer() const { return tm_delay; }
  QString TableName() const { return FTableName; }
  QLabel* StatusPanel(int Index) const { return FStatusPanels[Index]; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  // A schema of the window's function built for this window and attached;
  // the main grid gets the window's parameters.
  void AttachOwnSchema();
  // The common set-up of FormInit after the schema and the main grid's
  // definition: managers, quick filter, grants, table name, icon.
  void InitSelection(QWidget* FilterPanel);
  // New rows of a query or a node in the main grid.
  virtual void ShowRows(const QVariant& Rows);
  // A click in a cell of the main grid.
  virtual void GridCellClick() {}
  // The place where the window opens: the saved one, else the screen less
  // 300 x 150, centred.
  void PlaceWindow();

  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

  QVBoxLayout* FWorkLayout;  // the strip and the main grid; kinds add below
  QWidget* pnl_frm;
  QWidget* pnl_body;
  QWidget* pnl_strip;
  QWidget* pnl_quick_filter;
  QWidget* pnl_filter;
  QToolBar* tbButtons;
  QAction* tbRefresh;
  QAction* tbOK;
  QAction* tbClose;
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  QLabel* FStatusPanels[3];
  QTimer* tm_delay;
  QString FTableName;
  // What "确定" says in multi-select without a ticked row.
  QString FNoTickText = QStringLiteral("请勾选所需的记录。");

private:
  void TickCurrentRow();

  QString FWhereString;
  QString FAppendWhereString;
  bool FMultiSelect = false;
  bool FPlaced = false;
};
