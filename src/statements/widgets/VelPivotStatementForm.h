#pragma once
// The logic of a multi-column statement: one grid row per group, each
// result field spread over the value combinations of the dimension fields
// ("多栏维度设置"), with optional total columns. The columns are laid out
// once from the data dictionaries (VelPivotLayout); the business server's
// pivot query answers fields named like them.
#include "runtime/widgets/VelGridActionAdapter.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class TVelDBGrid;
class TVelGridInfo;

class TVelPivotStatementForm : public TVelBaseStatementForm {
  Q_OBJECT
  VEL_CLASS(TVelPivotStatementForm, TVelBaseStatementForm)

public:
  explicit TVelPivotStatementForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelPivotStatementForm() override;

  // A new grid control for the expanded layout (none here).
  virtual TVELDBGrids* CreateGridControl() { return nullptr; }
  // The pivot query with the filter panel's conditions merged into a
  // working copy of the session; its rows shown. False when it failed.
  virtual bool RunPivotQuery();

  // Frees the grid and its control, then lays the columns out again from
  // SourceLayout (the schema's default grid).
  void BuildGrid(const TVelGridInfo* SourceLayout);
  // The configuration from the function parameter "多栏维度设置" and the
  // elements, the dictionaries loaded in one call, the columns expanded
  // and the grid made. Raises the layout's messages.
  void BuildPivotLayout(const TVelGridInfo& SourceLayout);
  void CreatePivotGrid(const TVelGridInfo& Layout);
  // No rows clear the grid; a running balance over snake head and tail
  // columns; the grid gets the session values.
  void ShowPivotResult(const QVariant& Recordset);

  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;
  void DoFilterChanged(int Kinds);
  bool Refresh() override { return RunPivotQuery(); }

  const TVelGridInfo* GridInfo() const { return FGridInfo.get(); }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FGridControl; }

protected:
  TVelStatementHooks Hooks();
  // "共 n 条记录" under the grid (none here).
  virtual void ShowCount() {}

  std::unique_ptr<TVelGridInfo> FGridInfo;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVELDBGrids* FGridControl = nullptr;  // owned by its parent widget
  TVelGridActionAdapter FActionGrid;
};
