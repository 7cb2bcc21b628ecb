#pragma once
// "单据审核": the lines of one voucher (its "vid" in the window's session)
// with a tick each that stands for the line's audit flag (hChecked "是"),
// the voucher's head above them when the function has the form "GAF", and
// the box "审核" below that audits or un-audits every line at once. Every
// change goes to the server line by line under the operation "审核".
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QCheckBox;
class QLabel;
class QToolBar;
class TVELDBGrids;
class TVelDBGrid;
class TVelFlatEditor;
class TVelGridInfo;
class Tcio_sys_data;

class Tfrm_sys_voucher_audit_detail : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_voucher_audit_detail, TVelFunctionForm)

public:
  explicit Tfrm_sys_voucher_audit_detail(QWidget* AOwner = nullptr);
  ~Tfrm_sys_voucher_audit_detail() override;

  bool FormInit() override;

  // The head from the session, then the lines of the session's "vid"
  // (what showing the window does).
  void RefreshVoucher();
  // The lines of the voucher, each ticked after its audit flag.
  bool QueryRows();
  // A click on the tick of the current row: that line audited or not.
  void RowTickClick();
  // A click on the box: every line audited or not, as the box now says.
  void chk_auditClick();
  // The box ticked when every line is audited.
  void SyncCheckBox();

  // The table of the head ("数据信息.表名") and the table of the lines (the
  // head's in a voucher kept in one table).
  QString TableName() const { return FTableName; }
  QString LineTable() const { return FLineTable; }
  TVELDBGrids* Grid() const { return grd_sys_maintain; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVelFlatEditor* VoucherHeader() const { return FVoucherHeader.get(); }
  QCheckBox* AuditBox() const { return chk_audit; }
  QWidget* InfoPanel() const { return pnl_info; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void showEvent(QShowEvent* e) override;

private:
  // "<line table>_hChecked" of a view row is "是".
  bool RowAudited(int Row) const;
  // The row's values with the lines' prefix cut, and the audit call's values.
  void AuditSession(int Row, bool Audited, TVelParameters& Session) const;
  void SetRowAudit(int Row, bool Audited);

  QToolBar* tbButtons;
  QWidget* pnl_main;
  QWidget* pnl_info;
  QWidget* pnl_header = nullptr;
  TVELDBGrids* grd_sys_maintain;
  QCheckBox* chk_audit;
  QLabel* FStatusPanels[3];
  std::unique_ptr<TVelDBGrid> FDBGrid;
  std::unique_ptr<TVelFlatEditor> FVoucherHeader;
  std::unique_ptr<TVelGridInfo> FGridInfo;
  std::unique_ptr<Tcio_sys_data> FData;
  QString FTableName;
  QString FLineTable;
  bool FSyncing = false;
};
