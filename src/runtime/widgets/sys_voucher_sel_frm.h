#pragma once
// "单据选择": the vouchers of another function in a modal window, the
// heads in the upper grid ("VoucherHeader") and, on the tab "单据明细", the
// detail rows of the clicked head ("Default" grid, queried with the
// operation "明细查询"). The caller gets the chosen head and its lines.
#include "runtime/widgets/VelSelectionForm.h"

class QTabWidget;

class Tfrm_sys_voucher_sel : public TVelSelectionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_voucher_sel, TVelSelectionForm)

public:
  Tfrm_sys_voucher_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_voucher_sel() override;

  // Raises "未找到单据头GRID的定义信息。" without a "VoucherHeader" grid; the
  // detail tab is hidden without a "Default" grid.
  bool FormInit() override;

  bool HasDetail() const { return FHasDetail; }
  // The ticked heads (multi-select) or a copy of the current head.
  TVelRecordsetPtr SelectedHead() { return SelectedRows(); }
  // The detail rows shown for the current head; the head again when the
  // function has no detail grid.
  TVelRecordsetPtr SelectedDetail();
  // Queries the lines of the current head (what a click on a head does).
  void QueryDetail();

  TVELDBGrids* DetailGrid() const { return FDetailGrid; }
  QTabWidget* DetailPages() const { return pgcDetail; }

protected:
  void ShowRows(const QVariant& Rows) override;
  void GridCellClick() override { QueryDetail(); }
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QTabWidget* pgcDetail;
  TVELDBGrids* FDetailGrid;
  std::unique_ptr<TVelDBGrid> FDetailDBGrid;
  bool FHasDetail = false;
};
