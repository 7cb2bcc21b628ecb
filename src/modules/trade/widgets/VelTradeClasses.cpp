#include "modules/trade/widgets/VelTradeClasses.h"

#include "modules/trade/widgets/CsmDispatchConfirm.h"
#include "modules/trade/widgets/CsmReturnConfirm.h"
#include "modules/trade/widgets/HsmVisitProperty.h"
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "modules/trade/widgets/LedInvoiceCalcCost.h"
#include "modules/trade/widgets/ifm_inventory_calc.h"
#include "modules/trade/widgets/MekStkTrxDetailIssInsert.h"
#include "modules/trade/widgets/MekStkTrxDetailIssLoadFromExcel.h"
#include "modules/trade/widgets/MekStkTrxDetailIssueCapture_frm.h"
#include "modules/trade/widgets/StkTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/smlt_stk_download.h"
#include "modules/trade/widgets/smlt_stk_upload.h"
#include "modules/trade/widgets/StkPickLoadFromDevice.h"
#include "modules/trade/widgets/StkTrxDetailDrawCapture_frm.h"
#include "modules/trade/widgets/StkTrxDetailIssByBom.h"
#include "modules/trade/widgets/stk_trx_detail_scan_frm.h"
#include "modules/trade/widgets/LblLabelExchange.h"
#include "modules/trade/widgets/LblProductGenLabel.h"
#include "modules/trade/widgets/LblProductPrintLabel.h"
#include "modules/trade/widgets/LblProductCopy.h"
#include "modules/trade/widgets/stk_trx_detail_check_adjust.h"
#include "core/VelClassRegistry.h"

void RegisterTradeClasses() {
  // The module's windows and actions, by class name.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TMekStkTrxDetailIssInsert>();
  r.RegisterClass<TMekStkTrxDetailIssLoadFromExcel>();
  r.RegisterClass<TfrmMekStkTrxDetailIssueCapture>();
  r.RegisterClass<TfrmMekStkTrxDetailCaptureByCsmDispatch>();
  r.RegisterClass<TfrmStkTrxDetailCaptureFromPurchase>();
  r.RegisterClass<TfrmSalShipNotifyCapture>();
  r.RegisterClass<Tfrm_qcm_item_check_capture>();
  r.RegisterClass<THsmVisitProperty>();
  r.RegisterClass<TCsmReturnConfirm>();
  r.RegisterClass<TCsmDispatchConfirm>();
  r.RegisterClass<TInvTrxDetailCalc>();
  r.RegisterClass<TfrmInvTrxDetailCalc>();
  r.RegisterClass<TfrmInvTrxDetailCalcSet>();
  r.RegisterClass<TMekInvTrxDetailCalc>();
  r.RegisterClass<Tfrm_mek_inventory_calc>();
  r.RegisterClass<Tfrm_mek_inventory_calc_set>();
  r.RegisterClass<Tacc_inventory_calc>();
  r.RegisterClass<Tfrm_acc_inventory_calc>();
  r.RegisterClass<Tfrm_acc_inventory_calc_set>();
  r.RegisterClass<Tifm_inventory_calc>();
  r.RegisterClass<Tfrm_ifm_inventory_calc>();
  r.RegisterClass<Tfrm_ifm_inventory_calc_set>();
  r.RegisterClass<TLedInvoiceCalcCost>();
  r.RegisterClass<Tfrm_led_invoice_calc>();
  r.RegisterClass<Tfrm_led_invoice_calc_set>();
  r.RegisterClass<TSmltDownloadStkPrepare>();
  r.RegisterClass<Tsmlt_stk_adj_download>();
  r.RegisterClass<Tsmlt_stk_ini_download>();
  r.RegisterClass<Tsmlt_stk_pur_download>();
  r.RegisterClass<Tsmlt_stk_sal_download>();
  r.RegisterClass<TSmltUploadStkBox>();
  r.RegisterClass<Tsmlt_stk_adj_upload>();
  r.RegisterClass<Tsmlt_stk_draw_upload>();
  r.RegisterClass<Tsmlt_stk_ini_upload>();
  r.RegisterClass<Tsmlt_stk_iss_upload>();
  r.RegisterClass<Tsmlt_stk_pur_upload>();
  r.RegisterClass<Tsmlt_stk_rec_upload>();
  r.RegisterClass<Tsmlt_stk_sal_upload>();
  r.RegisterClass<TStkPickLoadFromDevice>();
  r.RegisterClass<TStkTrxDetailIssByBom>();
  r.RegisterClass<TfrmStkTrxDetailDrawCapture>();
  r.RegisterClass<Tfrm_stk_trx_detail_scan_rec>();
  r.RegisterClass<Tfrm_stk_trx_detail_scan_iss>();
  r.RegisterClass<TLblLabelExport>();
  r.RegisterClass<TLblLabelImport>();
  r.RegisterClass<TLblProductGenLabel>();
  r.RegisterClass<TLblProductPrintLabel>();
  r.RegisterClass<TLblProductCopy>();
  r.RegisterClass<Tstk_trx_detail_iss_check_adjust>();
  r.RegisterClass<Tstk_trx_detail_rec_check_adjust>();
}
