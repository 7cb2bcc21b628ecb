/*
 * Connects the trade module to the module registry in one pass. Proxy methods are first matched by
 * a "Class.Method" key to their handlers and to the tables they work on, then registered object by
 * object. After that come the table writers, queries and named operations of the module's parts,
 * some registered here one by one and others through the part's own registration function.
 */
#include "dorvane/modules/trade/VelTradeOperations.h"

#include "core/cio_base.h"
#include "dorvane/modules/trade/VelCostQueries.h"
#include "dorvane/modules/trade/VelCostingEngine.h"
#include "dorvane/modules/trade/VelRetailSale.h"
#include "dorvane/modules/trade/VelSalePayment.h"
#include "dorvane/modules/trade/VelFeeApportion.h"
#include "dorvane/modules/trade/VelOrderPrice.h"
#include "dorvane/modules/trade/VelStockLedger.h"
#include "dorvane/modules/trade/VelStockScan.h"
#include "dorvane/modules/trade/VelVipCardDesk.h"
#include "dorvane/modules/trade/VelVipCardKey.h"
#include "dorvane/objects/VelModuleOperations.h"

#include <QHash>

void RegisterTradeOperations() {
  // The objects of the trade proxies (cashier, membership cards, sale
  // vouchers, costing, chain-store stock), every method of each in its
  // interface's order; a method gets its handler as it is built.
  const QHash<QString, TVelMethodHandler> built{
      {QStringLiteral("Tcio_mek_stk_special.FIFOIssue"), VelStockLedger::FIFOIssue},
      {QStringLiteral("Tcio_acc_special.InvCalc"), TVelCostingEngine::InvCalcByCode},
      {QStringLiteral("Tcio_ifm_special.InvCalc"), TVelCostingEngine::InvCalcByCode},
      {QStringLiteral("Tcio_led_special.CalcIssCost"), TVelCostingEngine::InvCalcByCode},
      {QStringLiteral("Tcio_inv_special.InvCalc"), TVelCostingEngine::InvCalcByItem},
      {QStringLiteral("Tcio_inv_special.MekInvCalc"), TVelCostingEngine::MekInvCalc},
      {QStringLiteral("Tcio_csm_special.Pay"), VelRetailSale::Pay},
      {QStringLiteral("Tcio_csm_special.Return"), VelRetailSale::Return},
      {QStringLiteral("Tcio_cat_special.Pay"), VelSalePayment::Pay},
      {QStringLiteral("Tcio_vip_special.ExchangeVipCard"), VelVipCardDesk::ExchangeVipCard},
  };
  // The tables each reads or writes: the stock ledger, the cashier's sales,
  // the membership cards; a sale voucher's payment works on the call's own
  // voucher table.
  const QStringList ledger{QStringLiteral("stk_trx_detail")};
  // The keys must be spelled exactly as in the handler map above, including case, since both are
  // looked up with the same text. A method with a handler but no entry here would be declared with
  // an empty table list.
  const QHash<QString, QStringList> tables{
      {QStringLiteral("Tcio_mek_stk_special.FIFOIssue"), ledger},       {QStringLiteral("Tcio_acc_special.InvCalc"), ledger},
      {QStringLiteral("Tcio_ifm_special.InvCalc"), ledger},             {QStringLiteral("Tcio_led_special.CalcIssCost"), ledger},
      {QStringLiteral("Tcio_inv_special.InvCalc"), ledger},             {QStringLiteral("Tcio_inv_special.MekInvCalc"), ledger},
      {QStringLiteral("Tcio_csm_special.Pay"), {QStringLiteral("csm_sale")}},
      {QStringLiteral("Tcio_csm_special.Return"), {QStringLiteral("csm_sale")}},
      {QStringLiteral("Tcio_cat_special.Pay"), {QStringLiteral("*")}},
      {QStringLiteral("Tcio_vip_special.ExchangeVipCard"), {QStringLiteral("vip_card_log")}},
  };
  // A proxy is registered with its full method list, whether or not handlers exist for all of its
  // methods.
  for (const TVelProxyTable& proxy : TradeProxyTables()) {
    QVector<TVelMethodDef> methods = VelUnprovidedMethods(proxy.MethodNames);
    QHash<QString, TVelMethodTables> declared;
    // Taken by reference so that the handler set below lands in the list passed to RegisterObject;
    // a copy would lose it.
    for (TVelMethodDef& m : methods) {
      // For class Tcio_csm_special and method Pay the key is "Tcio_csm_special.Pay", which finds
      // VelRetailSale::Pay. A key that is not in the map leaves the handler the method already
      // had.
      m.Handler = built.value(proxy.ClassName + QLatin1Char('.') + m.Name, m.Handler);
      // Tables are declared just for methods that have a handler. The key is the bare method name,
      // which is enough because the map is rebuilt for each class; InvCalc, for one, occurs in
      // several.
      if (m.Handler) declared.insert(m.Name, {tables.value(proxy.ClassName + QLatin1Char('.') + m.Name)});
    }
    VelModuleOperations::RegisterObject(proxy.ClassName, methods, declared);
  }
  // The module's operations and table writers are registered here as they
  // are built.
  VelModuleOperations::RegisterWriter(VelStockLedger::Writer());
  // The balance table gets a writer of its own beside the ledger's, as the stock ledger is meant
  // to be the one place that changes either table.
  VelModuleOperations::RegisterWriter(VelStockLedger::BalanceWriter());
  // Receipts are reached as a named operation on the ledger table, whereas FIFOIssue above is
  // reached as a method of a proxy object.
  VelModuleOperations::Register(VelStockLedger::ReceiveOperation());
  VelVipCardKey::Register();
  VelModuleOperations::RegisterWriter(VelRetailSale::Writer());
  VelRetailSale::RegisterQueries();
  VelSalePayment::RegisterQueries();
  // These three parts return lists of operations, so an operation added to one of the lists is
  // registered without a change here.
  for (const TVelModuleOperation& op : VelCostQueries::Operations()) VelModuleOperations::Register(op);
  for (const TVelModuleOperation& op : VelFeeApportion::Operations()) VelModuleOperations::Register(op);
  for (const TVelModuleOperation& op : VelOrderPrice::Operations()) VelModuleOperations::Register(op);
  // Adds the scanning and stock-take queries, which are bound to the same ledger table as the
  // receipt operation.
  VelStockScan::Register();
  VelModuleOperations::RegisterWriter(VelVipCardDesk::Writer());
  VelVipCardDesk::RegisterQueries();
}
