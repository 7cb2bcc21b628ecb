#pragma once
// The plain data list below a list: the related function's rows for the
// parent's current row, read-only, without a toolbar. It queries with
// parameter sets of its own; closing it frees it.
#include "runtime/widgets/VelRelChildForm.h"

#include <memory>

class TVELDBGrids;
class TVelDBGrid;

class Tfrm_sys_child_data_list : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_child_data_list, TVelRelChildForm)

public:
  explicit Tfrm_sys_child_data_list(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_child_data_list() override;

  bool FormInit() override;
  // The own session gets "wherestr" = " WHERE " + Where (nothing for an
  // empty Where) and "会话信息.Sql字符串" = the function's data SQL.
  void RefreshByWhere(const QString& Where) override;

  TVelParameters& ListRecordParam() { return FRecordParam; }
  TVelParameters& ListSessionParam() { return FSessionParam; }
  TVELDBGrids* Grid() const { return FGrid; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
};
