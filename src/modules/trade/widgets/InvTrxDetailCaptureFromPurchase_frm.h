#pragma once
// Stock receipts from purchase lines in any currency: each line's price and
// amount are turned into the home currency at the rate of its currency
// (asked once per currency in a run, see TVelCurrencyRates), the fee joins
// the amount, and the unit price becomes amount ÷ quantity to 4 places.
#include "modules/trade/widgets/VelCostRowRun.h"
#include "workflow/widgets/sys_capture_frm.h"

class TfrmInvTrxDetailCaptureFromPurchase : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmInvTrxDetailCaptureFromPurchase, Tfrm_sys_capture)

public:
  explicit TfrmInvTrxDetailCaptureFromPurchase(QWidget* AOwner = nullptr, bool IsMdiChild = false)
      : Tfrm_sys_capture(AOwner, IsMdiChild) {}
  // A new run asks every rate again.
  void BeforeGenerate() override;
  void AfterGenerate() override;
  // The line's values converted; false (the run ends) when a rate or the
  // input form is cancelled.
  bool InputCaptureParams() override;

private:
  TVelCurrencyRates FExchangeRates;
};
