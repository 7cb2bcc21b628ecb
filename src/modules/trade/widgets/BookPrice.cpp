/*
 * Sets prices on book rows by asking the business server for a price, working out the amounts in
 * TVelDecimal and sending them back as a change of the row. The sales action leaves the walk and
 * the storing to its base class and supplies only the work for one row. The purchase action runs
 * its own loop over the selected rows, where SessionParam first carries the price query and then,
 * with price and amount added, the update. In both row functions true goes on to the next row and
 * false ends the run.
 */
#include "modules/trade/widgets/BookPrice.h"

#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/widgets/SalOrderPrice.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
QString BpT(const char* utf8) { return QString::fromUtf8(utf8); }

// The grid value arrives as a double and becomes decimal here, so the products and the tax split
// are not worked out in binary fractions.
TVelDecimal GridDecimal(const IVelActionGrid& Grid, const QString& Field) { return TVelDecimal::FromDouble(Grid.GridFieldValue(Field).toDouble()); }
}  // namespace

TVelActionResult Tsal_book_set_price::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  const QString table = ActionTable();
  WalkRows(BpT("价格设置..."), BpT("正在进行价格设置 (%1 / %2)"), [&](Tcio_sys_data& proxy) {
    TakeRow(table);
    double price = 0;
    if (!VelQueryFirstPrice(proxy, GlobalParamstr(), RecordParamstr(), SessionParam, BpT("客户报价"), price)) return false;
    // Only a quote of exactly 0 leads to the uniform price. A negative quote is kept and then
    // dropped by the next test, which leaves the row unchanged and goes on.
    if (price == 0 && !VelQueryFirstPrice(proxy, GlobalParamstr(), RecordParamstr(), SessionParam, BpT("统一定价"), price)) return false;
    if (price <= 0) return true;
    const TVelDecimal p = TVelDecimal::FromDouble(price);
    const TVelDecimal gross = GridDecimal(*DBGrid(), QStringLiteral("sal_book_nIssQty")) * p;
    const TVelDecimal rate = GridDecimal(*DBGrid(), QStringLiteral("sal_book_nIssTaxRate"));
    const TVelDecimal amount = gross.Rounded(2);
    // The net amount comes from the unrounded product and the tax from a subtraction, so net and
    // tax add up to the amount. For 3 pieces at 9.99 with 13 percent: amount 29.97, net 29.97 /
    // 1.13 = 26.52, tax 3.45.
    const TVelDecimal net = (gross / (TVelDecimal::FromInt(1) + rate / TVelDecimal::FromInt(100))).Rounded(2);
    return StoreRow(proxy,
                    {{QStringLiteral("nIssPrice"), QVariant(p.ToDouble())},
                     {QStringLiteral("mIssAmt"), QVariant(amount.ToDouble())},
                     {QStringLiteral("mIssNetAmt"), QVariant(net.ToDouble())},
                     {QStringLiteral("mIssTax"), QVariant((amount - net).ToDouble())},
                     {BpT("会话信息.操作名称"), QVariant(BpT("修改"))}},
                    false);
  });
  return arTrue;
}

TVelActionResult Tpur_book_set_price::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) {
    VelDialogs::ShowInfo(BpT("请选择需要设置价格的记录。"));
    return arTrue;
  }
  auto* grid = qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject());
  if (!grid) return arTrue;
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  Tcio_sys_data proxy(GlobalParam.GetValue(BpT("帐套信息.帐套位置")).toString());
  VelForEachSelectedRow(*grid, BpT("更新..."), [&](int position, int count, TVelProgressIndicator* progress) {
    progress->SetText(BpT("正在更新(%1 / %2)").arg(position).arg(count));
    if (progress->Abort()) return false;
    // RecordParam and SessionParam are rebuilt for each row, so nothing of the previous row's
    // price or amount reaches this query.
    RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
    SessionParam.Clear();
    const TVelRecordsetPtr rows = grid->DataSet();
    const int row = DBGrid()->GridCurrentRow();
    const QStringList names = rows->FieldNames();
    // The prefix is cut by length, not by comparison: with the table pur_book, nine characters go
    // and pur_book_nShipQty becomes nShipQty. This relies on the columns carrying the table's name
    // and an underscore.
    for (int f = 0; f < names.size(); ++f) SessionParam.SetValue(names[f].mid(table.size() + 1), rows->ValueAt(row, f));
    SessionParam.SetValue(BpT("会话信息.操作名称"), BpT("订货价格查询"));
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
    const TVelRecordsetPtr found = VarToRecordset(rstrs);
    // No order price for this row: it keeps its values and the run goes on.
    if (!found || found->IsEmpty()) return true;
    found->First();
    const TVelDecimal price = TVelDecimal::FromDouble(found->Value(QStringLiteral("nPrice")).toDouble());
    // Read from the row's own values set above. Shipped 10, returned 2 at 3.333 gives 8 × 3.333 =
    // 26.664, stored as 26.66.
    const TVelDecimal qty = VelParamDecimal(SessionParam, QStringLiteral("nShipQty")) - VelParamDecimal(SessionParam, QStringLiteral("nBackQty"));
    SessionParam.SetValue(QStringLiteral("nPrice"), price.ToDouble());
    SessionParam.SetValue(QStringLiteral("mAmt"), (price * qty).Rounded(2).ToDouble());
    SessionParam.SetValue(BpT("会话信息.操作名称"), BpT("修改"));
    if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
    if (const TVelRecordsetPtr stored = VarToRecordset(rstrs); stored && !stored->IsEmpty()) {
      stored->First();
      // The grid takes the values the server returned, not the ones worked out here, and only for
      // fields that both recordsets have.
      for (const QString& field : {table + QStringLiteral("_nPrice"), table + QStringLiteral("_mAmt")})
        if (stored->HasField(field) && rows->FieldIndex(field) >= 0) rows->SetCellValue(row, rows->FieldIndex(field), stored->Value(field));
    }
    return true;
  });
  return arTrue;
}
