#pragma once
// Hand-over windows of the chain stores' stock issues: every ticked source
// row becomes an issue taken first-in-first-out by the business server
// (Tcio_mek_stk_special.FIFOIssue), whose rows (one per lot) go to the
// target grid. A refused row stays listed and ticked, after the proxy's
// warning; the run goes on with the next one.
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_data_capture_frm.h"

#include <memory>

class Tcio_mek_stk_special;

// The issue of the current row of a hand-over run through Proxy: the
// window's global and record values, its capture values as the session.
bool VelFifoIssueRow(Tfrm_sys_capture& Form, Tcio_mek_stk_special& Proxy);

class TfrmMekStkTrxDetailIssueCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMekStkTrxDetailIssueCapture, Tfrm_sys_capture)

public:
  explicit TfrmMekStkTrxDetailIssueCapture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmMekStkTrxDetailIssueCapture() override;
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  void AfterGenerate() override;

private:
  std::unique_ptr<Tcio_mek_stk_special> cio_mek_stk_special;  // for one run
};

// The same along the data relation from the store cashier's dispatches.
class TfrmMekStkTrxDetailCaptureByCsmDispatch : public Tfrm_sys_data_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMekStkTrxDetailCaptureByCsmDispatch, Tfrm_sys_data_capture)

public:
  explicit TfrmMekStkTrxDetailCaptureByCsmDispatch(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmMekStkTrxDetailCaptureByCsmDispatch() override;
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  void AfterGenerate() override;

private:
  std::unique_ptr<Tcio_mek_stk_special> cio_mek_stk_special;
};
