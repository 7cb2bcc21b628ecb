/*
 * Prices the rows of the sales book one after another: Execute starts CalcCosts, which hands
 * WalkRows a step that takes a row, asks GetCostPrice for its cost, converts it and stores the
 * result. The two derived classes differ just in the operation name they pass to QueryCostPrice.
 * SessionParam is shared by the row's values and the query, so the order of the calls in the step
 * matters.
 */
#include "modules/trade/widgets/SalBookCostCalc.h"

#include "core/cio_sys_data.h"
#include "platform/ado/VelRecordset.h"

namespace {
QString SbT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelActionResult TSalBookCostCalc::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  CalcCosts();
  return arTrue;
}

bool TSalBookCostCalc::GetCostPrice(double& Price) {
  Price = 0;
  return false;
}

// A refused query and an empty answer both give false with Price at 0, so CalcCosts passes over
// the row in either case.
bool TSalBookCostCalc::QueryCostPrice(const QString& Query, double& Price) {
  Price = 0;
  Tcio_sys_data proxy(Location());
  SessionParam.SetValue(SbT("会话信息.操作名称"), Query);
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return false;
  rows->First();
  Price = rows->Value(QStringLiteral("nCostPrice")).toDouble();
  return true;
}

void TSalBookCostCalc::CalcCosts() {
  const QString table = ActionTable();
  TVelCurrencyRates rates;
  WalkRows(SbT("成本核算..."), SbT("正在进行成本核算 (%1 / %2)"), [&](Tcio_sys_data& proxy) {
    TakeRow(table);
    double cost = 0;
    if (!GetCostPrice(cost)) return true;
    TVelDecimal rate;
    if (!rates.Rate(SessionParam.GetValue(QStringLiteral("sCurrency")).toString(), rate)) return false;
    // QueryCostPrice has put its own operation name into SessionParam, so the row is taken again
    // before its quantity is read and it is stored.
    TakeRow(table);
    // The amount comes from the rounded price: cost 10 at rate 3 gives 3.3333, and a quantity of 3
    // then gives 9.9999, stored as 10.00.
    const TVelDecimal price = (TVelDecimal::FromDouble(cost) / rate).Rounded(4);
    const TVelDecimal amount = (price * VelParamDecimal(SessionParam, QStringLiteral("nConfirmQty"))).Rounded(2);
    return StoreRow(proxy,
                    {{QStringLiteral("nCostPrice"), QVariant(price.ToDouble())},
                     {QStringLiteral("mCost"), QVariant(amount.ToDouble())},
                     {QStringLiteral("sCalcCost"), QVariant(SbT("是"))}},
                    false);
  });
}

bool TSalBookCostCalcByProduct::GetCostPrice(double& Price) { return QueryCostPrice(SbT("产品核算成本查询"), Price); }

bool TSalBookCostCalcByInventory::GetCostPrice(double& Price) { return QueryCostPrice(SbT("存货核算成本查询"), Price); }
