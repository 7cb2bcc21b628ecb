#pragma once
// "关联列表": the plain related-function pane. It lists the child
// function's default grid (the key columns hidden) for the parent's
// current row; the list is read-only and shows its record count.
#include "runtime/widgets/VelRelChildForm.h"

#include <memory>

class QLabel;
class TVELDBGrids;
class TVelDBGrid;

class Tfrm_sys_rel_list : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_rel_list, TVelRelChildForm)

public:
  explicit Tfrm_sys_rel_list(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_rel_list() override;

  // Builds the child's own schema (so that hiding the key columns touches
  // no cached one) and the grid.
  bool FormInit() override;
  // Queries the child function with the where clause; the rows replace
  // the grid's, an error is shown in a box "信息" and leaves them.
  void RefreshByWhere(const QString& Where) override;
  void SetCanUse(bool Value) override;

  TVELDBGrids* Grid() const { return FGrid; }
  QLabel* CountLabel() const { return FStatus; }
  // The where clause of the last refresh.
  QString LastWhere() const { return FLastWhere; }

private:
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  QLabel* FStatus;
  QString FLastWhere;
};
