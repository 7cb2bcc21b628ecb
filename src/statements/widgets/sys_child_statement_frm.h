#pragma once
// The read-only pane of a related function below a list: the child records
// of the parent's current row, queried through the function's data SQL
// with the key condition, and the function's buttons on them.
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/VelRelChildForm.h"

#include <memory>

class QAction;
class QToolBar;
class TVELDBGrids;
class TVelDBGrid;

class Tfrm_sys_child_statement : public TVelRelChildForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_child_statement, TVelRelChildForm)

public:
  explicit Tfrm_sys_child_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_child_statement() override;

  bool FormInit() override;
  // The session gets the key values, "wherestr" = Where as it stands and
  // "会话信息.Sql字符串" = the function's data SQL.
  void RefreshByWhere(const QString& Where) override;
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void SetIsModal(bool Value) override;

  TVelParameters& SpecialParam() { return FSpecialParam; }
  TVELDBGrids* Grid() const { return FGrid; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  QToolBar* ToolBar() const { return tbButtons; }
  QAction* RefreshButton() const { return tbRefresh; }
  QAction* CloseButton() const { return tbClose; }

private:
  QToolBar* tbButtons;
  QAction* tbRefresh;
  QAction* tbClose;
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  TVelParameters FSpecialParam;
};
