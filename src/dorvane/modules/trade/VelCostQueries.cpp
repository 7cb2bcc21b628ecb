#include "dorvane/modules/trade/VelCostQueries.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <optional>

namespace VelCostQueriesImpl {

QString CU(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kPricePlaces = 4;

TVelDecimal Dec(const QVariant& v) { return TVelDecimal::FromDouble(v.toDouble()); }

// A date of the call's session values; raises when it does not read.
QDate RequireDate(TVelCallContext& c, const char* name) {
  const QString text = c.SessionText(QString::fromLatin1(name)).trimmed().left(10);
  const QDate day = QDate::fromString(text, Qt::ISODate);
  if (!day.isValid()) throw EVelError(CU("日期“%1”不正确（%2）。").arg(text, QString::fromLatin1(name)));
  return day;
}

QString Iso(const QDate& day) { return day.toString(Qt::ISODate); }

// The item of a sales-book line: sItemCode, else sCode.
QString RequireItem(TVelCallContext& c) {
  QString item = c.SessionText(QStringLiteral("sItemCode")).trimmed();
  if (item.isEmpty()) item = c.SessionText(QStringLiteral("sCode")).trimmed();
  if (item.isEmpty()) throw EVelError(CU("没有指定商品编号（sItemCode）。"));
  return item;
}

// One row "nCostPrice", or none.
TVelRecordsetPtr CostRow(const std::optional<TVelDecimal>& price) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("nCostPrice"), TVelFieldType::ftFloat);
  if (price) rs->AppendRecord({price->ToDouble()});
  return rs;
}

// The item's unit cost in the month of dTrxDate: Σ issue cost ÷ Σ issued
// quantity over its priced issues of that month; else the average cost of
// its stock on hand (what was received less what was issued, in quantity
// and in cost); else nothing.
TVelRecordsetPtr InventoryCost(TVelCallContext& c, const TVelModuleCall&) {
  VelDataTables::RequireRights(c, QString());
  const QString item = RequireItem(c);
  const QDate day = RequireDate(c, "dTrxDate");
  const QDate first(day.year(), day.month(), 1);
  TVelDecimal qty, cost;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nIssQty, mIssCost FROM stk_trx_detail WHERE lower(sItemCode) = lower(?) AND nIssQty <> 0 "
                                               "AND sCalcStatus = ? AND dTrxDate >= ? AND dTrxDate <= ?"),
                                {item, CU("已核"), Iso(first), Iso(first.addMonths(1).addDays(-1))});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    qty += Dec(rs->Value(0));
    cost += Dec(rs->Value(1));
  }
  if (!qty.IsZero()) return CostRow((cost / qty).Rounded(kPricePlaces));
  TVelDecimal onHand, value;
  rs = c.Query(QStringLiteral("SELECT nRecQty, mRecCost, nIssQty, mIssCost FROM stk_trx_detail WHERE lower(sItemCode) = lower(?)"), {item});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    onHand += Dec(rs->Value(0)) - Dec(rs->Value(2));
    value += Dec(rs->Value(1)) - Dec(rs->Value(3));
  }
  if (onHand <= TVelDecimal() || value < TVelDecimal()) return CostRow(std::nullopt);
  return CostRow((value / onHand).Rounded(kPricePlaces));
}

// The product's cost of the period that holds dTrxDate (the latest one
// beginning when several overlap).
TVelRecordsetPtr ProductCost(TVelCallContext& c, const TVelModuleCall&) {
  VelDataTables::RequireRights(c, QString());
  const QString item = RequireItem(c);
  const QString day = Iso(RequireDate(c, "dTrxDate"));
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nCostPrice FROM uam_product_cost WHERE lower(sItemCode) = lower(?) AND dBeginDate <= ? "
                                               "AND dEndDate >= ? ORDER BY dBeginDate DESC, rid DESC"),
                                {item, day, day});
  rs->First();
  if (rs->Eof()) return CostRow(std::nullopt);
  return CostRow(Dec(rs->Value(0)).Rounded(kPricePlaces));
}

// The smallest whole number not below the value.
TVelDecimal Ceiling(TVelDecimal value) {
  const TVelDecimal whole = value.Rounded(0);
  return whole < value ? whole + TVelDecimal::FromInt(1) : whole;
}

// The line's item sold in [begin, end] over every store: issued by 零售 or
// 销售出库, less what came back by 零售退货 or 销售退货.
TVelDecimal Sold(TVelCallContext& c, const QString& item, const QDate& begin, const QDate& end) {
  TVelDecimal sold;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT nIssQty, nRecQty FROM stk_trx_detail WHERE lower(sItemCode) = lower(?) "
                                               "AND sTrxMode IN (?, ?, ?, ?) AND dTrxDate >= ? AND dTrxDate <= ?"),
                                {item, CU("零售"), CU("销售出库"), CU("零售退货"), CU("销售退货"), Iso(begin), Iso(end)});
  for (rs->First(); !rs->Eof(); rs->Next()) sold += Dec(rs->Value(0)) - Dec(rs->Value(1));
  return sold;
}

// 设置建议数量 on one order line (the data object has checked the grant,
// the record and its stamp, and raised the stamp): ceil(sold × (1 +
// nPercent / 100)), 0 when nothing was sold.
TVelRecordsetPtr SetSuggestQty(TVelCallContext& c, const TVelModuleCall& call) {
  const qint64 rid = VelDataTables::RecordId(c.Session, call.Table);
  TVelRecordsetPtr line = c.Query(QStringLiteral("SELECT sItemCode, sStatus FROM %1 WHERE rid = ?").arg(call.Table), {rid});
  line->First();
  if (line->Eof()) throw EVelError(CU("采购订单明细（rid %1）不存在。").arg(rid));
  if (line->AsString(1).trimmed() != CU("1-编制")) throw EVelError(CU("当前单据已经审核，不允许修改。"));
  const QDate begin = RequireDate(c, "dBeginDate"), end = RequireDate(c, "dEndDate");
  if (begin > end) throw EVelError(CU("开始日期 %1 晚于截止日期 %2。").arg(Iso(begin), Iso(end)));
  const QString percentText = c.SessionText(QStringLiteral("nPercent")).trimmed();
  TVelDecimal percent;
  try {
    if (!percentText.isEmpty()) percent = TVelDecimal::FromText(percentText);
  } catch (const EVelConvertError&) {
    throw EVelError(CU("上浮比例“%1”不是数字。").arg(percentText));
  }
  if (percent < TVelDecimal::FromInt(-100)) throw EVelError(CU("上浮比例不能小于 -100%。"));
  const TVelDecimal sold = Sold(c, line->AsString(0).trimmed(), begin, end);
  TVelDecimal suggested;
  if (sold > TVelDecimal()) suggested = Ceiling(sold * (TVelDecimal::FromInt(1) + percent / TVelDecimal::FromInt(100)));
  c.Exec(QStringLiteral("UPDATE %1 SET nSuggestQty = ? WHERE rid = ?").arg(call.Table), {suggested.ToDouble(), rid});
  return nullptr;
}

TVelModuleOperation Make(TVelModuleKind kind, const char* name, const char* table, TVelModuleHandler handler) {
  TVelModuleOperation op;
  op.Kind = kind;
  op.Name = CU(name);
  op.Table = QString::fromLatin1(table);
  op.Handler = std::move(handler);
  return op;
}

}  // namespace VelCostQueriesImpl

namespace VelCostQueries {

QVector<TVelModuleOperation> Operations() {
  using namespace VelCostQueriesImpl;
  return {Make(TVelModuleKind::mkQuery, "存货核算成本查询", kSalesBookTable, InventoryCost),
          Make(TVelModuleKind::mkQuery, "产品核算成本查询", kSalesBookTable, ProductCost),
          Make(TVelModuleKind::mkOperation, "设置建议数量", kPurchaseOrderTable, SetSuggestQty)};
}

}  // namespace VelCostQueries
