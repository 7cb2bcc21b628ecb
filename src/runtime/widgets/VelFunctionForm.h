#pragma once
// The base of every schema-driven window: it takes the schema of its
// function from the session's schema cache when it initialises.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <memory>

class TVelFunctionSchema;
class QLabel;
class TVELDBGrids;
class TVelDBGrid;

class TVelFunctionForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelFunctionForm, TVelForm)

public:
  using TVelForm::TVelForm;
  bool FormInit() override;
  const std::shared_ptr<TVelFunctionSchema>& FunctionSchema() const { return FFunctionSchema; }

protected:
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
};

// The standard window of an entity function: the records of the
// function's data object in a read-only list.
class Tfrm_sys_maintain : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_maintain, TVelFunctionForm)

public:
  Tfrm_sys_maintain(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_maintain() override;
  bool FormInit() override;
  bool PerformInvokeRefresh() override;
  // Reads the records again.
  bool Query();
  TVELDBGrids* Grid() const { return FGrid; }
  // The schema-driven grid over Grid(): the schema's "Default" grid, else
  // the columns of the data object's elements.
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }

private:
  QLabel* FStatus;
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  bool FColumnsFitted = false;
};
