/*
 * Rewrites price and amount in the shared capture parameters before the base class's input step
 * runs, using a rate cache that is emptied at both ends of a run.
 */
#include "modules/trade/widgets/InvTrxDetailCaptureFromPurchase_frm.h"

#include "core/VelParameters.h"

void TfrmInvTrxDetailCaptureFromPurchase::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  FExchangeRates.Clear();
}

void TfrmInvTrxDetailCaptureFromPurchase::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  FExchangeRates.Clear();
}

bool TfrmInvTrxDetailCaptureFromPurchase::InputCaptureParams() {
  TVelParameters& params = CaptureParam();
  TVelDecimal rate;
  if (!FExchangeRates.Rate(params.GetValue(QStringLiteral("sCurrency")).toString(), rate)) return false;
  TVelDecimal price = VelParamDecimal(params, QStringLiteral("nRecPrice")) * rate;
  const TVelDecimal amount = (VelParamDecimal(params, QStringLiteral("mRecAmt")) * rate + VelParamDecimal(params, QStringLiteral("mFee"))).Rounded(2);
  const TVelDecimal qty = VelParamDecimal(params, QStringLiteral("nRecQty"));
  // The fee is spread over the pieces: 3 pieces for 10.00 at rate 7 with fee 5 give 75.00 and a
  // price of 25. A zero quantity keeps the converted price.
  if (!qty.IsZero()) price = amount / qty;
  params.SetValue(QStringLiteral("nRecPrice"), price.Rounded(4).ToDouble());
  params.SetValue(QStringLiteral("mRecAmt"), amount.ToDouble());
  return Tfrm_sys_capture::InputCaptureParams();
}
