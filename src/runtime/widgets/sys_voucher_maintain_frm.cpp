/*
 * Fits the general maintain window to vouchers: it supplies a schema switched to the voucher type,
 * takes the list grid from that schema, filters by voucher id and sends the query to the voucher
 * object. The button actions get the id of the current row, and a double click chooses between
 * adding and modifying.
 */
#include "runtime/widgets/sys_voucher_maintain_frm.h"

#include "core/cio_sys_voucher.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/widgets/VelSuiteLocation.h"

Tfrm_sys_voucher_maintain::Tfrm_sys_voucher_maintain(QWidget* AOwner, bool IsMdiChild)
    : Tfrm_sys_maintain(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("单据维护"));
}

std::shared_ptr<TVelFunctionSchema> Tfrm_sys_voucher_maintain::MakeFunctionSchema() {
  std::shared_ptr<TVelFunctionSchema> schema = FFunctionSchema;
  if (!schema) {
    schema = std::make_shared<TVelFunctionSchema>();
    // The global values go in before Initialize; a schema that was already attached skips both and
    // only has its type set.
    schema->SetGlobalParamstr(GlobalParamstr());
    schema->Initialize();
  }
  schema->SetFunctionType(ftVoucher);
  return schema;
}

TVelGridInfo* Tfrm_sys_voucher_maintain::ListGridInfo() const { return FFunctionSchema->Grids().VoucherHeader(); }

void Tfrm_sys_voucher_maintain::SetRecordQuery(qint64 RefId) {
  // For a table t and RefId 15 the filter reads "t.vid = 15".
  SessionParam().SetValue(QStringLiteral("wherestr"), TableName() + QStringLiteral(".vid = ") + QString::number(RefId));
  SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("单头查询"));
}

int Tfrm_sys_voucher_maintain::RemoteQuery(const QVariant& Session) {
  Tcio_sys_voucher proxy(VelSuiteLocation(*GlobalParam));
  return proxy.QueryHead(GlobalParamstr(), RecordParamstr(), Session, rstno, rststr, rstrs);
}

void Tfrm_sys_voucher_maintain::AddButtonSessionValues(TVelParameters& Session) const {
  // The grid's field carries the table's name as a prefix ("t_vid"), while the session key is the
  // plain "vid".
  Session.SetValue(QStringLiteral("vid"), ActionGridAdapter().GridFieldValue(TableName() + QStringLiteral("_vid")));
}

void Tfrm_sys_voucher_maintain::GridDblClick() {
  UpdateButtonState();
  InvokeAction(ActionGridAdapter().GridRowIsEmpty() ? QStringLiteral("增加") : QStringLiteral("修改"));
}
