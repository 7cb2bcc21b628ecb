#pragma once
// A statement in one schema grid that switches to the advanced (grouped)
// query when query options are set ("查询选项.GroupBy字段",
// "查询选项.多栏展开基准字段") and then shows only the grouped columns.
// The options' defaults are the system parameters "<所属系统>.默认分组字段"
// and "<所属系统>.默认多栏字段".
#include "runtime/widgets/VelGridActionAdapter.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class TVelDBGrid;
class TVelGridColumnInfo;

class TVelGridStatementForm : public TVelBaseStatementForm {
  Q_OBJECT
  VEL_CLASS(TVelGridStatementForm, TVelBaseStatementForm)

public:
  explicit TVelGridStatementForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelGridStatementForm() override;

  static QString GroupByOption() { return QStringLiteral("查询选项.GroupBy字段"); }
  static QString MultiColumnOption() { return QStringLiteral("查询选项.多栏展开基准字段"); }

  // The standard query without options, else the advanced one; on success
  // the rows replace the grid's. False when the query failed.
  bool RefreshData();
  bool Refresh() override { return RefreshData(); }
  // The grid's column filter: with group-by fields only they, the
  // statistic fields and never the multi-column base field are made.
  void BeforeCreateColumn(TVelDBGrid* Sender, const TVelGridColumnInfo* Column, bool& Cancel);
  // The two options from their system-parameter defaults.
  void SetDefaultQueryOptions();

  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;
  void DoFilterChanged(int Kinds);

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FLayout.grd_sys_statement; }
  QToolBar* ToolBar() const { return FLayout.tbButtons; }
  IVelActionGrid* ActionGrid() { return &FActionGrid; }
  QLabel* CountLabel() const { return FLayout.Status; }
  // How many times the grid's columns were rebuilt for changed options.
  int ColumnRebuilds() const { return FColumnRebuilds; }
  // A toolbar action's arParameter: options compared, columns rebuilt only
  // when they changed (capitals ignored), then the query.
  void ApplyOptions(const QVariant& Output);

protected:
  // Lays the window out and makes the schema grid over its grid control.
  void CreateStatementLayout();
  // Wires the grid (double-click, selection).
  void ConnectGrid();
  void ShowRows(const QVariant& Rows);
  bool eventFilter(QObject* watched, QEvent* e) override;

  TVelStatementLayout FLayout;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  int FColumnRebuilds = 0;

private:
  TVelStatementHooks Hooks();
};
