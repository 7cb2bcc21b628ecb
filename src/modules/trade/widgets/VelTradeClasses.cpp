/*
 * Enters the module's classes into the registry that VelClassRegistry() returns, with one
 * RegisterClass call per type. No name is written out: each call passes the type alone, as a
 * template argument, so the registry has to work from the type itself. That needs the class to be
 * declared by one of the includes above, and a new entry therefore goes together with its header.
 * The function returns nothing and checks nothing, so a class left off the list causes no error
 * here.
 */
#include "modules/trade/widgets/VelTradeClasses.h"

#include "modules/trade/widgets/CatSellPay.h"
#include "modules/trade/widgets/UamFeeApportion.h"
#include "modules/trade/widgets/CsmDispatchConfirm.h"
#include "modules/trade/widgets/CsmFrontCashier_frm.h"
#include "modules/trade/widgets/CsmReturn_frm.h"
#include "modules/trade/widgets/CsmReturnConfirm.h"
#include "modules/trade/widgets/HsmVisitProperty.h"
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "modules/trade/widgets/LedInvoiceCalcCost.h"
#include "modules/trade/widgets/ifm_inventory_calc.h"
#include "modules/trade/widgets/MekStkTrxDetailIssInsert.h"
#include "modules/trade/widgets/MekStkTrxDetailIssLoadFromExcel.h"
#include "modules/trade/widgets/MekStkTrxDetailIssueCapture_frm.h"
#include "modules/trade/widgets/StkTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/BookPrice.h"
#include "modules/trade/widgets/InvTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/InvTrxDetailRecCalc.h"
#include "modules/trade/widgets/OemBookSetCheckNo.h"
#include "modules/trade/widgets/PurOrderSetSuggestQty.h"
#include "modules/trade/widgets/SalBookCostCalc.h"
#include "modules/trade/widgets/SalOrderPrice.h"
#include "modules/trade/widgets/SalTrxDetailIssDetail.h"
#include "modules/trade/widgets/UamCostCalc_frm.h"
#include "modules/trade/widgets/VelBookRowAction.h"
#include "modules/trade/widgets/oom_all_finish.h"
#include "modules/trade/widgets/acc_inventory_set_cost.h"
#include "modules/trade/widgets/smlt_stk_download.h"
#include "modules/trade/widgets/smlt_stk_upload.h"
#include "modules/trade/widgets/StkPickLoadFromDevice.h"
#include "modules/trade/widgets/StkTrxDetailDrawCapture_frm.h"
#include "modules/trade/widgets/StkTrxDetailIssByBom.h"
#include "modules/trade/widgets/stk_trx_detail_scan_frm.h"
#include "modules/trade/widgets/LblLabelDesign.h"
#include "modules/trade/widgets/LblLabelExchange.h"
#include "modules/trade/widgets/LblProductGenLabel.h"
#include "modules/trade/widgets/LblProductPrintLabel.h"
#include "modules/trade/widgets/LblProductCopy.h"
#include "modules/trade/widgets/stk_trx_detail_check_adjust.h"
#include "modules/trade/widgets/VipCardDesk.h"
#include "modules/trade/widgets/smlt_stk_check_list.h"
#include "modules/trade/widgets/stk_trx_detail_single_capture_frm.h"
#include "core/VelClassRegistry.h"

// Classes are registered under their own names, so renaming one in its header also changes the
// name it is found by; a text elsewhere that names the class has to follow.
void RegisterTradeClasses() {
  // The module's windows and actions, by class name.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TMekStkTrxDetailIssInsert>();
  r.RegisterClass<TMekStkTrxDetailIssLoadFromExcel>();
  r.RegisterClass<TfrmMekStkTrxDetailIssueCapture>();
  // No include above is named after this class, nor after TfrmSalShipNotifyCapture or
  // Tfrm_qcm_item_check_capture below. A header may declare several classes, so compare its
  // contents with this list before dropping an include that looks unused.
  r.RegisterClass<TfrmMekStkTrxDetailCaptureByCsmDispatch>();
  r.RegisterClass<TfrmStkTrxDetailCaptureFromPurchase>();
  r.RegisterClass<TfrmSalShipNotifyCapture>();
  r.RegisterClass<Tfrm_qcm_item_check_capture>();
  r.RegisterClass<THsmVisitProperty>();
  r.RegisterClass<TCsmReturnConfirm>();
  r.RegisterClass<TCsmDispatchConfirm>();
  // From here to Tfrm_led_invoice_calc_set the entries come in threes: a class, a Tfrm class and a
  // second Tfrm class whose name ends in Set or _set. Each is registered by itself, so another
  // group of this kind takes three lines.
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
  r.RegisterClass<TfrmCsmFrontCashier>();
  r.RegisterClass<TfrmCsmReturn>();
  r.RegisterClass<TCatSellPay>();
  r.RegisterClass<Tacc_inventory_set_cost>();
  r.RegisterClass<TInvTrxDetailRecCalc>();
  // A call covers exactly the type it names. The ByProduct and ByInventory classes need their own
  // lines, whatever they may inherit from this one.
  r.RegisterClass<TSalBookCostCalc>();
  r.RegisterClass<TSalBookCostCalcByProduct>();
  r.RegisterClass<TSalBookCostCalcByInventory>();
  r.RegisterClass<TPurOrderSetSuggestQty>();
  r.RegisterClass<TfrmPurOrderSetSuggestQtySet>();
  r.RegisterClass<TfrmInvTrxDetailCaptureFromPurchase>();
  r.RegisterClass<Tsal_order_price_mgr>();
  r.RegisterClass<TSalOrderSetPrice>();
  r.RegisterClass<TSalTrxDetailSetPrice>();
  r.RegisterClass<TfrmUamMaterialPriceCalc>();
  r.RegisterClass<TfrmUamProductCostCalc>();
  r.RegisterClass<Tpur_book_set_invno>();
  r.RegisterClass<Tpur_book_set_invunit>();
  r.RegisterClass<Tsal_book_set_invunit>();
  r.RegisterClass<Tpur_book_update_grade>();
  r.RegisterClass<Tsal_book_verify>();
  r.RegisterClass<Tpur_supplier_init_set>();
  r.RegisterClass<Tsal_custom_init_set>();
  r.RegisterClass<Toom_all_finish>();
  r.RegisterClass<Toom_all_unfinish>();
  r.RegisterClass<Tsal_book_set_price>();
  r.RegisterClass<Tpur_book_set_price>();
  r.RegisterClass<TOemBookSetCheckNo>();
  r.RegisterClass<TSalTrxDetailIssDetail>();
  // The downloads and the uploads below are not mirror images: draw, iss and rec have an upload
  // entry only, so do not derive one list from the other.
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
  r.RegisterClass<TLblLabelDesign>();
  // These six are the actions of VipCardDesk.cpp. The dialogs they open are not listed, because
  // the Execute methods there create them directly as local objects.
  r.RegisterClass<TVipCardIssue>();
  r.RegisterClass<TVipCardCharge>();
  r.RegisterClass<TVipCardCancel>();
  r.RegisterClass<TVipCardResetPassword>();
  r.RegisterClass<TVipCardSync>();
  r.RegisterClass<TVipCardExchange>();
  r.RegisterClass<Tsmlt_stk_gen_check_list>();
  r.RegisterClass<Tsmlt_stk_load_check_list>();
  // This pair and the next differ in spelling only: TfrmStkTrxDetailSingleRecCapture and
  // Tfrm_stk_trx_detail_single_rec_capture are separate identifiers, so neither line repeats the
  // other and both have to stay.
  r.RegisterClass<TfrmStkTrxDetailSingleRecCapture>();
  r.RegisterClass<TfrmStkTrxDetailSingleIssCapture>();
  r.RegisterClass<Tfrm_stk_trx_detail_single_rec_capture>();
  r.RegisterClass<Tfrm_stk_trx_detail_single_iss_capture>();
  r.RegisterClass<TUamFeeApportion>();
}
