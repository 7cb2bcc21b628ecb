#pragma once
// "单据维护": the window of a voucher function. It is the maintain window
// listing one row per voucher head: its own schema (built for the window,
// of the voucher type), the schema's "VoucherHeader" grid, and the heads
// queried through the voucher object. Entry, viewing and status changes of
// a voucher are the actions its buttons run.
#include "runtime/widgets/sys_maintain_frm.h"

class Tfrm_sys_voucher_maintain : public Tfrm_sys_maintain {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_voucher_maintain, Tfrm_sys_maintain)

public:
  Tfrm_sys_voucher_maintain(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  // No row: "增加"; otherwise always "修改".
  void GridDblClick() override;

protected:
  // A schema of its own, never the cache's, since its type changes to a
  // voucher (a schema attached before is kept, with that type).
  std::shared_ptr<TVelFunctionSchema> MakeFunctionSchema() override;
  // "VoucherHeader" ("未找到单据头GRID的定义信息。" without it).
  TVelGridInfo* ListGridInfo() const override;
  // "<table>.vid = n" with the operation "单头查询".
  void SetRecordQuery(qint64 RefId) override;
  // Tcio_sys_voucher.QueryHead.
  int RemoteQuery(const QVariant& Session) override;
  // An empty operation name stays empty.
  QString DefaultQueryOperation() const override { return QString(); }
  // A node's session holds the row without the table's name.
  QString NodeOperationTable() const override { return QString(); }
  // The related functions stay usable: the first tab's child is made and
  // refreshed at once, and follows every row; the panel is 270 px high.
  bool RelFunctionsAlwaysEnabled() const override { return true; }
  int ChildPanelHeight() const override { return 270; }
  // The voucher of the row ("vid") for the voucher actions.
  void AddButtonSessionValues(TVelParameters& Session) const override;
};
