/*
 * Issues stock for each row of a hand-over run, in two windows that differ in their base class.
 * Both follow the same order: BeforeGenerate creates the proxy, GenerateRecord uses it through
 * VelFifoIssueRow for one row, and AfterGenerate destroys it.
 */
#include "modules/trade/widgets/MekStkTrxDetailIssueCapture_frm.h"

#include "core/cio_mek_stk_special.h"

namespace MekStkTrxDetailIssueCaptureImpl {
std::unique_ptr<Tcio_mek_stk_special> MakeProxy(Tfrm_sys_capture& Form) {
  // Not silent: a refused issue shows the server's message.
  return std::make_unique<Tcio_mek_stk_special>(Form.Globals().GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
}
}  // namespace MekStkTrxDetailIssueCaptureImpl

// Leaves the answer in the form's own rstno, rststr and rstrs, and appends to the grid only when
// the call returned 1.
bool VelFifoIssueRow(Tfrm_sys_capture& Form, Tcio_mek_stk_special& Proxy) {
  if (Proxy.FIFOIssue(Form.GlobalParamstr(), Form.RecordParamstr(), Form.CaptureParam().Str(), Form.rstno, Form.rststr, Form.rstrs) != 1)
    return false;
  Form.AppendGeneratedRecord(Form.rstrs, true);
  return true;
}

TfrmMekStkTrxDetailIssueCapture::TfrmMekStkTrxDetailIssueCapture(QWidget* AOwner, bool IsMdiChild)
    : Tfrm_sys_capture(AOwner, IsMdiChild) {}
// Defined here because destroying the unique_ptr needs the complete proxy type, which the header
// only forward declares.
TfrmMekStkTrxDetailIssueCapture::~TfrmMekStkTrxDetailIssueCapture() = default;

void TfrmMekStkTrxDetailIssueCapture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  cio_mek_stk_special = MekStkTrxDetailIssueCaptureImpl::MakeProxy(*this);
}

// Without a proxy, that is before BeforeGenerate or after AfterGenerate, the row fails. The abort
// flag is left untouched.
bool TfrmMekStkTrxDetailIssueCapture::GenerateRecord(bool&) {
  return cio_mek_stk_special && VelFifoIssueRow(*this, *cio_mek_stk_special);
}

void TfrmMekStkTrxDetailIssueCapture::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_mek_stk_special.reset();
}

TfrmMekStkTrxDetailCaptureByCsmDispatch::TfrmMekStkTrxDetailCaptureByCsmDispatch(QWidget* AOwner, bool IsMdiChild)
    : Tfrm_sys_data_capture(AOwner, IsMdiChild) {}
TfrmMekStkTrxDetailCaptureByCsmDispatch::~TfrmMekStkTrxDetailCaptureByCsmDispatch() = default;

void TfrmMekStkTrxDetailCaptureByCsmDispatch::BeforeGenerate() {
  Tfrm_sys_data_capture::BeforeGenerate();
  cio_mek_stk_special = MekStkTrxDetailIssueCaptureImpl::MakeProxy(*this);
}

bool TfrmMekStkTrxDetailCaptureByCsmDispatch::GenerateRecord(bool&) {
  return cio_mek_stk_special && VelFifoIssueRow(*this, *cio_mek_stk_special);
}

void TfrmMekStkTrxDetailCaptureByCsmDispatch::AfterGenerate() {
  Tfrm_sys_data_capture::AfterGenerate();
  cio_mek_stk_special.reset();
}
